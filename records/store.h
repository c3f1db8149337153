#pragma once

#include <QList>
#include <QString>
#include <functional>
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
    // The rows the filter takes, oldest first; nothing with *error when they cannot be read,
    // and nothing (no error) once the stop says so.
    virtual std::optional<QList<RecordRow>> Rows(const RowFilter& filter, QString* error) = 0;

    // Asked now and then while rows are read: true ends the read (Ctrl+C during a long query).
    void StopWhen(std::function<bool()> stopped) { stopped_ = std::move(stopped); }

  protected:
    // Every so many rows, whether the read should end.
    bool Stopped(qsizetype rowsRead) const {
        return stopped_ && rowsRead % 256 == 255 && stopped_();
    }
    const std::function<bool()>& StopFunction() const { return stopped_; }

  private:
    std::function<bool()> stopped_;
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
// forReading: a CSV or JSON Lines file of the previous version is taken too (to be read back
// and exported), where recording refuses it.
OpenedStore OpenStore(const QString& address, const QString& spoolPath, bool forReading = false);
