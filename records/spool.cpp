/*
 * Keeps rows that could not be sent in a file of JSON lines until their store takes them. Add
 * writes a line with a row and its store's address; Flush sends the rows of one address and
 * appends a line with the id of each row taken. What is pending is worked out from the whole file
 * each time, under the file's lock. Lines go away only when the file is emptied, once no row is
 * left for any address.
 */
#include "records/spool.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "platform/checkedfile.h"
#include "records/jsonlines.h"

namespace {

// Compact JSON escapes line breaks inside texts, so an entry stays on one line.
QByteArray Line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

struct Pending {
    QString address;
    RecordRow row;
};

// The rows still to send, in the order they were added.
QList<Pending> PendingRows(const QByteArray& bytes) {
    QList<Pending> pending;
    QSet<QString> sent;
    const QList<QJsonObject> lines = JsonLines(bytes);
    // The marks are gathered first because a mark stands after its row: of the lines row A, row B,
    // sent A, only B is pending.
    for (const QJsonObject& line : lines)
        if (line.contains("sent")) sent.insert(line.value("sent").toString());
    // An id added twice is pending once, under the address of its first line.
    QSet<QString> seen;
    for (const QJsonObject& line : lines) {
        if (!line.contains("row")) continue;
        const RecordRow row = RowFromJson(line.value("row").toObject());
        if (sent.contains(row.id) || seen.contains(row.id)) continue;
        seen.insert(row.id);
        pending << Pending{line.value("store").toString(), row};
    }
    return pending;
}

}  // namespace

std::unique_ptr<Spool> Spool::Open(const QString& path, QString* error) {
    const QString folder = QFileInfo(path).absolutePath();
    // The state folder as any program makes it; radioctl's own for this user only.
    // Another station may make it at the same moment.
    const bool made =
        QDir(folder).exists() ||
        (QDir().mkpath(QFileInfo(folder).absolutePath()) &&
         QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) ||
        QDir(folder).exists();
    if (!made) {
        *error = QStringLiteral("Unable to make the spool folder %1").arg(folder);
        return nullptr;
    }
    QString cause;
    std::unique_ptr<AppendFile> file = AppendFile::Open(path, &cause);
    if (!file) {
        *error = QStringLiteral("Unable to write to the spool %1: %2").arg(path, cause);
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<Spool>(new Spool(path, std::move(file)));
}

Spool::Spool(QString path, std::unique_ptr<AppendFile> file)
    : path_(std::move(path)), file_(std::move(file)) {}

Spool::~Spool() = default;

bool Spool::Add(const QString& address, const RecordRow& row, QString* error) {
    const bool written =
        file_->Lock() &&
        file_->Append(Line(QJsonObject{{"store", address}, {"row", RowJson(row)}}));
    if (!written)
        *error =
            QStringLiteral("Unable to write to the spool %1: %2").arg(path_, file_->ErrorString());
    file_->Unlock();
    return written;
}

// The lock is held while send runs, so two processes cannot send the same rows at once, and an Add
// elsewhere waits for the whole pass. send must not use this spool: Add and Stores unlock the file
// when they end.
Spool::Flushed Spool::Flush(const QString& address,
                            const std::function<Sent(const RecordRow&)>& send) {
    Flushed flushed;
    if (!file_->Lock()) {
        flushed.error =
            QStringLiteral("Unable to read the spool %1: %2").arg(path_, file_->ErrorString());
        return flushed;
    }
    const qint64 size = file_->Size();
    const QList<Pending> pending = PendingRows(size > 0 ? file_->ReadAt(0, size) : QByteArray());
    int others = 0;
    bool gone = false;
    for (const Pending& p : pending) {
        if (p.address != address) {
            ++others;
            continue;
        }
        // After an outage the rest are counted as left without a try; a refused row is left too
        // but does not stop the pass. With four rows and the answers Yes, Refused, Outage, sent is
        // 1 and left is 3.
        const Sent sent = gone ? Sent::Outage : send(p.row);
        gone = sent == Sent::Outage;
        // The mark follows its row at once. A stop between the two sends the row again, so the
        // store must accept an id it already has.
        if (sent == Sent::Yes && file_->Append(Line(QJsonObject{{"sent", p.row.id}}))) {
            ++flushed.sent;
        } else {
            ++flushed.left;
        }
    }
    // A row kept for another address is enough to keep the file from being emptied.
    if (flushed.left == 0 && others == 0 && size > 0 && !file_->Truncate())
        flushed.error =
            QStringLiteral("Unable to empty the spool %1: %2").arg(path_, file_->ErrorString());
    file_->Unlock();
    return flushed;
}

QStringList Spool::Stores() {
    QStringList stores;
    if (!file_->Lock()) return stores;
    const qint64 size = file_->Size();
    const QList<Pending> pending = PendingRows(size > 0 ? file_->ReadAt(0, size) : QByteArray());
    file_->Unlock();
    for (const Pending& p : pending)
        if (!stores.contains(p.address)) stores << p.address;
    return stores;
}
