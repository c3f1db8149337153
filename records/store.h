#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "records/row.h"

// Which rows a query reads: all, or a unit's, or those of a range of local days (inclusive).
struct RowFilter {
    QString unit;
    QString fromDay;  // YYYY-MM-DD; empty: from the first
    QString toDay;    // YYYY-MM-DD; empty: to the last
    bool Matches(const RecordRow& row) const;
};

// What became of one radio's row.
struct StoreOutcome {
    enum class Kind { Stored, Later, NotStored };
    Kind kind = Kind::Stored;
    QString error;   // NotStored: the whole message
    QString notice;  // a word for the operator: the server went away, or came back
};

// Where the rows of --record go: a CSV file, a JSON Lines file (.jsonl), an SQLite database
// (.db) or a PostgreSQL server (postgresql://[user@]host[:port]/db).
class RecordStore {
  public:
    virtual ~RecordStore() = default;
    virtual StoreOutcome Store(const RecordRow& row) = 0;
    // The rows the filter takes, oldest first; nothing with *error when they cannot be read.
    virtual std::optional<QList<RecordRow>> Rows(const RowFilter& filter, QString* error) = 0;
};

struct OpenedStore {
    std::unique_ptr<RecordStore> store;  // null: refused, *error says why
    QString error;
    QString notice;       // for the operator (a server that does not answer, a spool sent)
    bool outage = false;  // a server that did not answer: its rows go to the spool for now
};

// The spool of rows for a server that did not answer: $XDG_STATE_HOME/radioctl/spool.jsonl
// (~/.local/state when the variable is not set).
QString DefaultSpoolPath();

// Opens the store named by address; a server is reached at once (its schema made when it has
// none, the right to add rows checked, the spool sent first). A server that does not answer is
// no refusal: its rows go to the spool until it answers. spoolPath: where that spool is.
OpenedStore OpenStore(const QString& address, const QString& spoolPath);
