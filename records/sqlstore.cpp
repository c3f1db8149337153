/*
 * Keeps the record in SQLite or PostgreSQL through one Qt SQL connection per store. Opening
 * connects, makes or upgrades the schema and checks the login's rights before any row is taken. A
 * row is then inserted in its own transaction, and each failure is sorted into an outage or a
 * refusal. Only PostgreSQL has outages: its row goes to the spool under the address's shown form,
 * and the spool is flushed ahead of the next new row once a later connection attempt succeeds. The
 * row's id makes repeated sending harmless, which the retry and the flush both rely on.
 */
#include "records/sqlstore.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include "platform/checkedfile.h"
#include "records/spool.h"

namespace {

// Raising this needs a new entry in UpgradeStatements, which must hold one entry for each version
// below this one.
constexpr int kSchemaVersion = 2;

// The record's columns as the database names them (a few words are SQL's own).
QString SqlColumn(const QString& column) {
    // These names are in databases that already exist, so changing one needs a schema upgrade.
    // Other columns only swap the hyphen, which SQL would read as a minus: air-rate becomes
    // air_rate.
    if (column == u"time") return QStringLiteral("started");
    if (column == u"end") return QStringLiteral("ended");
    if (column == u"table") return QStringLiteral("table_progress");
    if (column == u"operator") return QStringLiteral("operator_name");
    if (column == u"id") return QStringLiteral("row_id");
    return QString(column).replace(u'-', u'_');
}

// Decides both the column's type in CreateRecords and how BindRow binds it, so the two cannot
// disagree.
bool IsNumber(const QString& column) {
    return column == u"asks-repeated" || column == u"duration-ms";
}

QString CreateRecords() {
    // The last three are derived from the start time by BindRow and are not columns of RecordRow,
    // so they are listed by hand. The id is here too, as the primary key, and is skipped in the
    // loop below.
    QStringList columns{QStringLiteral("row_id TEXT PRIMARY KEY"),
                        QStringLiteral("day TEXT NOT NULL"),
                        QStringLiteral("started_utc TEXT NOT NULL"),
                        QStringLiteral("utc_offset_s INTEGER NOT NULL")};
    for (const QString& column : RecordColumns)
        if (column != u"id")
            columns << SqlColumn(column) +
                           (IsNumber(column) ? " BIGINT NOT NULL" : " TEXT NOT NULL");
    return QStringLiteral("CREATE TABLE radioctl_records (%1)").arg(columns.join(u", "));
}

// The order matters: the tables come before the indexes and the version row that need them. A new
// schema gets the current columns at once and never passes through UpgradeStatements.
const QStringList& SchemaStatements() {
    static const QStringList statements = {
        QStringLiteral("CREATE TABLE radioctl_schema (version INTEGER NOT NULL)"),
        CreateRecords(),
        QStringLiteral("CREATE INDEX radioctl_records_unit ON radioctl_records (unit)"),
        QStringLiteral("CREATE INDEX radioctl_records_day ON radioctl_records (day)"),
        QStringLiteral("INSERT INTO radioctl_schema (version) VALUES (%1)").arg(kSchemaVersion),
    };
    return statements;
}

// What takes a schema of an earlier version to the next one, in the transaction of the open
// check: each adds the columns of its version (with a default for the rows already there) and
// sets the version. Index: the version upgraded from, starting at 1.
const QList<QStringList>& UpgradeStatements() {
    // The column's name must be what SqlColumn makes of retry-of, since inserts and reads look it
    // up by that name.
    static const QList<QStringList> upgrades = {
        {QStringLiteral("ALTER TABLE radioctl_records ADD COLUMN retry_of TEXT NOT NULL "
                        "DEFAULT ''"),
         QStringLiteral("UPDATE radioctl_schema SET version = 2")},
    };
    return upgrades;
}

// Each placeholder is its column's name with a colon, such as :air_rate, which is how BindRow
// finds it. A row whose id is already there changes nothing and still counts as success, so a row
// sent again after a lost answer to its commit is kept once.
QString InsertStatement() {
    QStringList names{"row_id", "day", "started_utc", "utc_offset_s"}, values;
    for (const QString& column : RecordColumns)
        if (column != u"id") names << SqlColumn(column);
    for (const QString& name : names) values << u':' + name;
    return QStringLiteral(
               "INSERT INTO radioctl_records (%1) VALUES (%2) ON CONFLICT (row_id) DO NOTHING")
        .arg(names.join(u", "), values.join(u", "));
}

void BindRow(QSqlQuery& query, const RecordRow& row) {
    // A start of 2024-05-02T00:30:00.000+02:00 gives day 2024-05-02, started_utc
    // 2024-05-01T22:30:00.000Z and offset 7200. The day stays the station's own, while the UTC
    // text sorts rows of stations with different offsets by true time.
    const QDateTime start = QDateTime::fromString(row.start, Qt::ISODateWithMs);
    query.bindValue(QStringLiteral(":day"), row.Day());
    query.bindValue(QStringLiteral(":started_utc"), start.toUTC().toString(Qt::ISODateWithMs));
    query.bindValue(QStringLiteral(":utc_offset_s"), start.offsetFromUtc());
    const QMap<QString, QString> cells = RowCells(row);
    // The id arrives here as :row_id through SqlColumn, so all the placeholders beyond the three
    // above come from RowCells.
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QString name = u':' + SqlColumn(it.key());
        // The columns are NOT NULL and Qt binds a null QString as NULL, so a field never set has
        // to be turned into an empty text or the insert would fail.
        if (IsNumber(it.key()))
            query.bindValue(name, it.value().toLongLong());
        else  // an empty text, not NULL
            query.bindValue(name, it.value().isNull() ? QStringLiteral("") : it.value());
    }
}

// Values are taken by column name, so the order of the table's columns does not matter. Numbers
// pass through text and are parsed again by RowFromCells; the day and the UTC fields are not
// needed, as the start text holds both.
RecordRow RowOf(const QSqlQuery& query) {
    QMap<QString, QString> cells;
    for (const QString& column : RecordColumns)
        cells.insert(column, query.value(SqlColumn(column)).toString());
    return RowFromCells(cells);
}

// A server that said no (a login refused, a role or database that is not there) has answered:
// no outage. A server starting up or shutting down, or too busy, has not.
bool ServerRefused(const QString& message) {
    static const QRegularExpression transient(
        "starting up|shutting down|in recovery|too many clients|too many connections",
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression refused("FATAL|could not translate host name");
    // "FATAL: the database system is starting up" matches both patterns and so counts as an
    // outage, while a FATAL about a wrong password is a refusal. A plain "Connection refused" has
    // no FATAL, because no server answered, and is an outage too.
    return refused.match(message).hasMatch() && !transient.match(message).hasMatch();
}

// SQLSTATE classes of a connection that went away: connection exceptions and the operator
// interventions that end sessions.
bool ConnectionGone(const QSqlError& error) {
    // An error without a code did not come from the server's own answer, so it counts as a lost
    // connection. 08006 and 57P01 are outages; 57014, a cancelled query, and 23502, a NULL in a
    // NOT NULL column, are not.
    const QString code = error.nativeErrorCode();
    return code.isEmpty() || code.startsWith(u"08") || code.startsWith(u"57P");
}

// The database's own words are preferred to the driver's general ones. Line breaks are folded into
// spaces so that the text fits into a one-line message.
QString ErrorText(const QSqlError& error) {
    return (error.databaseText().isEmpty() ? error.driverText() : error.databaseText())
        .simplified();
}

}  // namespace

// This text is also the key under which the spool keeps rows, so changing its form would leave
// rows already spooled without a match. A socket folder is encoded again, /run/postgresql as
// %2Frun%2Fpostgresql, so that its slashes do not end the host.
QString SqlAddress::Shown() const {
    if (!postgres) return file;
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty()) text += user + u'@';
    text += host.contains(u'/') ? QString::fromLatin1(host.toUtf8().toPercentEncoding()) : host;
    if (port >= 0) text += u':' + QString::number(port);
    return text + u'/' + database;
}

std::optional<SqlAddress> ParsePostgresAddress(const QString& address, QString* error) {
    // The groups are the user, the password with its colon, the host, the port and the database.
    // The password is matched only so that it can be refused with words of its own.
    static const QRegularExpression form(
        R"(^postgresql://(?:([^@/:?#]+)(:[^@/?#]*)?@)?([^@/:?#\[\]]+|\[[0-9A-Fa-f:.]+\])(?::(\d{1,5}))?/([^/?#]+)$)");
    const QRegularExpressionMatch m = form.match(address);
    if (m.hasMatch() && !m.captured(2).isEmpty()) {
        *error = QStringLiteral(
            "a password is not taken in the record's address: give it in PGPASSWORD or the "
            "PostgreSQL password file");
        return std::nullopt;
    }
    // The pattern lets five digits through, so 70000 fits the form and is turned away here.
    if (!m.hasMatch() || (!m.captured(4).isEmpty() && m.captured(4).toInt() > 65535)) {
        *error = QStringLiteral(
            "not a database address of the form postgresql://[user@]host[:port]/database");
        return std::nullopt;
    }
    SqlAddress a;
    a.postgres = true;
    // Decoding comes after the split, so an encoded slash or @ inside a part cannot be taken for a
    // separator.
    const auto decoded = [](const QString& text) {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
    };
    a.user = decoded(m.captured(1));
    a.host = decoded(m.captured(3));
    // An IPv6 address is bracketed only to keep its colons apart from the port's; the connection
    // takes it bare, so [::1] becomes ::1.
    if (a.host.startsWith(u'[')) a.host = a.host.mid(1, a.host.size() - 2);
    if (!m.captured(4).isEmpty()) a.port = m.captured(4).toInt();
    a.database = decoded(m.captured(5));
    return a;
}

// Qt keeps connections in one table for the whole process, by name. The UUID keeps two stores from
// sharing or closing each other's connection.
SqlStore::SqlStore(SqlAddress address)
    : address_(std::move(address)),
      connection_(QStringLiteral("radioctl-record-") + QUuid::createUuid().toString()) {}

SqlStore::~SqlStore() {
    {
        // This handle must be gone before removeDatabase, which warns of a connection still in use
        // otherwise; the inner block ends its life in time. The false keeps Qt from opening the
        // connection just to close it.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

OpenedStore SqlStore::Open(const SqlAddress& address, const QString& spoolPath) {
    OpenedStore opened;
    std::unique_ptr<SqlStore> store(new SqlStore(address));
    if (!address.postgres) {
        QString cause;
        // The names are the suffixes of the side files SQLite keeps next to a database. file_ has
        // to be set before Connect, which takes the path from it.
        store->file_ = CheckedFolderFile::Open(address.file, {"-journal", "-wal", "-shm"}, &cause);
        if (!store->file_) {
            opened.error = QStringLiteral("Unable to write to %1: %2").arg(address.file, cause);
            return opened;
        }
    } else {
        // The spool is opened even when the server may well answer, so that an unusable spool
        // shows up before the first radio and not at the first outage.
        store->spool_ = Spool::Open(spoolPath, &opened.error);
        if (!store->spool_) return opened;
    }
    QString error;
    switch (store->Connect(&error)) {
        case Reach::Refused:
            opened.error =
                QStringLiteral("Unable to record into %1: %2").arg(address.Shown(), error);
            return opened;
        // The store is still handed out, not connected, and Store will try the server again.
        // spool_ is set here, because Connect reports an outage only for PostgreSQL.
        case Reach::Outage:
            opened.outage = true;
            opened.notice = QStringLiteral(
                                "the record's server %1 does not answer (%2): rows are kept in %3 "
                                "and sent when it answers")
                                .arg(address.Shown(), error, store->spool_->Path());
            break;
        case Reach::Open:
            // Rows left by an earlier run are sent before any new one. An SQLite store has no
            // spool and nothing to send.
            if (store->spool_) opened.notice = store->FlushSpool();
            break;
    }
    opened.store = std::move(store);
    return opened;
}

// Called for the first connection and again after each loss, so it reuses the named connection
// when there is one. connected_ turns true only after the schema and the rights have passed.
SqlStore::Reach SqlStore::Connect(QString* error) {
    connected_ = false;
    QSqlDatabase db =
        QSqlDatabase::contains(connection_)
            ? QSqlDatabase::database(connection_, false)
            : QSqlDatabase::addDatabase(address_.postgres ? "QPSQL" : "QSQLITE", connection_);
    if (!db.isValid()) {
        *error = QStringLiteral("the Qt SQL driver for %1 is not installed")
                     .arg(address_.postgres ? "PostgreSQL" : "SQLite");
        return Reach::Refused;
    }
    // Settings apply only when a connection is opened, and a session that has died must be dropped
    // before a new one.
    db.close();
    if (address_.postgres) {
        db.setHostName(address_.host);
        // A port of -1 means that none was given, which leaves the choice to the driver's default.
        if (address_.port >= 0) db.setPort(address_.port);
        db.setDatabaseName(address_.database);
        if (!address_.user.isEmpty()) db.setUserName(address_.user);
        // The password comes from PGPASSWORD or the password file, as libpq reads them.
        db.setConnectOptions(QStringLiteral("connect_timeout=5;application_name=radioctl"));
    } else {
        db.setDatabaseName(file_->PathForLibrary());
        // Another process may be writing to the same file, so a locked database is waited for, up
        // to 30 seconds, before the call fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    }
    if (!db.open()) {
        *error = ErrorText(db.lastError());
        // An SQLite file that does not open is a refusal, as there is no server to wait for.
        return !address_.postgres || ServerRefused(*error) ? Reach::Refused : Reach::Outage;
    }
    QString cause = Schema(error);
    if (cause.isEmpty()) cause = Rights();
    if (!cause.isEmpty()) {
        *error = cause;
        db.close();
        return Reach::Refused;
    }
    connected_ = true;
    return Reach::Open;
}

// Runs on the same connection as Schema and so inside its transaction and under its lock. A failed
// query leaves *present false and fills *error, so the result must be looked at before *present.
bool SqlStore::SchemaPresent(bool* present, QString* error) {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    const bool ok =
        query.exec(address_.postgres
                       ? QStringLiteral("SELECT to_regclass('radioctl_schema') IS NOT NULL")
                       : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                        "type = 'table' AND name = 'radioctl_schema'")) &&
        query.next();
    if (!ok) *error = ErrorText(query.lastError());
    *present = ok && query.value(0).toBool();
    return ok;
}

// The schema is made, or one of an earlier version upgraded, in one transaction under a lock,
// so stations that start together make or upgrade it once.
QString SqlStore::Schema(QString* error) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery query(db);
    // A plain BEGIN in SQLite takes no write lock until the first write, so two processes could
    // both find no schema and both make it. IMMEDIATE takes the lock at once. PostgreSQL gets the
    // same from the advisory lock, which ends with the transaction; its key must stay the same, as
    // only equal keys exclude each other.
    const QString begin =
        address_.postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
    bool present = false;
    bool ok = query.exec(begin) &&
              (!address_.postgres ||
               query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(727270027)"))) &&
              SchemaPresent(&present, error);
    // Both databases can roll back table changes, so a statement that fails halfway leaves no
    // partial schema behind. Once ok is false the remaining statements are skipped, and the query
    // keeps the error of the one that failed.
    for (const QString& statement : present ? QStringList() : SchemaStatements())
        ok = ok && query.exec(statement);
    int version = kSchemaVersion;
    if (ok && present) {
        // An empty version table gives NULL, read as 0, which is below the upgrade range and is
        // refused at the end.
        ok = query.exec(QStringLiteral("SELECT max(version) FROM radioctl_schema")) && query.next();
        if (ok) version = query.value(0).toInt();
    }
    if (!ok && error->isEmpty()) *error = ErrorText(query.lastError());
    QString upgradeError;
    // The loop below changes version, and the message has to name the one that was found.
    const int found = version;
    if (ok && version >= 1 && version < kSchemaVersion) {
        // From version 1, entry 0 adds retry_of and sets 2, and the loop ends. An older schema
        // takes several steps in the same transaction, so it arrives at the current version or
        // stays where it was.
        for (; ok && version < kSchemaVersion; ++version)
            for (const QString& statement : UpgradeStatements().value(version - 1))
                ok = ok && query.exec(statement);
        if (!ok) upgradeError = ErrorText(query.lastError());
    }
    // A schema of a newer version gets here with nothing changed; the commit then only ends the
    // transaction and its lock.
    ok = ok && query.exec(QStringLiteral("COMMIT"));
    if (!ok) {
        // The cause is read first and the rollback runs in a query of its own, so it cannot
        // replace the error.
        const QString cause = ErrorText(query.lastError());
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        if (!upgradeError.isEmpty())
            return QStringLiteral(
                       "it holds records of schema version %1, which this login cannot upgrade "
                       "to version %2: %3")
                .arg(found)
                .arg(kSchemaVersion)
                .arg(upgradeError);
        return QStringLiteral("its schema cannot be read or made: %1").arg(cause);
    }
    // After an upgrade the two are equal, so this catches a version above the current one or below
    // 1. Such a database is left as it was found.
    if (version != kSchemaVersion)
        return QStringLiteral(
                   "it holds records of schema version %1, this radioctl writes version %2")
            .arg(version)
            .arg(kSchemaVersion);
    return {};
}

// A role that may not add rows is told so before a radio is touched.
QString SqlStore::Rights() {
    // SQLite has no logins or table privileges to ask about. For PostgreSQL, SELECT is needed too
    // because Rows reads the same table.
    if (!address_.postgres) return {};
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    if (!query.exec(QStringLiteral("SELECT has_table_privilege('radioctl_records', 'INSERT') AND "
                                   "has_table_privilege('radioctl_records', 'SELECT')")) ||
        !query.next())
        return ErrorText(query.lastError());
    return query.value(0).toBool()
               ? QString()
               : QStringLiteral("this login may not add rows to radioctl_records");
}

SqlStore::Reach SqlStore::InsertOnce(const RecordRow& row, QString* error) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery query(db);
    // The chain stops at the first step that fails. BindRow returns nothing, so the comma lets it
    // run between prepare and exec, the only place where the placeholders exist and the values are
    // still of use.
    const bool ok = db.transaction() && query.prepare(InsertStatement()) &&
                    (BindRow(query, row), query.exec()) && db.commit();
    if (ok) return Reach::Open;
    // A failed insert leaves its error in the query, a failed begin or commit in the connection.
    // It is taken before the rollback, which may set an error of its own.
    const QSqlError failed = query.lastError().isValid() ? query.lastError() : db.lastError();
    *error = ErrorText(failed);
    db.rollback();
    return address_.postgres && ConnectionGone(failed) ? Reach::Outage : Reach::Refused;
}

// A connection that went away is opened again once before the row is called late.
SqlStore::Reach SqlStore::Insert(const RecordRow& row, QString* error) {
    // *error is left as it is, so the reason of a failed TryAgain survives into Store's message.
    if (!connected_) return Reach::Outage;
    const Reach first = InsertOnce(row, error);
    if (first != Reach::Outage) return first;
    // A refusal while reconnecting also counts as an outage here, so that Store puts the row into
    // the spool instead of giving it up.
    if (Connect(error) != Reach::Open) {
        connected_ = false;
        return Reach::Outage;
    }
    // The first try may have been committed with only the answer lost; the same id then makes this
    // one a success without a second row.
    return InsertOnce(row, error);
}

QString SqlStore::FlushSpool() {
    // Rows go through Insert and not Store, which would add a row that fails again to the spool a
    // second time. The address must be the text that Store gave to Add.
    const Spool::Flushed flushed = spool_->Flush(address_.Shown(), [this](const RecordRow& row) {
        QString error;
        const Reach reach = Insert(row, &error);
        return reach == Reach::Open     ? Spool::Sent::Yes
               : reach == Reach::Outage ? Spool::Sent::Outage
                                        : Spool::Sent::Refused;
    });
    if (!flushed.error.isEmpty()) return flushed.error;
    if (flushed.sent == 0 && flushed.left == 0) return {};
    QString notice = QStringLiteral("%1 rows kept while %2 did not answer were sent")
                         .arg(flushed.sent)
                         .arg(address_.Shown());
    if (flushed.left > 0) notice += QStringLiteral("; %1 are still to send").arg(flushed.left);
    return notice;
}

// A server that refuses at once (not running, its socket gone) is tried before every row; one
// whose tries time out (a host that does not answer at all) only every half minute, so the
// line does not wait out the connect time-out for each radio.
bool SqlStore::TryAgain(QString* error) {
    constexpr qint64 kSlowTryMs = 1000, kSlowRetryMs = 30000;
    // Within the wait the row goes to the spool without a connection attempt.
    if (sinceSlowAttempt_.isValid() && sinceSlowAttempt_.elapsed() < kSlowRetryMs) return false;
    QElapsedTimer attempt;
    attempt.start();
    const bool reached = Connect(error) == Reach::Open;
    // A refusal after 20 ms clears the timer, so the next row tries again. A try that runs into
    // the 5 second time-out starts it, and rows of the next 30 seconds, counted from the end of
    // that try, do not wait.
    if (reached || attempt.elapsed() < kSlowTryMs)
        sinceSlowAttempt_.invalidate();
    else
        sinceSlowAttempt_.start();
    return reached;
}

StoreOutcome SqlStore::Store(const RecordRow& row) {
    StoreOutcome outcome;
    QString error;
    // Taken before Insert, which may clear connected_. It limits the notice below to the row at
    // which the server was lost, so later rows of the same outage do not repeat it.
    const bool wasConnected = connected_;
    // The flush comes before the insert so that older rows reach the server ahead of this one.
    if (!connected_ && spool_ && TryAgain(&error)) outcome.notice = FlushSpool();
    Reach reach = Insert(row, &error);
    if (reach == Reach::Open) return outcome;
    // The spool is for outages alone: a refused row has had its answer and is reported as not
    // stored.
    if (reach == Reach::Refused || !spool_) {
        outcome.kind = StoreOutcome::Kind::NotStored;
        outcome.error = QStringLiteral("Unable to record into %1: %2").arg(address_.Shown(), error);
        return outcome;
    }
    QString spoolError;
    if (!spool_->Add(address_.Shown(), row, &spoolError)) {
        outcome.kind = StoreOutcome::Kind::NotStored;
        outcome.error = spoolError;
        return outcome;
    }
    outcome.kind = StoreOutcome::Kind::Later;
    if (wasConnected)
        outcome.notice = QStringLiteral(
                             "the record's server %1 stopped answering (%2): rows are kept in %3 "
                             "and sent when it answers")
                             .arg(address_.Shown(), error, spool_->Path());
    return outcome;
}

std::optional<QList<RecordRow>> SqlStore::Rows(const RowFilter& filter, QString* error) {
    if (!connected_) {
        *error = QStringLiteral("the record's server %1 does not answer").arg(address_.Shown());
        return std::nullopt;
    }
    // A condition that always holds keeps the WHERE valid when no filter is set. Days compare
    // correctly as text because year, month and day have fixed widths: 2024-05-09 comes before
    // 2024-05-10.
    QStringList where{QStringLiteral("1 = 1")};
    if (!filter.unit.isEmpty()) where << QStringLiteral("unit = :unit");
    if (!filter.fromDay.isEmpty()) where << QStringLiteral("day >= :from");
    if (!filter.toDay.isEmpty()) where << QStringLiteral("day <= :to");
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    // Rows are read once from first to last, so Qt need not keep those already passed.
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
                      "SELECT * FROM radioctl_records WHERE %1 ORDER BY started_utc, ended, row_id")
                      .arg(where.join(QStringLiteral(" AND "))));
    // Values are bound under the same conditions that added their placeholders, so the two lists
    // of tests must change together.
    if (!filter.unit.isEmpty()) query.bindValue(QStringLiteral(":unit"), filter.unit);
    if (!filter.fromDay.isEmpty()) query.bindValue(QStringLiteral(":from"), filter.fromDay);
    if (!filter.toDay.isEmpty()) query.bindValue(QStringLiteral(":to"), filter.toDay);
    if (!query.exec()) {
        *error = QStringLiteral("Unable to read %1: %2")
                     .arg(address_.Shown(), ErrorText(query.lastError()));
        return std::nullopt;
    }
    QList<RecordRow> rows;
    for (qsizetype n = 0; query.next(); ++n) {
        // A stop returns nothing and leaves *error unset, which is how a caller can tell it from a
        // failed read.
        if (Stopped(n)) return std::nullopt;
        rows << RowOf(query);
    }
    return rows;
}
