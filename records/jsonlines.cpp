/*
 * Stores rows as lines of JSON and reads them back through the same name-to-text cells that other
 * record formats use. Store and Rows each hold the file's lock just for their own file access, so
 * another process can append between two calls. Parsing and filtering happen after the lock is
 * released.
 */
#include "records/jsonlines.h"

#include <QJsonDocument>

#include "platform/checkedfile.h"

namespace {

const QStringList kNumberColumns = {"asks-repeated", "duration-ms"};

}  // namespace

QJsonObject RowJson(const RecordRow& row) {
    QJsonObject object;
    const QMap<QString, QString> cells = RowCells(row);
    // The cells are all text; the two columns of kNumberColumns become JSON numbers here, and text
    // that is no number becomes 0.
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (kNumberColumns.contains(it.key()))
            object.insert(it.key(), it.value().toLongLong());
        else
            object.insert(it.key(), it.value());
    return object;
}

RecordRow RowFromJson(const QJsonObject& object) {
    QMap<QString, QString> cells;
    // Numbers turn back into decimal text because RowFromCells takes text: 1500 becomes "1500".
    for (auto it = object.begin(); it != object.end(); ++it)
        cells.insert(it.key(), it->isDouble() ? QString::number(it->toInteger()) : it->toString());
    return RowFromCells(cells);
}

QList<QJsonObject> JsonLines(const QByteArray& bytes) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : bytes.split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        // The empty piece after the last newline parses to no object either, so it adds no row.
        if (document.isObject()) objects << document.object();
    }
    return objects;
}

std::unique_ptr<JsonLinesStore> JsonLinesStore::Open(const QString& fileName, QString* error) {
    QString cause;
    std::unique_ptr<AppendFile> file = AppendFile::Open(fileName, &cause);
    if (!file) {
        *error = QStringLiteral("Unable to write to %1: %2").arg(fileName, cause);
        return nullptr;
    }
    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<JsonLinesStore>(new JsonLinesStore(fileName, std::move(file)));
}

JsonLinesStore::JsonLinesStore(QString fileName, std::unique_ptr<AppendFile> file)
    : fileName_(std::move(fileName)), file_(std::move(file)) {}

// Defined here because the header just declares AppendFile, and unique_ptr needs the whole type to
// delete it.
JsonLinesStore::~JsonLinesStore() = default;

StoreOutcome JsonLinesStore::Store(const RecordRow& row) {
    StoreOutcome outcome;
    if (!file_->Lock()) {
        outcome.kind = StoreOutcome::Kind::NotStored;
        outcome.error =
            QStringLiteral("Unable to write to %1: %2").arg(fileName_, file_->ErrorString());
        return outcome;
    }
    QByteArray bytes;
    const qint64 size = file_->Size();
    // Without this newline the new row would join the fragment, and JsonLines would skip both as
    // one unreadable line.
    if (size > 0 && file_->ReadAt(size - 1, 1) != "\n") bytes = "\n";  // a line cut short ends
    bytes += QJsonDocument(RowJson(row)).toJson(QJsonDocument::Compact) + '\n';
    // A negative size counts as a failure and nothing is appended.
    const bool written = size >= 0 && file_->Append(bytes);
    file_->Unlock();
    if (!written) {
        outcome.kind = StoreOutcome::Kind::NotStored;
        outcome.error =
            QStringLiteral("Unable to write to %1: %2").arg(fileName_, file_->ErrorString());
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
    file_->Unlock();
    QList<RecordRow> rows;
    for (const QJsonObject& object : JsonLines(bytes)) {
        const RecordRow row = RowFromJson(object);
        if (filter.Matches(row)) rows << row;
    }
    return rows;
}
