// A station: radioctl apply --repeat on an adapter that stays plugged in, the radios swapped
// behind it (the simulator's swap: silent for a while on the same open line, then another
// radio), with --ask fed by the standard input, and the totals and status at the end.
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "tests/cli_fixture.h"

namespace {
// The profile's channel 7 set, as the radio hears it.
const QString kSetChannel7 = "55 AA 06 07 07 00 00 00 00 14";
}  // namespace

class CliStationTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void swapsOnAnOpenLine_data();
    void swapsOnAnOpenLine();
    void askBeforeEachRadio();
    void failedRadioCountedInTotals();

  private:
    QString Sim(const QString& tag) const {
        return QStringLiteral("ttySIMf%1%2").arg(tag).arg(QCoreApplication::applicationPid());
    }
    QString Profile();
    QStringList Rows(const QString& record);
    QTemporaryDir runtime_;
    QTemporaryDir files_;
};

void CliStationTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

QString CliStationTest::Profile() {
    const QString path = files_.filePath("station.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(QStringEncoder("GBK").encode("[参数]\r\nchannel=7\r\npower=2\r\nair-rate=4800\r\n"));
    return path;
}

// The record's rows after its header.
QStringList CliStationTest::Rows(const QString& record) {
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts).mid(1);
}

void CliStationTest::swapsOnAnOpenLine_data() {
    QTest::addColumn<int>("silentMs");
    QTest::newRow("300 ms") << 300;
    QTest::newRow("600 ms") << 600;
    QTest::newRow("1 s") << 1000;
}

// Three radios, each swapped for the next within the given silence: every radio applied once,
// a row each, "radio removed" at each swap, the totals at Ctrl+C and status 0.
void CliStationTest::swapsOnAnOpenLine() {
    QFETCH(int, silentMs);
    const QString record = files_.filePath(QString("swap%1.csv").arg(silentMs));
    SimProcess sim;
    QVERIFY(sim.Start(Sim(QString::number(silentMs))));
    QProcess ctl;
    ctl.start(RADIOCTL_PATH,
              {"apply", "-p", sim.Name(), "--repeat", "--record", record, Profile()});
    QVERIFY(ctl.waitForStarted());
    QString err;
    auto collect = [&] { err += QString::fromUtf8(ctl.readAllStandardError()); };
    for (int radio = 1; radio <= 3; ++radio) {
        if (radio > 1) sim.Control(QString("swap %1 channel=%2 power=1").arg(silentMs).arg(radio));
        QVERIFY2(QTest::qWaitFor([&] { return Rows(record).size() == radio; }, 30000),
                 qPrintable(QString("radio %1 not applied; the radio's swaps: ").arg(radio) +
                            sim.Log().filter("swap").join('\n')));
        collect();
    }
    // The third radio stays: it is watched, not applied again.
    QTest::qWait(1500);
    QCOMPARE(Rows(record).size(), 3);
    QCOMPARE(::kill(pid_t(ctl.processId()), SIGINT), 0);
    QVERIFY(ctl.waitForFinished(10000));
    collect();
    QCOMPARE(ctl.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ctl.exitCode(), 0);

    QCOMPARE(sim.Heard().filter(kSetChannel7).size(), 3);
    for (const QString& row : Rows(record))
        QVERIFY2(row.contains(",9600 8N1,7,2 (5DB),4800,,,,,0,pass,,"), qPrintable(row));
    QVERIFY2(err.count("waiting for the next radio on " + sim.Name()) == 3, qPrintable(err));
    QCOMPARE(err.count("radio removed from " + sim.Name()), 2);
    QVERIFY2(err.endsWith("3 radios: 3 passed, 0 failed\n"), qPrintable(err));
    const QStringList out =
        QString::fromUtf8(ctl.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out.size(), 3);
}

// --ask: each radio waits for a line on the standard input. A line while the radio just set up
// is still there applies nothing; the end of the input ends the session with its totals.
void CliStationTest::askBeforeEachRadio() {
    SimProcess sim;
    QVERIFY(sim.Start(Sim("a")));
    QProcess ctl;
    ctl.start(RADIOCTL_PATH, {"apply", "-p", sim.Name(), "--repeat", "--ask", Profile()});
    QVERIFY(ctl.waitForStarted());
    QString err, out;
    auto collect = [&] {
        err += QString::fromUtf8(ctl.readAllStandardError());
        out += QString::fromUtf8(ctl.readAllStandardOutput());
    };
    const QString prompt = "put the next radio on " + sim.Name() + ", then press Enter";
    auto prompts = [&] {
        collect();
        return err.count(prompt);
    };
    QVERIFY(QTest::qWaitFor([&] { return prompts() == 1; }, 10000));
    QTest::qWait(300);
    QVERIFY(sim.Heard().isEmpty());  // nothing is sent before the operator says so
    ctl.write("\n");
    QVERIFY2(QTest::qWaitFor([&] { return prompts() == 2; }, 30000), qPrintable(err));
    QVERIFY2(out.endsWith(sim.Name() + " 9600 8N1 pass\n"), qPrintable(out));

    ctl.write("LABEL-0001\r\n");  // a barcode scanner's line; the radio was not swapped
    QVERIFY2(QTest::qWaitFor([&] { return prompts() == 3; }, 30000), qPrintable(err));
    QVERIFY2(err.contains("the radio on " + sim.Name() + " is the one just set up"),
             qPrintable(err));
    QCOMPARE(sim.Heard().filter(kSetChannel7).size(), 1);

    sim.Control("swap 300 channel=3");
    ctl.write("\n");
    QVERIFY2(QTest::qWaitFor([&] { return prompts() == 4; }, 30000), qPrintable(err));
    QCOMPARE(sim.Heard().filter(kSetChannel7).size(), 2);
    ctl.closeWriteChannel();
    QVERIFY(ctl.waitForFinished(10000));
    collect();
    QCOMPARE(ctl.exitCode(), 0);
    QCOMPARE(out.split('\n', Qt::SkipEmptyParts).size(), 2);
    QVERIFY2(err.endsWith("2 radios: 2 passed, 0 failed\n"), qPrintable(err));
}

// A radio whose adapter goes away in the middle of its apply fails; the next one passes. The
// totals say so and the status is 1.
void CliStationTest::failedRadioCountedInTotals() {
    const QString name = Sim("t");
    const QString record = files_.filePath("failed.csv");
    auto sim = std::make_unique<SimProcess>();
    QVERIFY(sim->Start(name, {"--latency", "200"}));
    QProcess ctl;
    ctl.start(RADIOCTL_PATH, {"apply", "-p", name, "--repeat", "--record", record, Profile()});
    QVERIFY(ctl.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return !sim->Heard().filter(kSetChannel7).isEmpty(); }, 10000));
    sim.reset();  // unplugged while the set's answer is due
    QVERIFY(QTest::qWaitFor([&] { return Rows(record).size() == 1; }, 10000));
    sim = std::make_unique<SimProcess>();
    QVERIFY(sim->Start(name));
    QVERIFY(QTest::qWaitFor([&] { return Rows(record).size() == 2; }, 30000));
    QCOMPARE(::kill(pid_t(ctl.processId()), SIGINT), 0);
    QVERIFY(ctl.waitForFinished(10000));
    QCOMPARE(ctl.exitCode(), 1);
    const QStringList rows = Rows(record);
    QVERIFY2(rows[0].contains(",fail,port-lost,port " + name + " went away"), qPrintable(rows[0]));
    QVERIFY2(rows[1].endsWith(",pass,,"), qPrintable(rows[1]));
    const QString err = QString::fromUtf8(ctl.readAllStandardError());
    QVERIFY2(err.endsWith("2 radios: 1 passed, 1 failed\n"), qPrintable(err));
}

QTEST_GUILESS_MAIN(CliStationTest)
#include "cli_station.moc"
