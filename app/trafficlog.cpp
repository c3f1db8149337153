/*
 * Turns raw sent and received bytes into table rows and exports them as text or CSV. AddSent and
 * AddReceived decode the bytes, join the notes on them into one meaning text and hand the row to
 * Append, which keeps the row limit and tells attached views. The two share lastSent_, which lets
 * a received frame be recognised as a repeat of the last send. Texts are fixed when a row is made;
 * bytes and times are formatted on demand.
 */
#include "app/trafficlog.h"

#include <QStringList>

#include "app/owntexts.h"
#include "link/framedecode.h"
#include "platform/commdevice.h"

namespace {
// In bytes, not characters: 128 bytes make a tooltip of 383 characters, two digits each and a
// space between.
constexpr int kTooltipBytes = 128;

// Quotes the field whatever it holds and doubles the quotes inside, so commas and line breaks stay
// within it: a"b becomes "a""b".
QString CsvField(const QString& text) {
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}
}  // namespace

// Only the header is announced as changed, since the rows keep the texts they were logged with.
void TrafficLog::SetLanguage(int lang) {
    lang_ = lang;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void TrafficLog::AddSent(const uint8_t* bytes, int count, bool written, QTime time) {
    QStringList meaning;
    // Bytes that form no frame still get a note with their length, so the meaning accounts for
    // every part the decoder returns.
    for (const TrafficPart& part : DecodeTraffic(bytes, count, TrafficDirection::Sent))
        meaning << (part.isFrame ? part.meaning : OwnText(OWN_NO_FRAME, lang_).arg(part.length));
    if (!written) meaning << OwnText(OWN_WRITE_REFUSED, lang_);
    const QByteArray sent(reinterpret_cast<const char*>(bytes), count);
    // A refused write leaves the earlier bytes in place, because these never went out and no echo
    // of them can come.
    if (written) lastSent_ = sent;
    Append({time, OwnText(OWN_DIR_SENT, lang_), sent, meaning.join(QStringLiteral("; "))});
}

void TrafficLog::AddReceived(const uint8_t* bytes, int n, int notifyType, bool discarded,
                             QTime time) {
    QStringList meaning;
    // notifyType is a bit mask, so the line error is tested as one bit among others. These
    // package-wide notes come before those of the single parts.
    if (notifyType & EV_LINE_ERROR) meaning << OwnText(OWN_LINE_ERROR, lang_);
    if (discarded && n > 0) meaning << OwnText(OWN_DISCARDED, lang_);
    for (const TrafficPart& part : DecodeTraffic(bytes, n, TrafficDirection::Received)) {
        if (!part.isFrame) {
            meaning << OwnText(OWN_NO_FRAME, lang_).arg(part.length);
            continue;
        }
        QString text = part.meaning;
        const QByteArray frame(reinterpret_cast<const char*>(bytes + part.offset), part.length);
        // A received command code takes precedence, so a frame gets at most one of the two notes.
        // The second compares one frame with the whole last send: if two frames went out in one
        // write, neither alone matches.
        if (part.commandCodeReceived)
            text += QStringLiteral(" (") + OwnText(OWN_COMMAND_RECEIVED, lang_) + u')';
        else if (frame == lastSent_)
            text += QStringLiteral(" (") + OwnText(OWN_SAME_AS_SENT, lang_) + u')';
        meaning << text;
    }
    Append({time, OwnText(OWN_DIR_RECEIVED, lang_),
            QByteArray(reinterpret_cast<const char*>(bytes), n),
            meaning.join(QStringLiteral("; "))});
}

void TrafficLog::Append(TrafficRow row) {
    // The oldest row goes before the new one comes, each step inside its own begin/end pair as
    // Qt's model rules require. At 10000 rows, row 0 is dropped, 9999 remain and the new row gets
    // index 9999; that is why the index is taken after the removal.
    if (rows_.size() >= size_t(MaxRows)) {
        beginRemoveRows({}, 0, 0);
        rows_.pop_front();
        endRemoveRows();
    }
    const int at = int(rows_.size());
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
}

void TrafficLog::Clear() {
    beginResetModel();
    rows_.clear();
    // The last send is forgotten too, so nothing received is marked as its repeat until another
    // write succeeds.
    lastSent_.clear();
    endResetModel();
}

QByteArray TrafficLog::ToText() const {
    QString text;
    for (const TrafficRow& r : rows_)
        text +=
            QStringList{TimeText(r.time), r.direction, HexText(r.bytes), r.meaning}.join(u'\t') +
            u'\n';
    return text.toUtf8();
}

QByteArray TrafficLog::ToCsv() const {
    QStringList header;
    // The titles are in the current language, while rows below may hold texts of an earlier one.
    for (int c = 0; c < ColumnCount; ++c) header << CsvField(ColumnTitle(c));
    QString csv = header.join(u',') + QStringLiteral("\r\n");
    for (const TrafficRow& r : rows_)
        csv += QStringList{CsvField(TimeText(r.time)), CsvField(r.direction),
                           CsvField(HexText(r.bytes)), CsvField(r.meaning)}
                   .join(u',') +
               QStringLiteral("\r\n");
    return QByteArray("\xEF\xBB\xBF") + csv.toUtf8();
}

int TrafficLog::rowCount(const QModelIndex& parent) const {
    // The rows are a flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TrafficLog::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrafficLog::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const TrafficRow& r = Row(index.row());
    // A cut-off cell shows whole in its tooltip, but no package of thousands of bytes does.
    if (role == Qt::ToolTipRole && index.column() == BytesColumn && r.bytes.size() > kTooltipBytes)
        return {};
    switch (index.column()) {
        case TimeColumn:
            return TimeText(r.time);
        case DirectionColumn:
            return r.direction;
        case BytesColumn:
            return HexText(r.bytes);
        case MeaningColumn:
            return r.meaning;
        default:
            return {};
    }
}

QString TrafficLog::ColumnTitle(int column) const {
    // The order must follow the Column enum, which indexes this array. A column outside it gives
    // an empty title.
    static constexpr OwnTxtId titles[ColumnCount] = {OWN_COL_TIME, OWN_COL_DIRECTION, OWN_COL_BYTES,
                                                     OWN_COL_MEANING};
    return column >= 0 && column < ColumnCount ? OwnText(titles[column], lang_) : QString();
}

QVariant TrafficLog::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return ColumnTitle(section);
}
