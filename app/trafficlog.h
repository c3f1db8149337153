#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QTime>
#include <cstdint>
#include <deque>

// One line of the traffic monitor. Its texts are in the language of the moment it was logged,
// as lines already in the detection log stay in theirs.
struct TrafficRow {
    QTime time;
    QString direction;
    QByteArray bytes;
    QString meaning;
};

// The rows of the traffic monitor: every frame sent and every package received, decoded, at
// most MaxRows (the oldest dropped first).
class TrafficLog : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int MaxRows = 10000;
    enum Column { TimeColumn, DirectionColumn, BytesColumn, MeaningColumn, ColumnCount };

    explicit TrafficLog(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetLanguage(int lang);
    void AddSent(const uint8_t* bytes, int count, bool written, QTime time = QTime::currentTime());
    void AddReceived(const uint8_t* bytes, int n, int notifyType, bool discarded,
                     QTime time = QTime::currentTime());
    void Clear();

    const TrafficRow& Row(int i) const { return rows_.at(size_t(i)); }
    // Tab-separated lines (time, direction, bytes, meaning), or CSV with a header line; both
    // UTF-8, the CSV file with a byte-order mark so spreadsheet programs read Chinese right.
    QByteArray ToText() const;
    QByteArray ToCsv() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString TimeText(QTime time) { return time.toString(QStringLiteral("hh:mm:ss.zzz")); }
    static QString HexText(const QByteArray& bytes) {
        return QString::fromLatin1(bytes.toHex(' ').toUpper());
    }

  private:
    QString ColumnTitle(int column) const;
    void Append(TrafficRow row);

    std::deque<TrafficRow> rows_;
    QByteArray lastSent_;
    int lang_ = 0;
};
