/*
 * Chooses the kind of store from the form of the address and returns it behind the common
 * interface, or leaves the store empty with an error. The CSV record is adapted here, since it
 * knows nothing of filters: its rows are all read and then sifted in memory. RowFilter::Matches
 * must therefore agree with the conditions SqlStore writes into its query.
 */
#include "records/store.h"

#include <QDir>

#include "records/jsonlines.h"
#include "records/record.h"
#include "records/sqlstore.h"

namespace {

// The CSV record as a store.
class CsvStore : public RecordStore {
  public:
    explicit CsvStore(std::unique_ptr<Record> record) : record_(std::move(record)) {}
    StoreOutcome Store(const RecordRow& row) override {
        StoreOutcome outcome;
        if (!record_->Append(row, &outcome.error)) outcome.kind = StoreOutcome::Kind::NotStored;
        return outcome;
    }
    std::optional<QList<RecordRow>> Rows(const RowFilter& filter, QString* error) override {
        std::optional<QList<RecordRow>> rows = record_->Rows(StopFunction(), error);
        // No rows means an error or a stop and is passed on unchanged, distinct from an empty
        // list.
        if (rows) rows->removeIf([&](const RecordRow& row) { return !filter.Matches(row); });
        return rows;
    }

  private:
    std::unique_ptr<Record> record_;
};

bool EndsWith(const QString& address, const char* suffix) {
    return address.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

}  // namespace

// An empty field sets no limit, and both days are inclusive. Days are compared as text, which
// follows the calendar for the ISO form.
bool RowFilter::Matches(const RecordRow& row) const {
    const QString day = row.Day();
    return (unit.isEmpty() || row.unit == unit) && (fromDay.isEmpty() || day >= fromDay) &&
           (toDay.isEmpty() || day <= toDay);
}

QString DefaultSpoolPath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative path would put the spool in a different place for each working directory, so it
    // is ignored like an unset one.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/radioctl/spool.jsonl");
}

OpenedStore OpenStore(const QString& address, const QString& spoolPath, bool forReading) {
    OpenedStore opened;
    // Tested before the endings, so a server's database named x.db is not taken for an SQLite
    // file.
    if (address.contains(QLatin1String("://"))) {
        const std::optional<SqlAddress> server = ParsePostgresAddress(address, &opened.error);
        if (!server) return opened;
        return SqlStore::Open(*server, spoolPath);
    }
    if (EndsWith(address, ".db") || EndsWith(address, ".sqlite")) {
        SqlAddress file;
        file.file = address;
        return SqlStore::Open(file, spoolPath);
    }
    if (EndsWith(address, ".jsonl")) {
        opened.store = JsonLinesStore::Open(address, &opened.error, forReading);
        return opened;
    }
    // Any other name is a CSV file, whatever its ending.
    auto record = std::make_unique<Record>();
    if (record->Open(address, &opened.error, forReading))
        opened.store = std::make_unique<CsvStore>(std::move(record));
    return opened;
}
