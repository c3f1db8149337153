/*
 * Keeps record rows as one JSON object a line, turning each row into named text cells and from
 * there into JSON, and back the same way. Open and Store check the first row's keys under the
 * file's lock before the file is used or added to, so a file of another layout is refused and not
 * mixed. Reading takes the bytes under the lock and parses them after it is released. Lines that
 * do not parse as an object are passed over throughout.
 */
#include "records/jsonlines.h"

#include <QJsonDocument>

#include "platform/checkedfile.h"

namespace {

const QStringList kNumberColumns = {"asks-repeated", "duration-ms"};
constexpr qint64 kFirstRowBytes = 65536;  // more than any row of this tool

QStringList Sorted(QStringList columns) {
    columns.sort();
    return columns;
}

QString Unwritable(const QString& fileName, const QString& cause) {
    return QStringLiteral("Unable to write to %1: %2").arg(fileName, cause);
}

}  // namespace

QJsonObject RowJson(const RecordRow& row) {
    QJsonObject object;
    // The cells are the common form between a row and its stored text, so a new column needs a
    // change here only when it is to be a number. A number column whose text is empty becomes 0.
    const QMap<QString, QString> cells = RowCells(row);
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (kNumberColumns.contains(it.key()))
            object.insert(it.key(), it.value().toLongLong());
        else
            object.insert(it.key(), it.value());
    return object;
}

RecordRow RowFromJson(const QJsonObject& object) {
    QMap<QString, QString> cells;
    // Numbers go back to the text the cells hold: 1500 becomes "1500". A value that is neither
    // number nor string becomes an empty text.
    for (auto it = object.begin(); it != object.end(); ++it)
        cells.insert(it.key(), it->isDouble() ? QString::number(it->toInteger()) : it->toString());
    return RowFromCells(cells);
}

QList<QJsonObject> JsonLines(const QByteArray& bytes) {
    QList<QJsonObject> objects;
    // The newline after the last row leaves an empty last piece, which does not parse and so adds
    // no object.
    for (const QByteArray& line : bytes.split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject()) objects << document.object();
    }
    return objects;
}

std::unique_ptr<JsonLinesStore> JsonLinesStore::Open(const QString& fileName, QString* error,
                                                     bool forReading) {
    QString cause;
    std::unique_ptr<AppendFile> file = AppendFile::Open(fileName, &cause);
    if (!file) {
        *error = Unwritable(fileName, cause);
        return nullptr;
    }
    std::unique_ptr<JsonLinesStore> store(
        new JsonLinesStore(fileName, std::move(file), forReading));
    // The check reads under the same lock that Store appends under, so it does not meet a row
    // another JsonLinesStore is still writing.
    if (!store->file_->Lock()) {
        *error = Unwritable(fileName, store->file_->ErrorString());
        return nullptr;
    }
    const qint64 size = store->file_->Size();
    cause = size < 0 ? store->file_->ErrorString() : store->CheckKeys(size);
    store->file_->Unlock();
    if (!cause.isEmpty()) {
        *error = Unwritable(fileName, cause);
        return nullptr;
    }
    return store;
}

JsonLinesStore::JsonLinesStore(QString fileName, std::unique_ptr<AppendFile> file, bool forReading)
    : fileName_(std::move(fileName)), file_(std::move(file)), forReading_(forReading) {}

JsonLinesStore::~JsonLinesStore() = default;

// Rows of another version would be read under the wrong names, or lack a column.
QString JsonLinesStore::CheckKeys(qint64 size) {
    // Reading only the start keeps the check cheap on a long file; a row cut off at the limit does
    // not parse and is dropped. With no object at all, as in a new file, there is nothing to
    // disagree with and the file is accepted.
    const QList<QJsonObject> first = JsonLines(file_->ReadAt(0, std::min(size, kFirstRowBytes)));
    if (first.isEmpty()) return {};
    // Both sides are sorted because the order of keys in a JSON object has no meaning; only the
    // set of names counts.
    const QStringList found = Sorted(first.front().keys());
    if (found == Sorted(RecordColumns) || (forReading_ && found == Sorted(PreviousRecordColumns)))
        return {};
    // Reached only when the store was opened for writing: adding this version's rows would leave
    // two layouts in one file.
    if (found == Sorted(PreviousRecordColumns)) return PreviousVersionRefusal(fileName_, true);
    for (const QString& column : RecordColumns)
        if (!found.contains(column))
            return QStringLiteral(
                       "it is not a record of this version: its first row has no '%1' where "
                       "this version has one (a new file starts the new format)")
                .arg(column);
    for (const QString& key : found)
        if (!RecordColumns.contains(key))
            return QStringLiteral(
                       "it is not a record of this version: its first row has '%1' where this "
                       "version has no such column (a new file starts the new format)")
                .arg(key);
    return {};
}

StoreOutcome JsonLinesStore::Store(const RecordRow& row) {
    StoreOutcome outcome;
    if (!file_->Lock()) {
        outcome.kind = StoreOutcome::Kind::NotStored;
        outcome.error = Unwritable(fileName_, file_->ErrorString());
        return outcome;
    }
    QByteArray bytes;
    const qint64 size = file_->Size();
    // Checked again for each row, as another process may have put the first row into the file
    // since Open.
    QString cause = size < 0 ? file_->ErrorString() : CheckKeys(size);
    if (size > 0 && file_->ReadAt(size - 1, 1) != "\n") bytes = "\n";  // a line cut short ends
    // The row and its newline go out in one Append, together with the newline that closes an
    // unfinished line. After a file ending in {"id":"a the fragment thus stays a line of its own,
    // which reading skips, and the new row is whole.
    bytes += QJsonDocument(RowJson(row)).toJson(QJsonDocument::Compact) + '\n';
    if (cause.isEmpty() && !file_->Append(bytes)) cause = file_->ErrorString();
    file_->Unlock();
    if (!cause.isEmpty()) {
        outcome.kind = StoreOutcome::Kind::NotStored;
        outcome.error = Unwritable(fileName_, cause);
    }
    return outcome;
}

std::optional<QList<RecordRow>> JsonLinesStore::Rows(const RowFilter& filter, QString* error) {
    if (!file_->Lock()) {
        *error = QStringLiteral("Unable to read %1: %2").arg(fileName_, file_->ErrorString());
        return std::nullopt;
    }
    const qint64 size = file_->Size();
    const QByteArray bytes = size > 0 ? file_->ReadAt(0, size) : QByteArray();
    // The bytes are already copied, so writers need not wait while a long record is parsed.
    file_->Unlock();
    QList<RecordRow> rows;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // A stop gives no rows and leaves error as it was, unlike a failed lock, which sets it.
        if (Stopped(n)) return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(lines[n]);
        if (!document.isObject()) continue;  // a line cut short by a crash of the writer
        const RecordRow row = RowFromJson(document.object());
        if (filter.Matches(row)) rows << row;
    }
    return rows;
}
