#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "records/row.h"

class AppendFile;

// Rows kept for a server that did not answer, each with the address of the store it is for.
// One file for every store and process, used under its exclusive lock: a row is added as one
// line; a row sent is marked so with a line of its own, and once nothing is left to send the
// file is emptied, so a crash at any point leaves each row either to send or sent, never lost.
class Spool {
  public:
    // Makes the folder when it is missing (for this user only); null with *error when the
    // file cannot be used.
    static std::unique_ptr<Spool> Open(const QString& path, QString* error);
    ~Spool();

    bool Add(const QString& address, const RecordRow& row, QString* error);

    enum class Sent { Yes, Outage, Refused };
    struct Flushed {
        int sent = 0;
        int left = 0;  // still to send for this address
        QString error;
    };
    // Sends this address's rows, oldest first, until send says the server is gone again.
    Flushed Flush(const QString& address, const std::function<Sent(const RecordRow&)>& send);
    // The addresses of the stores that rows are still kept for, in the order of their first.
    QStringList Stores();
    QString Path() const { return path_; }

  private:
    Spool(QString path, std::unique_ptr<AppendFile> file);
    QString path_;
    std::unique_ptr<AppendFile> file_;
};
