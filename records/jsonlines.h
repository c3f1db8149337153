#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

#include "records/store.h"

class AppendFile;

// A row as one JSON object (the numbers as numbers), and back.
QJsonObject RowJson(const RecordRow& row);
RecordRow RowFromJson(const QJsonObject& object);

// A JSON Lines record: one object a line, appended under the file's exclusive lock, so several
// processes may record into one file. Its first row's keys are its header: they must be this
// version's columns (reading, the previous version's too).
class JsonLinesStore : public RecordStore {
  public:
    static std::unique_ptr<JsonLinesStore> Open(const QString& fileName, QString* error,
                                                bool forReading = false);
    ~JsonLinesStore() override;
    StoreOutcome Store(const RecordRow& row) override;
    std::optional<QList<RecordRow>> Rows(const RowFilter& filter, QString* error) override;

  private:
    JsonLinesStore(QString fileName, std::unique_ptr<AppendFile> file, bool forReading);
    QString CheckKeys(qint64 size);  // a refusal; empty when the first row is of this version
    QString fileName_;
    std::unique_ptr<AppendFile> file_;
    bool forReading_;
};

// The objects of JSON Lines bytes; a line that is no object is skipped (a line cut short by a
// crash of the writer).
QList<QJsonObject> JsonLines(const QByteArray& bytes);
