// The record's stores and queries as a library, on known rows: every field kept by CSV, JSON
// Lines and SQLite alike; SQLite with nothing set up; a row sent twice kept once; the spool's
// rows sent once each; the unit's history and the first-pass yield by profile, station and day.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "records/jsonlines.h"
#include "records/queries.h"
#include "records/spool.h"
#include "records/sqlstore.h"
#include "records/store.h"
#include "tests/records/schemaversion1.h"

Q_DECLARE_METATYPE(RecordRow)

namespace {

// A row of the fields the queries read.
RecordRow Row(const QString& id, const QString& start, const QString& unit, const QString& station,
              const QString& profile, const QString& result) {
    RecordRow row;
    row.id = id;
    row.start = start;
    row.end = start;
    row.unit = unit;
    row.station = station;
    row.profile = profile;
    row.result = result;
    return row;
}

// A row with every field filled, some with what CSV must quote or a spreadsheet would run.
RecordRow FullRow() {
    RecordRow row = Row("0b5e2c1a-7f0e-4d8e-9a51-2b1d6c3e4f70", "2026-03-01T23:30:05+08:00",
                        "SN-0042", "bench-a", "/srv/profiles/433 MHz.ini", "fail");
    row.end = "2026-03-01T23:30:09.250+08:00";
    row.durationMs = 4250;
    row.operatorName = "王芳, line \"2\"";
    row.toolVersion = "4.1.0";
    row.profileSha256 = "90fb67271eef3c991218e6b000dbd1069351f78605f9c23a0b0c04f53c041a2e";
    row.port = "ttyUSB3";
    row.adapterSerial = "A10KXW3C";
    row.slot = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0";
    row.line = "9600 8N1";
    row.channel = "7";
    row.power = "2 (5DB)";
    row.airRate = "4800";
    row.mode = "transparent";
    row.frameHead = "A5";
    row.serial = "9600,none";
    row.table = "32 verified";
    row.asksRepeated = 2;
    row.reasonCode = "mismatch";
    row.reason = "=channel read back 5, expected 7";
    row.hook = "exited with status 3";
    row.retryOf = "5d1c8f0e-2b7a-4c3e-8f61-0a9b7c6d5e42";
    return row;
}

// A retry of the row named.
RecordRow Retry(RecordRow row, const QString& of) {
    row.retryOf = of;
    return row;
}

// A file's bytes, written out.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The previous version's CSV header and JSON Lines row, written out: this version's columns
// but retry-of.
const QByteArray kPreviousCsv =
    "\xEF\xBB\xBFunit,operator,station,tool-version,profile,profile-sha256,adapter-serial,slot,"
    "duration-ms,end,hook,id,time,port,line,channel,power,air-rate,mode,frame-head,serial,table,"
    "asks-repeated,result,reason-code,reason\r\n"
    "SN-1,li,bench-a,4.0.0,p.ini,,,,900,2026-03-01T09:00:01+08:00,,old-1,"
    "2026-03-01T09:00:00+08:00,ttyUSB0,9600 8N1,7,,,,,,,0,fail,no-answer,silent\r\n";
const QByteArray kPreviousJsonLines =
    R"({"unit":"SN-1","operator":"li","station":"bench-a","tool-version":"4.0.0",)"
    R"("profile":"p.ini","profile-sha256":"","adapter-serial":"","slot":"","duration-ms":900,)"
    R"("end":"2026-03-01T09:00:01+08:00","hook":"","id":"old-1",)"
    R"("time":"2026-03-01T09:00:00+08:00","port":"ttyUSB0","line":"9600 8N1","channel":"7",)"
    R"("power":"","air-rate":"","mode":"","frame-head":"","serial":"","table":"",)"
    R"("asks-repeated":0,"result":"fail","reason-code":"no-answer","reason":"silent"})"
    "\n";

QString Describe(const RecordRow& r) {
    return QStringList{r.id,        r.start,
                       r.end,       QString::number(r.durationMs),
                       r.unit,      r.operatorName,
                       r.station,   r.toolVersion,
                       r.profile,   r.profileSha256,
                       r.port,      r.adapterSerial,
                       r.slot,      r.line,
                       r.channel,   r.power,
                       r.airRate,   r.mode,
                       r.frameHead, r.serial,
                       r.table,     QString::number(r.asksRepeated),
                       r.result,    r.reasonCode,
                       r.reason,    r.hook,
                       r.retryOf}
        .join(" | ");
}

QString YieldText(const QList<YieldRow>& rows) {
    QStringList lines;
    for (const YieldRow& y : rows)
        lines << QString("%1 %2 %3 radios=%4 passed=%5 units=%6 first=%7")
                     .arg(y.day, y.profile, y.station)
                     .arg(y.radios)
                     .arg(y.passed)
                     .arg(y.units)
                     .arg(y.firstPass);
    return lines.join('\n');
}

}  // namespace

class RecordsStoreTest : public QObject {
    Q_OBJECT
  private slots:
    void everyFieldKept_data();
    void everyFieldKept();
    void spoolKeepsEveryField();
    void sqliteWithNothingSetUp();
    void previousSchemaUpgraded_data();
    void previousSchemaUpgraded();
    void previousFileReadNotRecorded_data();
    void previousFileReadNotRecorded();
    void plantedJournalRefused();
    void unitHistoryInTimeOrder();
    void firstPassYield_data();
    void firstPassYield();
    void spoolSendsEachRowOnce();
    void serverThatDoesNotAnswer();
    void addresses_data();
    void addresses();

  private:
    QTemporaryDir dir_;
};

void RecordsStoreTest::everyFieldKept_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("CSV") << "line.csv";
    QTest::newRow("JSON Lines") << "line.jsonl";
    QTest::newRow("SQLite") << "line.db";
}

// A row stored and read back is the row, in each store; a row sent twice (the same id) is
// kept once in the database.
void RecordsStoreTest::everyFieldKept() {
    QFETCH(QString, name);
    const QString path = dir_.filePath(name);
    OpenedStore opened = OpenStore(path, dir_.filePath("spool.jsonl"));
    QVERIFY2(opened.store, qPrintable(opened.error));
    const RecordRow row = FullRow();
    QCOMPARE(opened.store->Store(row).kind, StoreOutcome::Kind::Stored);
    QString error;
    const auto rows = opened.store->Rows({}, &error);
    QVERIFY2(rows, qPrintable(error));
    QCOMPARE(rows->size(), 1);
    QCOMPARE(Describe(rows->first()), Describe(row));

    // records --export of it is a CSV record of this version that reads back the same.
    const QString exported = dir_.filePath("export-" + name + ".csv");
    QVERIFY(WriteFile(exported, RecordCsv(*rows)));
    OpenedStore csv = OpenStore(exported, dir_.filePath("spool.jsonl"));
    QVERIFY2(csv.store, qPrintable(csv.error));
    const auto again = csv.store->Rows({}, &error);
    QVERIFY2(again, qPrintable(error));
    QCOMPARE(again->size(), 1);
    QCOMPARE(Describe(again->first()), Describe(row));
}

// A row kept in the spool while a server is away goes out whole.
void RecordsStoreTest::spoolKeepsEveryField() {
    QString error;
    std::unique_ptr<Spool> spool = Spool::Open(dir_.filePath("fields/spool.jsonl"), &error);
    QVERIFY2(spool, qPrintable(error));
    QVERIFY2(spool->Add("postgresql://a/db", FullRow(), &error), qPrintable(error));
    QStringList sent;
    spool->Flush("postgresql://a/db", [&](const RecordRow& row) {
        sent << Describe(row);
        return Spool::Sent::Yes;
    });
    QCOMPARE(sent, QStringList{Describe(FullRow())});
}

// --record FILE.db needs nothing set up: the schema is made with its version, and the row's
// id is a unique key.
void RecordsStoreTest::sqliteWithNothingSetUp() {
    const QString path = dir_.filePath("bench/new.db");
    QVERIFY(QDir().mkpath(dir_.filePath("bench")));
    {
        OpenedStore opened = OpenStore(path, dir_.filePath("spool.jsonl"));
        QVERIFY2(opened.store, qPrintable(opened.error));
        const RecordRow row =
            Row("id-1", "2026-03-02T08:00:00+08:00", "SN-1", "a", "p.ini", "pass");
        QCOMPARE(opened.store->Store(row).kind, StoreOutcome::Kind::Stored);
        QCOMPARE(opened.store->Store(row).kind, StoreOutcome::Kind::Stored);  // sent twice
    }
    // The journal was made beside the database and is gone after the commit.
    QCOMPARE(QDir(dir_.filePath("bench")).entryList(QDir::Files), QStringList{"new.db"});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT version FROM radioctl_schema") && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        QVERIFY(q.exec("SELECT count(*), min(day), min(utc_offset_s), min(started_utc) FROM "
                       "radioctl_records") &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QString("2026-03-02"));
        QCOMPARE(q.value(2).toInt(), 8 * 3600);
        QCOMPARE(q.value(3).toString(), QString("2026-03-02T00:00:00.000Z"));
    }
    QSqlDatabase::removeDatabase("check");
}

void RecordsStoreTest::previousSchemaUpgraded_data() {
    QTest::addColumn<QString>("before");  // a statement run on the version 1 database first
    QTest::addColumn<QString>("refusal");
    QTest::newRow("upgraded") << ""
                              << "";
    // An upgrade that fails half way leaves the database as it was, the version too.
    QTest::newRow("an upgrade that fails changes nothing")
        << "ALTER TABLE radioctl_records ADD COLUMN retry_of TEXT"
        << "Unable to record into %1: it holds records of schema version 1, which this login "
           "cannot upgrade to version 2: duplicate column name: retry_of";
}

// A database of version 1 is upgraded at the open check: its rows stay, with no retry-of, and
// new rows keep theirs.
void RecordsStoreTest::previousSchemaUpgraded() {
    QFETCH(QString, before);
    QFETCH(QString, refusal);
    const QString path = dir_.filePath(QString("v1-%1.db").arg(before.isEmpty()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "v1");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString& statement : kSchemaVersion1 + QStringList{before})
            QVERIFY2(statement.isEmpty() || q.exec(statement), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase("v1");
    {
        OpenedStore opened = OpenStore(path, dir_.filePath("spool.jsonl"));
        QCOMPARE(opened.error, refusal.isEmpty() ? QString() : refusal.arg(path));
        if (!opened.store) {
            QVERIFY(!refusal.isEmpty());
        } else {
            const RecordRow retry =
                Retry(Row("new-1", "2026-03-01T09:05:00+08:00", "SN-1", "bench-a", "p.ini", "pass"),
                      "old-1");
            QCOMPARE(opened.store->Store(retry).kind, StoreOutcome::Kind::Stored);
            QString error;
            const auto rows = opened.store->Rows({}, &error);
            QVERIFY2(rows, qPrintable(error));
            QStringList got;
            for (const RecordRow& row : *rows)
                got << row.id + ' ' + row.result + ' ' + row.reason + " retry-of=" + row.retryOf;
            QCOMPARE(got,
                     (QStringList{"old-1 fail silent retry-of=", "new-1 pass  retry-of=old-1"}));
        }
    }
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "after");
    db.setDatabaseName(path);
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec("SELECT version FROM radioctl_schema") && q.next());
    QCOMPARE(q.value(0).toInt(), refusal.isEmpty() ? 2 : 1);
    QVERIFY(!q.next());  // one version row
    q.finish();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("after");
}

void RecordsStoreTest::previousFileReadNotRecorded_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("carry");  // the export the refusal names
    QTest::newRow("CSV") << "previous.csv" << kPreviousCsv << "--export > new.csv";
    QTest::newRow("JSON Lines") << "previous.jsonl" << kPreviousJsonLines
                                << "--export --json > new.jsonl";
}

// A file of the previous version takes no row, in words that say how to carry it over; it is
// read back (for that export) with no retry-of, and the file stays as it was.
void RecordsStoreTest::previousFileReadNotRecorded() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, carry);
    const QString path = dir_.filePath(name);
    QVERIFY(WriteFile(path, bytes));
    const OpenedStore refused = OpenStore(path, dir_.filePath("spool.jsonl"));
    QVERIFY(!refused.store);
    QCOMPARE(refused.error,
             QString("Unable to write to %1: it is a record of the previous version of radioctl, "
                     "without the retry-of column of this one (radioctl records --record %1 %2 "
                     "copies its rows into a new file of this version)")
                 .arg(path, carry));
    OpenedStore reading = OpenStore(path, dir_.filePath("spool.jsonl"), true);
    QVERIFY2(reading.store, qPrintable(reading.error));
    QString error;
    const auto rows = reading.store->Rows({}, &error);
    QVERIFY2(rows, qPrintable(error));
    QCOMPARE(rows->size(), 1);
    const RecordRow& row = rows->first();
    QCOMPARE(
        QStringList({row.id, row.unit, row.start, row.port, row.result, row.reason, row.retryOf}),
        QStringList(
            {"old-1", "SN-1", "2026-03-01T09:00:00+08:00", "ttyUSB0", "fail", "silent", ""}));
    QCOMPARE(row.durationMs, 900);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

// A journal name planted beside the database (a link SQLite would follow) stops the record
// before a radio is touched.
void RecordsStoreTest::plantedJournalRefused() {
    QVERIFY(QDir().mkpath(dir_.filePath("planted")));
    const QString path = dir_.filePath("planted/line.db");
    QVERIFY(QFile::link(dir_.filePath("elsewhere"), path + "-journal"));
    const OpenedStore opened = OpenStore(path, dir_.filePath("spool.jsonl"));
    QVERIFY(!opened.store);
    QCOMPARE(opened.error,
             QString("Unable to write to %1: line.db-journal is not a regular file").arg(path));
}

// A unit's rows from every station, oldest first by the time in UTC whatever the station's
// offset.
void RecordsStoreTest::unitHistoryInTimeOrder() {
    OpenedStore opened = OpenStore(dir_.filePath("history.db"), dir_.filePath("spool.jsonl"));
    QVERIFY2(opened.store, qPrintable(opened.error));
    const QList<RecordRow> rows = {
        Row("c", "2026-03-02T10:00:00+01:00", "SN-7", "bench-b", "p.ini", "pass"),  // 09:00Z
        Row("a", "2026-03-02T16:30:00+08:00", "SN-7", "bench-a", "p.ini", "fail"),  // 08:30Z
        Row("x", "2026-03-02T08:45:00+00:00", "SN-8", "bench-a", "p.ini", "pass"),
        Row("b", "2026-03-02T08:40:00+00:00", "SN-7", "bench-c", "p.ini", "check-fail")};
    for (const RecordRow& row : rows)
        QCOMPARE(opened.store->Store(row).kind, StoreOutcome::Kind::Stored);
    QString error;
    const auto history = opened.store->Rows({"SN-7", {}, {}}, &error);
    QVERIFY2(history, qPrintable(error));
    QStringList order;
    for (const RecordRow& row : InTimeOrder(*history)) order << row.id + ' ' + row.station;
    QCOMPARE(order, QStringList({"a bench-a", "b bench-c", "c bench-b"}));
}

void RecordsStoreTest::firstPassYield_data() {
    QTest::addColumn<QList<RecordRow>>("rows");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the day's first row decides")
        << QList<RecordRow>{Row("1", "2026-03-02T09:00:00+08:00", "SN-1", "a", "p", "fail"),
                            Row("2", "2026-03-02T09:05:00+08:00", "SN-1", "a", "p", "pass"),
                            Row("3", "2026-03-02T09:10:00+08:00", "SN-2", "a", "p", "pass")}
        << "2026-03-02 p a radios=3 passed=2 units=2 first=1";
    QTest::newRow("a new day counts the unit again")
        << QList<RecordRow>{Row("1", "2026-03-02T09:00:00+08:00", "SN-1", "a", "p", "fail"),
                            Row("2", "2026-03-03T09:00:00+08:00", "SN-1", "a", "p", "pass")}
        << "2026-03-02 p a radios=1 passed=0 units=1 first=0\n"
           "2026-03-03 p a radios=1 passed=1 units=1 first=1";
    QTest::newRow("rows without a serial are units of their own")
        << QList<RecordRow>{Row("1", "2026-03-02T09:00:00+08:00", "", "a", "p", "fail"),
                            Row("2", "2026-03-02T09:01:00+08:00", "", "a", "p", "pass"),
                            Row("3", "2026-03-02T09:02:00+08:00", "", "a", "p", "pass")}
        << "2026-03-02 p a radios=3 passed=2 units=3 first=2";
    QTest::newRow("the unit counts where its first row was made")
        << QList<RecordRow>{Row("1", "2026-03-02T09:00:00+08:00", "SN-1", "a", "p", "fail"),
                            Row("2", "2026-03-02T09:30:00+08:00", "SN-1", "b", "p", "pass"),
                            Row("3", "2026-03-02T09:40:00+08:00", "SN-3", "b", "p", "check-pass")}
        << "2026-03-02 p a radios=1 passed=0 units=1 first=0\n"
           "2026-03-02 p b radios=2 passed=2 units=1 first=1";
    QTest::newRow("the station's local day, not the UTC one")
        << QList<RecordRow>{Row("1", "2026-03-02T23:50:00-05:00", "SN-1", "a", "p", "pass"),
                            Row("2", "2026-03-03T00:10:00-05:00", "SN-1", "a", "p", "fail")}
        << "2026-03-02 p a radios=1 passed=1 units=1 first=1\n"
           "2026-03-03 p a radios=1 passed=0 units=1 first=0";
    QTest::newRow("a retry is the unit of the row it names, never a first try")
        << QList<RecordRow>{Row("1", "2026-03-02T09:00:00+08:00", "", "a", "p", "fail"),
                            Retry(Row("2", "2026-03-02T09:01:00+08:00", "", "a", "p", "pass"), "1"),
                            Row("3", "2026-03-02T09:02:00+08:00", "", "a", "p", "pass")}
        << "2026-03-02 p a radios=3 passed=2 units=2 first=1";
    QTest::newRow("a retry of a retry, with the unit's serial")
        << QList<RecordRow>{Row("1", "2026-03-02T09:00:00+08:00", "SN-1", "a", "p", "fail"),
                            Retry(Row("2", "2026-03-02T09:01:00+08:00", "", "a", "p", "fail"), "1"),
                            Retry(Row("3", "2026-03-02T09:02:00+08:00", "", "a", "p", "pass"), "2"),
                            Row("4", "2026-03-02T09:03:00+08:00", "SN-1", "a", "p", "pass")}
        << "2026-03-02 p a radios=4 passed=2 units=1 first=0";
    QTest::newRow("a retry whose row is not among those read")
        << QList<RecordRow>{Retry(Row("2", "2026-03-02T09:01:00+08:00", "", "a", "p", "pass"),
                                  "gone"),
                            Retry(Row("3", "2026-03-02T09:02:00+08:00", "", "a", "p", "pass"),
                                  "gone")}
        << "2026-03-02 p a radios=2 passed=2 units=1 first=0";
    QTest::newRow("by profile")
        << QList<RecordRow>{Row("1", "2026-03-02T09:00:00+08:00", "SN-1", "a", "q", "pass"),
                            Row("2", "2026-03-02T09:00:01+08:00", "SN-2", "a", "p", "fail")}
        << "2026-03-02 p a radios=1 passed=0 units=1 first=0\n"
           "2026-03-02 q a radios=1 passed=1 units=1 first=1";
}

// Stored into SQLite in the opposite order and read back: the yield is the rows', not the
// order they arrived in.
void RecordsStoreTest::firstPassYield() {
    QFETCH(QList<RecordRow>, rows);
    QFETCH(QString, expected);
    const QString path = dir_.filePath(QString("yield-%1.db").arg(QTest::currentDataTag()));
    OpenedStore opened = OpenStore(path, dir_.filePath("spool.jsonl"));
    QVERIFY2(opened.store, qPrintable(opened.error));
    for (qsizetype i = rows.size() - 1; i >= 0; --i) opened.store->Store(rows[i]);
    QString error;
    const auto stored = opened.store->Rows({}, &error);
    QVERIFY2(stored, qPrintable(error));
    QCOMPARE(YieldText(YieldByProfileStationDay(*stored)), expected);
}

// The spool's rows for one store go out oldest first, each once: those sent before an outage
// are not sent again, the rest follow when the server answers; once all are sent the file is
// empty. Another store's rows stay.
void RecordsStoreTest::spoolSendsEachRowOnce() {
    const QString path = dir_.filePath("state/radioctl/spool.jsonl");
    QString error;
    std::unique_ptr<Spool> spool = Spool::Open(path, &error);
    QVERIFY2(spool, qPrintable(error));
    QCOMPARE(QFile::permissions(dir_.filePath("state/radioctl")),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                 QFile::WriteUser | QFile::ExeUser);
    for (const char* id : {"r1", "r2", "r3"})
        QVERIFY(spool->Add("postgresql://a/db", Row(id, "2026-03-02T09:00:00Z", "", "", "", "pass"),
                           &error));
    QVERIFY(spool->Add("postgresql://b/db", Row("s1", "2026-03-02T09:00:00Z", "", "", "", "pass"),
                       &error));

    QStringList sent;
    auto first = spool->Flush("postgresql://a/db", [&](const RecordRow& row) {
        if (!sent.isEmpty()) return Spool::Sent::Outage;  // gone after the first
        sent << row.id;
        return Spool::Sent::Yes;
    });
    QCOMPARE(first.sent, 1);
    QCOMPARE(first.left, 2);
    auto second = spool->Flush("postgresql://a/db", [&](const RecordRow& row) {
        sent << row.id;
        return Spool::Sent::Yes;
    });
    QCOMPARE(second.sent, 2);
    QCOMPARE(second.left, 0);
    QCOMPARE(sent, QStringList({"r1", "r2", "r3"}));
    QVERIFY(QFileInfo(path).size() > 0);  // b's row is still there
    auto other = spool->Flush("postgresql://b/db", [&](const RecordRow& row) {
        sent << row.id;
        return Spool::Sent::Yes;
    });
    QCOMPARE(other.sent, 1);
    QCOMPARE(sent.last(), QString("s1"));
    QCOMPARE(QFileInfo(path).size(), 0);
}

// A server whose socket is not there is an outage, not a refusal: the row waits in the spool.
void RecordsStoreTest::serverThatDoesNotAnswer() {
    const QString spool = dir_.filePath("outage/spool.jsonl");
    const QString address = "postgresql://radio@" +
                            QString(dir_.filePath("no-server").toUtf8().toPercentEncoding()) +
                            "/line";
    OpenedStore opened = OpenStore(address, spool);
    QVERIFY2(opened.store, qPrintable(opened.error));
    QVERIFY(opened.outage);
    QVERIFY2(opened.notice.contains("does not answer"), qPrintable(opened.notice));
    QCOMPARE(
        opened.store->Store(Row("late-1", "2026-03-02T09:00:00Z", "SN-1", "a", "p", "pass")).kind,
        StoreOutcome::Kind::Later);
    QFile file(spool);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QJsonObject> lines = JsonLines(file.readAll());
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].value("row").toObject().value("id").toString(), QString("late-1"));
}

void RecordsStoreTest::addresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("parsed");  // user|host|port|database, or the error
    QTest::newRow("host and database") << "postgresql://db.line2/records"
                                       << "|db.line2|-1|records";
    QTest::newRow("user and port") << "postgresql://station@10.0.0.5:5433/records"
                                   << "station|10.0.0.5|5433|records";
    QTest::newRow("socket folder") << "postgresql://radio@%2Frun%2Fpg/records"
                                   << "radio|/run/pg|-1|records";
    QTest::newRow("IPv6") << "postgresql://[fe80::1]:5432/r"
                          << "|fe80::1|5432|r";
    const QString malformed =
        "not a database address of the form postgresql://[user@]host[:port]/database";
    QTest::newRow("no database") << "postgresql://host" << malformed;
    QTest::newRow("port too large") << "postgresql://host:70000/r" << malformed;
    QTest::newRow("other scheme") << "mysql://host/r" << malformed;
    QTest::newRow("password") << "postgresql://radio:hunter2@host/r"
                              << "a password is not taken in the record's address: give it in "
                                 "PGPASSWORD or the PostgreSQL password file";
}

void RecordsStoreTest::addresses() {
    QFETCH(QString, address);
    QFETCH(QString, parsed);
    QString error;
    const auto a = ParsePostgresAddress(address, &error);
    const QString got =
        a ? QString("%1|%2|%3|%4").arg(a->user, a->host).arg(a->port).arg(a->database) : error;
    QCOMPARE(got, parsed);
}

QTEST_GUILESS_MAIN(RecordsStoreTest)
#include "records_store.moc"
