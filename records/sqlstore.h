#pragma once

#include <QElapsedTimer>
#include <QString>
#include <memory>
#include <optional>

#include "records/store.h"

class CheckedFolderFile;
class Spool;

// A database address: an SQLite file, or a PostgreSQL server.
struct SqlAddress {
    bool postgres = false;
    QString file;  // SQLite
    QString user, host, database;
    int port = -1;
    QString Shown() const;  // as messages and the spool name it (never with a password)
};

// postgresql://[user@]host[:port]/db; a host with a slash (percent-encoded) is the folder of
// the server's socket. Nothing with *error for an address that is malformed or holds a
// password.
std::optional<SqlAddress> ParsePostgresAddress(const QString& address, QString* error);

// The record in a database through Qt SQL: one schema with a version number, made when it is
// missing; a radio's row in one transaction, its id a unique key so a row sent twice is kept
// once. A PostgreSQL server that stops answering does not stop the line: rows go to the spool
// and are sent, oldest first, once it answers again.
class SqlStore : public RecordStore {
  public:
    static OpenedStore Open(const SqlAddress& address, const QString& spoolPath);
    ~SqlStore() override;
    StoreOutcome Store(const RecordRow& row) override;
    std::optional<QList<RecordRow>> Rows(const RowFilter& filter, QString* error) override;

    enum class Reach { Open, Outage, Refused };

  private:
    explicit SqlStore(SqlAddress address);
    Reach Connect(QString* error);
    Reach Insert(const RecordRow& row, QString* error);
    Reach InsertOnce(const RecordRow& row, QString* error);
    QString Schema(QString* error);  // empty: the schema is there: made, upgraded or this one
    bool SchemaPresent(bool* present, QString* error);
    QString Rights();
    QString FlushSpool();           // a notice of what was sent
    bool TryAgain(QString* error);  // reaches the server again, now and then while it is away

    SqlAddress address_;
    QString connection_;
    std::unique_ptr<CheckedFolderFile> file_;
    std::unique_ptr<Spool> spool_;
    bool connected_ = false;
    QElapsedTimer sinceSlowAttempt_;  // started when a try to reach the server timed out
};
