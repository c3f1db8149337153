// radioctl's record of who and what: the unit's serial (--unit-serial, or the line scanned at
// --ask), the station and operator, the profile's identity; SQLite with nothing set up and the
// records command on it; the --on-result program that passes, fails or hangs.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "records/store.h"
#include "tests/cli_fixture.h"

namespace {

// [参数] in code page 936, channel 7, power 2; and its SHA-256 as sha256sum gives it.
const QByteArray kProfile = "[\xB2\xCE\xCA\xFD]\r\nchannel=7\r\npower=2\r\n";
// The hash covers the raw bytes of kProfile, its CRLF line ends and code page 936 characters
// included, so any change to those bytes needs this value computed again. sqliteWithNothingSetUp
// compares it with the row's profile-sha256.
const QString kProfileSha256 = "6f22dce86c548113ef924c5820dee0632fe8b467bcf84f11d3a7130ae75ad92f";

// Whether the process has the file open (its database, once the query has begun).
bool HasOpen(qint64 pid, const QString& path) {
    // Linux shows each open descriptor of a process as a symbolic link in this folder. If the
    // process has gone, the list is empty and the answer is false.
    const QDir fds(QString("/proc/%1/fd").arg(pid));
    // The links carry resolved paths, so a temporary folder reached through a symbolic link would
    // not match unless it is resolved first.
    const QString file = QFileInfo(path).canonicalFilePath();  // as the links name it
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds.filePath(fd)) == file) return true;
    return false;
}

// Runs statements on an SQLite file in a connection of the test's own; the connection stays
// open (with what it holds) until Close.
class SqliteFile {
  public:
    // The connection gets a name of its own, "test-" plus the path, and stopsOnSignal uses that
    // name to run a query on the same connection. A file that cannot be opened shows at the first
    // Run, whose text is then not empty.
    explicit SqliteFile(const QString& path) : name_("test-" + path) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name_);
        db.setDatabaseName(path);
        db.open();
    }
    ~SqliteFile() { Close(); }
    // Returns an empty string on success and otherwise the error with the statement. Callers
    // compare the result with QString(), so a failing test prints the SQL that failed.
    QString Run(const QString& statement) {
        QSqlQuery q(QSqlDatabase::database(name_));
        return q.exec(statement) ? QString() : q.lastError().text() + ": " + statement;
    }
    // Runs again from the destructor after an explicit call; the contains check makes the second
    // call do nothing. Closing comes before removal and ends any open transaction, which releases
    // its lock. Queries on the connection must be gone by then, since Qt warns when a removed
    // connection is still in use.
    void Close() {
        if (!QSqlDatabase::contains(name_)) return;
        QSqlDatabase::database(name_).close();
        QSqlDatabase::removeDatabase(name_);
    }

  private:
    QString name_;
};

}  // namespace

// The tests run radioctl as a separate process and check its exit status, its output and the
// record it leaves; those that apply a profile start a SimProcess first. A slot ending in _data
// fills the table of cases for the slot of the same name, which runs once for each row.
class CliRecordsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void sqliteWithNothingSetUp();
    void scannedLineIsTheUnit();
    void serverDownRecordedLater_data();
    void serverDownRecordedLater();
    void queryMakesNoFile_data();
    void queryMakesNoFile();
    void unitSerialNamesOneRadio_data();
    void unitSerialNamesOneRadio();
    void resultProgram_data();
    void resultProgram();
    void previousVersionExported_data();
    void previousVersionExported();
    void stopsOnSignal_data();
    void stopsOnSignal();

  private:
    // The process id keeps port names apart when several test programs run at once, and the tag
    // keeps the tests of this one apart: tag "s" in process 4711 gives ttySIMrcs4711. Rows of one
    // test share a name, which works because each row's SimProcess leaves scope before the next
    // row starts.
    QString Sim(const QString& tag) const {
        return QStringLiteral("ttySIMrc%1%2").arg(tag).arg(QCoreApplication::applicationPid());
    }
    QString Write(const QString& name, const QByteArray& bytes, bool program = false);
    QList<QJsonObject> JsonRows(const QString& file);
    // Becomes XDG_RUNTIME_DIR for this process and the ones it starts, so the simulated ports are
    // kept away from the user's own.
    QTemporaryDir runtime_;
    // Holds the profiles, records, hook programs and state folder of all tests here. It lives as
    // long as the test object, so a test that expects a new record needs a file name no other test
    // or row uses.
    QTemporaryDir files_;
};

void CliRecordsTest::initTestCase() {
    QVERIFY(runtime_.isValid() && files_.isValid());
    // These variables are set in the test process itself because the programs it starts inherit
    // them; they must be in place before the first one is started.
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("XDG_STATE_HOME", files_.filePath("state").toLocal8Bit());
    qputenv("LANG", "en_US.UTF-8");
    // LC_ALL and LC_MESSAGES take precedence over LANG, and the tests compare messages word for
    // word in English, so both have to be absent.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    // Values from the shell that runs the tests could otherwise end up in the rows. A test that
    // wants a station from the environment passes it to RunCtl.
    qunsetenv("RADIOCTL_OPERATOR");
    qunsetenv("RADIOCTL_STATION");
}

QString CliRecordsTest::Write(const QString& name, const QByteArray& bytes, bool program) {
    const QString path = files_.filePath(name);
    QFile file(path);
    // A failed open or a short write gives an empty path instead of failing the test here. An
    // existing file of that name is replaced.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    // An --on-result program is started directly through its "#!" line, so it needs the execute
    // bit. The QFile closes on return, which writes out buffered bytes before the caller hands the
    // path on.
    if (program) file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Reads one JSON object per non-empty line; the empty piece after the last newline is skipped. A
// missing file gives no rows, and a line that is not JSON still counts as an empty object, so
// callers check both the number of rows and their values.
QList<QJsonObject> CliRecordsTest::JsonRows(const QString& path) {
    QFile file(path);
    QList<QJsonObject> rows;
    if (!file.open(QIODevice::ReadOnly)) return rows;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty()) rows << QJsonDocument::fromJson(line).object();
    return rows;
}

// --record FILE.db on a bench with nothing set up: the row holds the unit, the station and
// operator, the tool and the profile's identity and the times; the records command reads it.
void CliRecordsTest::sqliteWithNothingSetUp() {
    const QString profile = Write("bench.ini", kProfile);
    const QString db = files_.filePath("bench.db");
    SimProcess sim;
    QVERIFY(sim.Start(Sim("s")));
    // The operator comes from an option and the station from the environment, so one run covers
    // both ways of giving them.
    const CtlResult r = RunCtl({"apply", "-p", sim.Name(), "--record", db, "--unit-serial",
                                "SN-0042", "--operator", "li", profile},
                               {"RADIOCTL_STATION=bench-3"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.out.endsWith(sim.Name() + " 9600 8N1 pass\n"), qPrintable(r.out));

    const CtlResult history = RunCtl({"records", "--record", db, "--unit", "SN-0042", "--json"});
    QCOMPARE(history.status, 0);
    // The whole output is parsed as a single document. A second row would make it invalid JSON and
    // leave every value empty, so the comparisons below also show that exactly one row was
    // printed.
    const QJsonObject row = QJsonDocument::fromJson(history.out.toUtf8()).object();
    QCOMPARE(row.value("unit").toString(), QString("SN-0042"));
    QCOMPARE(row.value("operator").toString(), QString("li"));
    QCOMPARE(row.value("station").toString(), QString("bench-3"));
    QCOMPARE(row.value("tool-version").toString(), QString(RADIOSETUP_VERSION));
    QCOMPARE(row.value("profile").toString(), profile);
    QCOMPARE(row.value("profile-sha256").toString(), kProfileSha256);
    QCOMPARE(row.value("port").toString(), sim.Name());
    QCOMPARE(row.value("result").toString(), QString("pass"));
    QCOMPARE(row.value("channel").toString(), QString("7"));
    const QDateTime start = QDateTime::fromString(row.value("time").toString(), Qt::ISODate);
    const QDateTime end = QDateTime::fromString(row.value("end").toString(), Qt::ISODateWithMs);
    QVERIFY(start.isValid() && end.isValid());
    QVERIFY(start <= end);
    // A missing or non-numeric cell reads as 0 and fails the lower bound. The upper bound holds
    // because setting up the radio is only part of the run that r.ms times.
    const qint64 duration = row.value("duration-ms").toInteger();
    QVERIFY2(duration > 0 && duration <= r.ms, qPrintable(QString::number(duration)));
    QCOMPARE(row.value("id").toString().size(), 36);

    const CtlResult yield = RunCtl({"records", "--record", db, "--yield"});
    QCOMPARE(yield.status, 0);
    // One radio that passed at its first try gives 1 of 1, so 100.0%. The date is the first ten
    // characters of the row's own time, with its own UTC offset, so the test also holds near
    // midnight. Both values go into one arg call, so a percent sign in the path is not taken for a
    // placeholder.
    QCOMPARE(yield.out, QString("%1 %2 station=bench-3 radios=1 passed=1 units=1 first-pass=1 "
                                "yield=100.0%\n")
                            .arg(start.toString(Qt::ISODate).left(10), profile));
    // A unit without rows is an empty answer with status 0, unlike a record that does not exist,
    // which queryMakesNoFile expects to end with status 2.
    const CtlResult none = RunCtl({"records", "--record", db, "--unit", "SN-0043"});
    QCOMPARE(none.status, 0);
    QCOMPARE(none.out, QString());
}

// With --ask, the line a barcode scanner types is the unit's serial.
void CliRecordsTest::scannedLineIsTheUnit() {
    const QString profile = Write("ask.ini", kProfile);
    const QString record = files_.filePath("ask.jsonl");
    SimProcess sim;
    QVERIFY(sim.Start(Sim("a")));
    // Started with QProcess directly because the test has to type into its standard input.
    QProcess ctl;
    ctl.start(RADIOCTL_PATH, {"apply", "-p", sim.Name(), "--ask", "--record", record, profile});
    QVERIFY(ctl.waitForStarted(5000));
    // The spaces around the serial must not reach the record: " SN-7781 " is stored as "SN-7781".
    ctl.write(" SN-7781 \n");
    // Ends the input, so a further read for another unit meets the end of the file instead of
    // waiting until the time limit below.
    ctl.closeWriteChannel();
    QVERIFY(ctl.waitForFinished(60000));
    QCOMPARE(ctl.exitCode(), 0);
    const QList<QJsonObject> rows = JsonRows(record);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value("unit").toString(), QString("SN-7781"));
}

void CliRecordsTest::serverDownRecordedLater_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("line");  // how the result line ends
    QTest::newRow("result line") << QStringList{} << " 9600 8N1 pass (recorded later)\n";
    // The keys are printed in alphabetical order, which puts "recorded" directly before "result",
    // so one piece of text can check both.
    QTest::newRow("--json") << QStringList{"--json"}
                            << "\"recorded\":\"later\",\"result\":\"pass\",";
}

// A server that does not answer does not stop the line: the radio is set up, its line says it
// is recorded later, the message says where the row waits, and the row is in the spool.
void CliRecordsTest::serverDownRecordedLater() {
    QFETCH(QStringList, options);
    QFETCH(QString, line);
    // The number of options, 0 or 1, gives each row its own state folder, down-0 or down-1. With a
    // shared folder the second run would find the first run's row in the spool and the count of 1
    // would fail.
    const QString state = files_.filePath(QString("down-%1").arg(options.size()));
    // A PostgreSQL address may name a socket folder as its host, but its slashes must be
    // percent-encoded or they would end the host part: /tmp/x/no-server becomes
    // %2Ftmp%2Fx%2Fno-server. Nothing creates that folder, so the connection fails without any
    // network.
    const QString socket =
        QString::fromLatin1(files_.filePath("no-server").toUtf8().toPercentEncoding());
    const QString address = "postgresql://radio@" + socket + "/line";
    SimProcess sim;
    QVERIFY(sim.Start(Sim("d")));
    const CtlResult r = RunCtl(
        QStringList{"apply", "-p", sim.Name(), "--record", address, "--unit-serial", "SN-9"} +
            options + QStringList{Write("down.ini", kProfile)},
        {"XDG_STATE_HOME=" + state});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(line), qPrintable(r.out));
    const QString spool = state + "/radioctl/spool.jsonl";
    // Only the start and the end of the message are compared, since the reason in the parentheses
    // comes from the failed connection and is not fixed.
    QVERIFY2(r.err.startsWith("radioctl: the record's server " + address + " does not answer ("),
             qPrintable(r.err));
    QVERIFY2(r.err.endsWith("): rows are kept in " + spool + " and sent when it answers\n"),
             qPrintable(r.err));
    // Shows that the radio really received something, so the pass was not reported without setting
    // it up.
    QVERIFY(!sim.Heard().isEmpty());
    const QList<QJsonObject> rows = JsonRows(spool);
    QCOMPARE(rows.size(), 1);
    // A spool line wraps the row together with the address it is meant for, so the row's cells sit
    // one level deeper than in a JSON Lines record.
    QCOMPARE(rows[0].value("store").toString(), address);
    QCOMPARE(rows[0].value("row").toObject().value("unit").toString(), QString("SN-9"));
}

void CliRecordsTest::queryMakesNoFile_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("CSV") << "typo.csv";
    QTest::newRow("SQLite") << "typo.db";
}

// Reading a record that is not there (a typo) says so and makes no empty record.
void CliRecordsTest::queryMakesNoFile() {
    QFETCH(QString, name);
    const QString path = files_.filePath(name);
    const CtlResult r = RunCtl({"records", "--record", path, "--yield"});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.startsWith("radioctl: no record at " + path + "\n"), qPrintable(r.err));
    // SQLite creates a missing database when it is opened in its default mode, so a query that
    // simply opened the path would leave an empty file behind.
    QVERIFY(!QFile::exists(path));
}

void CliRecordsTest::unitSerialNamesOneRadio_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("--repeat") << QStringList{"--repeat"};
    // No simulator runs under this second name. The expected message is about the serial and not
    // about a missing port, so the refusal has to come before the ports are opened.
    QTest::newRow("two ports") << QStringList{"-p", "ttySIMother"};
}

// One label names one radio: with --repeat or several ports it is refused before the radio.
void CliRecordsTest::unitSerialNamesOneRadio() {
    QFETCH(QStringList, options);
    SimProcess sim;
    QVERIFY(sim.Start(Sim("u")));
    const CtlResult r = RunCtl(QStringList{"apply", "-p", sim.Name(), "--unit-serial", "SN-1"} +
                               options + QStringList{Write("one.ini", kProfile)});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.startsWith("radioctl: --unit-serial names one radio: not with --repeat or "
                              "several ports\n"),
             qPrintable(r.err));
    // An empty list means the simulator heard nothing, so the refusal came before any request was
    // sent.
    QCOMPARE(sim.Heard(), QStringList());
}

void CliRecordsTest::resultProgram_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("hook");   // the row's hook cell
    QTest::addColumn<QString>("shown");  // on the standard error; empty: nothing
    QTest::addColumn<int>("atLeastMs");
    // The script saves its environment beside itself, in a file named after the program with
    // ".env" added, where resultProgram reads it back.
    QTest::newRow("reads the result") << QByteArray("#!/bin/sh\nenv > \"$0.env\"\n") << ""
                                      << "" << 0;
    QTest::newRow("fails") << QByteArray("#!/bin/sh\nexit 3\n") << "exited with status 3"
                           << "the --on-result program %1 exited with status 3" << 0;
    // With exec, sleep takes the place of the shell, so stopping the program stops sleep itself
    // and leaves no child running. Its 120 s are far beyond the 10 s limit, so it cannot end by
    // itself first.
    QTest::newRow("hangs") << QByteArray("#!/bin/sh\nexec sleep 120\n")
                           << "did not finish within 10 s and was stopped"
                           << "the --on-result program %1 did not finish within 10 s and was "
                              "stopped"
                           << 10000;
}

// The program runs after the radio without a shell or arguments, the result in its
// environment (not RADIOCTL_PORT); its failure or time-out is shown and recorded and the
// radio's result stays a pass.
void CliRecordsTest::resultProgram() {
    QFETCH(QByteArray, script);
    QFETCH(QString, hook);
    QFETCH(QString, shown);
    QFETCH(int, atLeastMs);
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    const QString program = Write("hook-" + tag, script, true);
    const QString record = files_.filePath("hook-" + tag + ".jsonl");
    SimProcess sim;
    QVERIFY(sim.Start(Sim("h")));
    const CtlResult r =
        RunCtl({"apply", "-p", sim.Name(), "--record", record, "--on-result", program,
                "--unit-serial", "SN-5", "--station", "bench-h", Write("hook.ini", kProfile)},
               {"RADIOCTL_PORT=ttyNOTME"}, 90000);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.endsWith(" 9600 8N1 pass\n"), qPrintable(r.out));
    // Allows 40 s above the lower limit: the hanging program must take at least 10 s and less than
    // 50 s, well short of its 120 s sleep, which shows that it was stopped and not waited for.
    QVERIFY2(r.ms >= atLeastMs && r.ms < atLeastMs + 40000, qPrintable(QString::number(r.ms)));
    if (shown.isEmpty())
        QCOMPARE(r.err, QString());
    else
        QCOMPARE(r.err, "radioctl: " + shown.arg(program) + "\n");
    const QList<QJsonObject> rows = JsonRows(record);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value("hook").toString(), hook);
    // The rows with a hook message use scripts that write no environment file, so the checks below
    // apply only to the first row.
    if (!hook.isEmpty()) return;
    QFile env(program + ".env");
    QVERIFY(env.open(QIODevice::ReadOnly));
    QStringList result =
        QString::fromUtf8(env.readAll()).split('\n').filter(QRegularExpression("^RADIOCTL_"));
    // Whole lines are compared, so "RADIOCTL_RESULT_REASON=" requires the variable to be present
    // and empty after a pass, not left out.
    for (const char* expected : {"RADIOCTL_RESULT=pass", "RADIOCTL_RESULT_UNIT=SN-5",
                                 "RADIOCTL_RESULT_REASON=", "RADIOCTL_RESULT_STATION=bench-h",
                                 "RADIOCTL_RESULT_CHANNEL=7"})
        QVERIFY2(result.contains(expected), qPrintable(result.join('\n')));
    QVERIFY2(result.contains("RADIOCTL_RESULT_PORT=" + sim.Name()), qPrintable(result.join('\n')));
    // RADIOCTL_RESULT_PORT does not contain the text RADIOCTL_PORT, so this finds only the
    // ttyNOTME setting given to radioctl, which must not be passed on.
    QVERIFY2(result.filter("RADIOCTL_PORT").isEmpty(), qPrintable(result.join('\n')));
}

void CliRecordsTest::previousVersionExported_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("previous");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("exported");
    const QByteArray header =
        "unit,operator,station,tool-version,profile,profile-sha256,adapter-serial,slot,"
        "duration-ms,end,hook,id,time,port,line,channel,power,air-rate,mode,frame-head,serial,"
        "table,asks-repeated,result,reason-code,reason";
    const QByteArray row =
        "SN-1,li,bench-a,4.0.0,p.ini,,,,900,2026-03-01T09:00:01+08:00,,old-1,"
        "2026-03-01T09:00:00+08:00,ttyUSB0,9600 8N1,7,,,,,,,0,fail,no-answer,silent";
    // The export adds retry-of as the last column: the header gains its name, and the old row
    // gains one comma for an empty cell.
    QTest::newRow("CSV") << "previous.csv"
                         << "\xEF\xBB\xBF" + header + "\r\n" + row + "\r\n"
                         << QStringList{"--export"}
                         << "\xEF\xBB\xBF" + header + ",retry-of\r\n" + row + ",\r\n";
    // The JSON row is cut in two because its keys are sorted: retry-of belongs between result and
    // serial, so the exported line is the first part, the new key, then the second part.
    const QByteArray before =
        R"({"adapter-serial":"","air-rate":"","asks-repeated":0,"channel":"7","duration-ms":900,)"
        R"("end":"2026-03-01T09:00:01+08:00","frame-head":"","hook":"","id":"old-1",)"
        R"("line":"9600 8N1","mode":"","operator":"li","port":"ttyUSB0","power":"",)"
        R"("profile":"p.ini","profile-sha256":"","reason":"silent","reason-code":"no-answer",)"
        R"("result":"fail",)";
    const QByteArray after =
        R"("serial":"","slot":"","station":"bench-a","table":"",)"
        R"("time":"2026-03-01T09:00:00+08:00","tool-version":"4.0.0","unit":"SN-1"})";
    QTest::newRow("JSON Lines") << "previous.jsonl" << before + after + "\n"
                                << QStringList{"--export", "--json"}
                                << before + R"("retry-of":"",)" + after + "\n";
}

// A record of the previous version, which takes no new row, is carried into a new file of its
// kind by records --export as its refusal says; the new file then takes rows.
void CliRecordsTest::previousVersionExported() {
    QFETCH(QString, name);
    QFETCH(QByteArray, previous);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, exported);
    const QString old = Write(name, previous);
    const CtlResult out = RunCtl(QStringList{"records", "--record", old} + options);
    QCOMPARE(out.status, 0);
    QCOMPARE(out.out, QString::fromUtf8(exported));  // the mark is read as no character
    // Writes the expected bytes and not out.out, whose decoding has dropped the byte order mark;
    // the comparison above has shown the rest to be equal.
    const QString fresh = Write("carried-" + name, exported);
    SimProcess sim;
    QVERIFY(sim.Start(Sim("x")));
    const CtlResult applied =
        RunCtl({"apply", "-p", sim.Name(), "--record", fresh, Write("x.ini", kProfile)});
    QVERIFY2(applied.status == 0, qPrintable(applied.err));
    const CtlResult history = RunCtl({"records", "--record", fresh, "--yield"});
    QCOMPARE(history.status, 0);
    // The carried row is a failure, so its group has 0 of 1 passed and a yield of 0.0%. Only the
    // start is compared because the row just applied adds a line with its own date and profile.
    QVERIFY2(history.out.startsWith("2026-03-01 p.ini station=bench-a radios=1 passed=0 units=1 "
                                    "first-pass=0 yield=0.0%\n"),
             qPrintable(history.out));
}

void CliRecordsTest::stopsOnSignal_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("rows");     // in the record
    QTest::addColumn<bool>("locked");  // the test holds the database's lock meanwhile
    QTest::newRow("Ctrl+C while its rows are read") << int(SIGINT) << 150000 << false;
    QTest::newRow("SIGTERM while another process holds the database") << int(SIGTERM) << 1 << true;
}

// A query stops on Ctrl+C or SIGTERM with status 130 and prints nothing of its answer, whether
// it is reading rows or waiting for a database another process holds.
void CliRecordsTest::stopsOnSignal() {
    QFETCH(int, signal);
    QFETCH(int, rows);
    QFETCH(bool, locked);
    // The signal number keeps the databases of the two rows apart, so each starts with a new file.
    const QString db = files_.filePath(QString("signal-%1.db").arg(signal));
    {
        // The program's own store code creates the table, so the test need not repeat its columns.
        // The block ends the store's life before the test's own connection writes or takes a lock.
        OpenedStore opened = OpenStore(db, files_.filePath("spool.jsonl"));
        QVERIFY2(opened.store, qPrintable(opened.error));
        RecordRow seed;
        seed.id = "seed";
        seed.start = seed.end = "2026-03-01T09:00:00+08:00";
        seed.unit = "SN-1";
        seed.result = "pass";
        QCOMPARE(opened.store->Store(seed).kind, StoreOutcome::Kind::Stored);
    }
    SqliteFile file(db);
    if (rows > 1) {
        QSqlQuery columns(QSqlDatabase::database("test-" + db));
        QVERIFY(columns.exec("SELECT name FROM pragma_table_info('radioctl_records')"));
        QStringList select;
        while (columns.next()) {
            const QString column = columns.value(0).toString();
            // Copies every column as it stands except row_id, which gets a number appended so that
            // no two rows share one. The names come in table order, which the INSERT below relies
            // on because it lists no columns.
            select << (column == "row_id" ? "row_id || '-' || n" : column);
        }
        // The recursive part counts from 1 to rows - 1 and is joined with the single seed row: for
        // 150000 it adds 149999 copies, which with the seed make 150000.
        QCOMPARE(file.Run(QString("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                                  "WHERE n < %1) INSERT INTO radioctl_records SELECT %2 FROM "
                                  "radioctl_records, c")
                              .arg(rows - 1)
                              .arg(select.join(", "))),
                 QString());
    }
    // The exclusive transaction stays open until file is destroyed at the end of the test, so the
    // query cannot get past it. In the other case the connection is closed, so that only reading
    // the rows keeps the query busy.
    if (locked)
        QCOMPARE(file.Run("BEGIN EXCLUSIVE"), QString());
    else
        file.Close();

    QProcess ctl;
    ctl.start(RADIOCTL_PATH, {"records", "--record", db, "--yield"});
    QVERIFY(ctl.waitForStarted(5000));
    // A signal sent right after the start could arrive before the program is ready to handle it
    // and simply kill it. The open database shows that the query has begun.
    QTRY_VERIFY_WITH_TIMEOUT(HasOpen(ctl.processId(), db), 30000);
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    QCOMPARE(::kill(pid_t(ctl.processId()), signal), 0);
    QVERIFY(ctl.waitForFinished(30000));
    // Tells a program that ended by itself with a status from one killed by the signal, which
    // QProcess reports as CrashExit.
    QCOMPARE(ctl.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ctl.exitCode(), 130);
    QVERIFY2(sinceSignal.elapsed() < 10000, qPrintable(QString::number(sinceSignal.elapsed())));
    QCOMPARE(ctl.readAllStandardOutput(), QByteArray());
    QCOMPARE(ctl.readAllStandardError(), QByteArray("radioctl: interrupted\n"));
}

// A QCoreApplication is enough for processes and SQL, so the tests need no display. The include
// after it is required because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(CliRecordsTest)
#include "cli_records.moc"
