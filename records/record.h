#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "records/row.h"

class AppendFile;

// The CSV record of apply --record: one row per radio, in the columns of RecordColumns.

// One record file, shared with other processes that record into it: opened (and its header
// checked) before a radio is touched; the header and each row are written under an exclusive
// lock, the header only into an empty file, after the UTF-8 mark that tells a spreadsheet the
// encoding; a row after a last line without a line end starts on a line of its own.
class Record {
  public:
    Record();
    ~Record();

    // False with *error (the whole message) when the file cannot be used: not a regular file,
    // a link another user planted, no write permission, or a header that is not this
    // version's (a new file starts the new format). forReading: the previous version's header
    // is taken too, so that its rows can be read back and exported into a new file.
    bool Open(const QString& fileName, QString* error, bool forReading = false);
    // False with *error when the row could not be written.
    bool Append(const RecordRow& row, QString* error);
    // Every row of the file, in its order; nothing with *error when it cannot be read, and
    // nothing (no error) once stopped says so.
    std::optional<QList<RecordRow>> Rows(const std::function<bool()>& stopped, QString* error);

  private:
    // A refusal; empty when the header is this version's (or, reading, the previous one's),
    // whose columns are then in *columns.
    QString CheckHeader(qint64 size, QStringList* columns = nullptr);
    QString fileName_;
    bool forReading_ = false;
    std::unique_ptr<AppendFile> file_;
};

// The header line and a row's line, each with its CRLF.
QByteArray RecordHeaderLine();
QByteArray RecordRowLine(const RecordRow& row);

// A cell as it is written: a text a spreadsheet would take for a formula (it begins with =,
// +, -, @, a tab or a carriage return) gets a leading apostrophe, then the CSV quotes when it
// holds a quote, a comma or a line break.
QString RecordCell(const QString& text);
// The texts of one line of the tool's own record: quotes undone, that apostrophe removed.
QStringList RecordCells(const QString& line);
