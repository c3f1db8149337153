// The record on a real PostgreSQL server of the test's own: eight stations recording at once
// (every row once), the server stopped half way and started again (the spooled rows arrive
// once, none lost), two radioctl stations whose unit history and yield come from one query,
// the addresses, logins and rights that stop a run before the radio is touched, and a database
// of schema version 1 upgraded by a login that may, refused by one that may not.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "records/store.h"
#include "tests/cli_fixture.h"
#include "tests/pgserver.h"
#include "tests/records/schemaversion1.h"

namespace {

// The profile's bytes below ("[参数]" in code page 936, channel 7, power 2), as sha256sum
// gives them.
const QString kProfileSha256 = "6f22dce86c548113ef924c5820dee0632fe8b467bcf84f11d3a7130ae75ad92f";

// A records_feeder process (records_feeder.cpp): its rows' lines as they come.
class Feeder {
  public:
    void Start(const QString& address, const QString& station, int count, int pauseMs,
               const QStringList& holds = {}) {
        process_.start(FEEDER_PATH, QStringList{address, station, QString::number(count),
                                                QString::number(pauseMs)} +
                                        holds);
    }
    // The feeder waits before that row (its holds).
    bool Holds(int row) { return Lines().contains(QString("hold %1").arg(row)); }
    void Go() {
        process_.write("go\n");
        process_.waitForBytesWritten(5000);
    }
    bool Finish(int ms) {
        return process_.waitForFinished(ms) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }
    QStringList Lines() {
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        return out_.split('\n', Qt::SkipEmptyParts);
    }
    int Count(const QString& word) {
        return Lines().filter(QRegularExpression(" " + word + "\\b")).size();
    }
    QString Errors() { return QString::fromUtf8(process_.readAllStandardError()); }

  private:
    QProcess process_;
    QString out_;
};

}  // namespace

class RecordsPostgresTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void eightStationsAtOnce();
    void outageHalfWay();
    void flushSendsWhatWasKept();
    void twoStationsOneQuery();
    void refusedBeforeTheRadio_data();
    void refusedBeforeTheRadio();
    void previousSchemaUpgraded();

  private:
    QString Database(const QString& name);
    QString Profile();
    PostgresServer server_;
    QTemporaryDir state_;
    QTemporaryDir runtime_;
    bool running_ = false;
};

void RecordsPostgresTest::initTestCase() {
    QString error;
    if (!server_.Start(&error)) QSKIP(qPrintable("no PostgreSQL server here: " + error));
    running_ = true;
    qputenv("PGPASSWORD", PostgresServer::kPassword);
    qunsetenv("PGPASSFILE");
    qputenv("XDG_STATE_HOME", state_.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

void RecordsPostgresTest::cleanupTestCase() {
    if (running_) QVERIFY2(server_.Stop(), qPrintable(server_.Log()));
}

// A database of the test's own, with nothing in it: the store makes its schema.
QString RecordsPostgresTest::Database(const QString& name) {
    if (!server_.Sql(QString("CREATE DATABASE %1").arg(name))) return {};
    return server_.Address().replace("/" + QString(PostgresServer::kDatabase), "/" + name);
}

QString RecordsPostgresTest::Profile() {
    const QString path = state_.filePath("line2.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(QStringEncoder("GBK").encode(QString("[参数]\r\nchannel=7\r\npower=2\r\n")));
    return path;
}

// Eight station processes record 50 radios each at once: 400 rows, each once, the schema made
// once; the yield of each station from the records command.
void RecordsPostgresTest::eightStationsAtOnce() {
    const QString address = Database("eight");
    QVERIFY2(!address.isEmpty(), qPrintable(server_.Log()));
    std::vector<std::unique_ptr<Feeder>> feeders;
    for (int s = 1; s <= 8; ++s) {
        feeders.push_back(std::make_unique<Feeder>());
        feeders.back()->Start(address, QString("st%1").arg(s), 50, 0);
    }
    for (auto& f : feeders) {
        QVERIFY2(f->Finish(240000), qPrintable(f->Errors()));
        QCOMPARE(f->Count("stored"), 50);
    }
    QString counted;
    QVERIFY2(server_.Sql("SELECT count(*), count(DISTINCT row_id) FROM radioctl_records", &counted,
                         "eight"),
             qPrintable(server_.Log()));
    QCOMPARE(counted, QString("400|400"));
    QVERIFY(server_.Sql("SELECT count(*) FROM radioctl_schema", &counted, "eight"));
    QCOMPARE(counted, QString("1"));
    const CtlResult r = RunCtl({"records", "--record", address, "--yield"});
    QCOMPARE(r.status, 0);
    QString expected;
    for (int s = 1; s <= 8; ++s)
        expected += QString(
                        "2026-03-02 line2.ini station=st%1 radios=50 passed=40 units=50 "
                        "first-pass=40 yield=80.0%\n")
                        .arg(s);
    QCOMPARE(r.out, expected);
    const CtlResult all = RunCtl({"records", "--record", address, "--export"});
    QCOMPARE(all.status, 0);
    const QStringList lines = all.out.split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 401);
    QSet<QString> ids;
    for (const QString& line : lines.mid(1)) ids.insert(line.section(',', 11, 11));
    QCOMPARE(ids.size(), 400);
}

// Two stations record while the server is stopped half way and started again: the rows made
// while it was down (10 to 19 of each) are kept in the spool and said "later", and arrive once
// when it answers (with the stations' next rows, and records --flush for what is left); none is
// lost. The stations hold before rows 10 and 20, so the server is down for exactly those rows.
void RecordsPostgresTest::outageHalfWay() {
    const QString address = Database("outage");
    QVERIFY2(!address.isEmpty(), qPrintable(server_.Log()));
    Feeder a, b;
    a.Start(address, "oa", 30, 0, {"10", "20"});
    b.Start(address, "ob", 30, 0, {"10", "20"});
    QVERIFY(QTest::qWaitFor([&] { return a.Holds(10) && b.Holds(10); }, 120000));
    QVERIFY2(server_.Stop(), qPrintable(server_.Log()));
    a.Go();
    b.Go();
    QVERIFY(QTest::qWaitFor([&] { return a.Holds(20) && b.Holds(20); }, 120000));
    QString error;
    QVERIFY2(server_.Restart(&error), qPrintable(error));
    a.Go();
    b.Go();
    QVERIFY2(a.Finish(240000), qPrintable(a.Errors()));
    QVERIFY2(b.Finish(240000), qPrintable(b.Errors()));
    for (Feeder* f : {&a, &b}) {
        QStringList later;
        for (int i = 10; i < 20; ++i) later << QString("%1 later").arg(i);
        QCOMPARE(f->Lines().filter(" later"), later);
        QCOMPARE(f->Count("stored"), 20);
    }

    const CtlResult flush = RunCtl({"records", "--record", address, "--flush"});
    QVERIFY2(flush.status == 0, qPrintable(flush.err));
    const CtlResult all = RunCtl({"records", "--record", address, "--export"});
    QCOMPARE(all.status, 0);
    QStringList units;
    for (const QString& line : all.out.split("\r\n", Qt::SkipEmptyParts).mid(1))
        units << line.section(',', 0, 0);
    QCOMPARE(units.size(), 60);
    units.removeDuplicates();
    QCOMPARE(units.size(), 60);
    QCOMPARE(QFileInfo(state_.filePath("radioctl/spool.jsonl")).size(), 0);
}

// Rows made while the server was down stay in the spool until records --flush (with no store
// named: every store the spool holds rows for) reaches it; while it is still down, the flush
// says so with status 1.
void RecordsPostgresTest::flushSendsWhatWasKept() {
    const QString address = Database("kept");
    QVERIFY2(!address.isEmpty(), qPrintable(server_.Log()));
    QVERIFY2(server_.Stop(), qPrintable(server_.Log()));
    Feeder f;
    f.Start(address, "kept", 5, 0);
    QVERIFY2(f.Finish(120000), qPrintable(f.Errors()));
    QCOMPARE(f.Count("later"), 5);
    const CtlResult down = RunCtl({"records", "--flush"});
    QCOMPARE(down.status, 1);
    QVERIFY2(down.err.startsWith("radioctl: the record's server " + address + " does not answer"),
             qPrintable(down.err));
    QString error;
    QVERIFY2(server_.Restart(&error), qPrintable(error));
    const CtlResult up = RunCtl({"records", "--flush"});
    QCOMPARE(up.status, 0);
    QCOMPARE(up.err, "radioctl: 5 rows kept while " + address + " did not answer were sent\n");
    QString counted;
    QVERIFY(server_.Sql("SELECT count(*), count(DISTINCT unit) FROM radioctl_records", &counted,
                        "kept"));
    QCOMPARE(counted, QString("5|5"));
    QCOMPARE(QFileInfo(state_.filePath("radioctl/spool.jsonl")).size(), 0);
    const CtlResult again = RunCtl({"records", "--flush"});
    QCOMPARE(again.status, 0);
    QCOMPARE(again.err, QString());
}

// Two radioctl stations on one server, the same unit at both (programmed at one, checked at
// the other): its history and the day's yield come from one query each.
void RecordsPostgresTest::twoStationsOneQuery() {
    const QString address = Database("line2");
    QVERIFY2(!address.isEmpty(), qPrintable(server_.Log()));
    SimProcess simA;  // the radio, moved from bench a to bench b
    QVERIFY(simA.Start(QString("ttySIMpga%1").arg(QCoreApplication::applicationPid())));
    const QString profile = Profile();
    const CtlResult applied =
        RunCtl({"apply", "-p", simA.Name(), "--record", address, "--unit-serial", "SN-0042",
                "--station", "bench-a", "--operator", "li", profile});
    QVERIFY2(applied.status == 0, qPrintable(applied.err));
    const CtlResult checked = RunCtl(
        {"check", "-p", simA.Name(), "--record", address, "--unit-serial", "SN-0042", profile},
        {"RADIOCTL_STATION=bench-b", "RADIOCTL_OPERATOR=wang"});
    QVERIFY2(checked.status == 0, qPrintable(checked.out + checked.err));

    const CtlResult history =
        RunCtl({"records", "--record", address, "--unit", "SN-0042", "--json"});
    QCOMPARE(history.status, 0);
    const QStringList rows = history.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(rows[0].toUtf8()).object();
    const QJsonObject second = QJsonDocument::fromJson(rows[1].toUtf8()).object();
    QCOMPARE(first.value("station").toString(), QString("bench-a"));
    QCOMPARE(first.value("operator").toString(), QString("li"));
    QCOMPARE(first.value("result").toString(), QString("pass"));
    QCOMPARE(first.value("port").toString(), simA.Name());
    QCOMPARE(second.value("station").toString(), QString("bench-b"));
    QCOMPARE(second.value("operator").toString(), QString("wang"));
    QCOMPARE(second.value("result").toString(), QString("check-pass"));
    // The profile's identity: its path and the SHA-256 of its bytes.
    QCOMPARE(first.value("profile").toString(), profile);
    QCOMPARE(first.value("profile-sha256").toString(), kProfileSha256);
    QCOMPARE(first.value("tool-version").toString(), QString(RADIOSETUP_VERSION));

    const CtlResult yield = RunCtl({"records", "--record", address, "--yield"});
    QCOMPARE(yield.status, 0);
    const QString day = first.value("time").toString().left(10);
    QCOMPARE(yield.out,
             QString("%1 %2 station=bench-a radios=1 passed=1 units=1 first-pass=1 yield=100.0%\n"
                     "%1 %2 station=bench-b radios=1 passed=1 units=0 first-pass=0 yield=0.0%\n")
                 .arg(day, profile));
}

void RecordsPostgresTest::refusedBeforeTheRadio_data() {
    QTest::addColumn<QString>("address");  // %1: the socket folder, percent-encoded
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QString>("message");  // after "radioctl: "
    QTest::newRow("wrong password")
        << "postgresql://radio@%1/postgres" << QStringList{"PGPASSWORD=wrong"}
        << "Unable to record into postgresql://radio@%1/postgres: connection to server on socket";
    QTest::newRow("no such role") << "postgresql://nobody_here@%1/postgres" << QStringList{}
                                  << "Unable to record into postgresql://nobody_here@%1/postgres: "
                                     "connection to server on socket";
    QTest::newRow("no right to add rows")
        << "postgresql://reader@%1/readonly" << QStringList{"PGPASSWORD=reader-pw"}
        << "Unable to record into postgresql://reader@%1/readonly: this login may not add rows to "
           "radioctl_records";
    QTest::newRow("malformed address")
        << "postgresql://radio@%1" << QStringList{}
        << "not a database address of the form postgresql://[user@]host[:port]/database";
    QTest::newRow("password in the address")
        << "postgresql://radio:bench-secret-7@%1/postgres" << QStringList{}
        << "a password is not taken in the record's address: give it in PGPASSWORD or the "
           "PostgreSQL password file";
}

// A login refused, a right missing or an address that is wrong is no outage: status 2, the
// radio not touched, and never the password in the message.
void RecordsPostgresTest::refusedBeforeTheRadio() {
    QFETCH(QString, address);
    QFETCH(QStringList, env);
    QFETCH(QString, message);
    static bool reader = false;
    if (!reader) {  // a role that may read the records but not add to them
        QVERIFY(!Database("readonly").isEmpty());
        const QString readonly = server_.Address().replace("/postgres", "/readonly");
        Feeder f;  // the schema made by a station with the right
        f.Start(readonly, "setup", 1, 0);
        QVERIFY(f.Finish(60000));
        QVERIFY2(server_.Sql("CREATE ROLE reader LOGIN PASSWORD 'reader-pw'"),
                 qPrintable(server_.Log()));
        QVERIFY2(server_.Sql("GRANT SELECT ON radioctl_records, radioctl_schema TO reader", nullptr,
                             "readonly"),
                 qPrintable(server_.Log()));
        reader = true;
    }
    const QString socket = QString::fromLatin1(server_.SocketFolder().toUtf8().toPercentEncoding());
    address.replace("%1", socket);
    message.replace("%1", socket);
    SimProcess sim;
    QVERIFY(sim.Start(QString("ttySIMpgr%1").arg(QCoreApplication::applicationPid())));
    const CtlResult r = RunCtl({"apply", "-p", sim.Name(), "--record", address, Profile()}, env);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.startsWith("radioctl: " + message), qPrintable(r.err));
    QVERIFY(!r.err.contains("bench-secret-7"));
    QVERIFY(r.out.isEmpty());
    QCOMPARE(sim.Heard(), QStringList());
}

// A database of version 1: a login that may not alter its table is refused and changes
// nothing; its owner's open check upgrades it, its row kept with no retry-of.
void RecordsPostgresTest::previousSchemaUpgraded() {
    const QString address = Database("upgrade");
    QVERIFY2(!address.isEmpty(), qPrintable(server_.Log()));
    QVERIFY2(server_.Sql(kSchemaVersion1.join("; "), nullptr, "upgrade"),
             qPrintable(server_.Log()));
    QVERIFY2(server_.Sql("CREATE ROLE adder LOGIN PASSWORD 'adder-pw'; GRANT SELECT, INSERT ON "
                         "radioctl_records, radioctl_schema TO adder",
                         nullptr, "upgrade"),
             qPrintable(server_.Log()));
    const QString spool = state_.filePath("upgrade-spool.jsonl");
    const QString adder = QString(address).replace("://radio@", "://adder@");
    QVERIFY(adder != address);
    qputenv("PGPASSWORD", "adder-pw");
    const OpenedStore refused = OpenStore(adder, spool);
    qputenv("PGPASSWORD", PostgresServer::kPassword);
    QVERIFY(!refused.store);
    QVERIFY2(refused.error.startsWith("Unable to record into " + adder +
                                      ": it holds records of schema version 1, which this login "
                                      "cannot upgrade to version 2: "),
             qPrintable(refused.error));
    QString version;
    QVERIFY(server_.Sql("SELECT version FROM radioctl_schema", &version, "upgrade"));
    QCOMPARE(version, QString("1"));

    OpenedStore opened = OpenStore(address, spool);
    QVERIFY2(opened.store, qPrintable(opened.error));
    RecordRow retry;
    retry.id = "new-1";
    retry.start = retry.end = "2026-03-01T09:05:00+08:00";
    retry.unit = "SN-1";
    retry.result = "pass";
    retry.retryOf = "old-1";
    QCOMPARE(opened.store->Store(retry).kind, StoreOutcome::Kind::Stored);
    QVERIFY(server_.Sql("SELECT version FROM radioctl_schema", &version, "upgrade"));
    QCOMPARE(version, QString("2"));
    QString rows;
    QVERIFY(
        server_.Sql("SELECT row_id, result, retry_of FROM radioctl_records ORDER BY started_utc",
                    &rows, "upgrade"));
    QCOMPARE(rows, QString("old-1|fail|\nnew-1|pass|old-1"));
}

QTEST_GUILESS_MAIN(RecordsPostgresTest)
#include "records_postgres.moc"
