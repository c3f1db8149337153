// A station: radioctl apply --repeat on an adapter that stays plugged in, the radios swapped
// behind it (the simulator's swap: silent for a while on the same open line, then another
// radio), with --ask fed by the standard input, and the totals and status at the end.
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <csignal>
#include <memory>

#include "platform/qzcommdevice.h"
#include "tests/cli_fixture.h"
#include "tests/ptypair.h"

namespace {
// The profile's channel 7 set, as the radio hears it.
const QString kSetChannel7 = "55 AA 06 07 07 00 00 00 00 14";
// The detect command, the removal watch's poll.
const QString kDetect = "55 AA 04 27 00 00 00 2B";

// A CSV row's id (the twelfth column, before any quoted one) and its retry-of (the last).
QString RowId(const QString& row) {
    return row.section(',', 11, 11);
}
QString RetryOf(const QString& row) {
    return row.section(',', -1);
}

}  // namespace

class CliStationTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void swapsOnAnOpenLine_data();
    void swapsOnAnOpenLine();
    void askBeforeEachRadio();
    void failedRadioSetUpOnce();
    void failedRadioCountedInTotals();
    void fourRadiosInOneRun_data();
    void fourRadiosInOneRun();
    void radioKilledHalfWay();
    void refusedBeforeAnyRadio_data();
    void refusedBeforeAnyRadio();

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
    // The third radio stays: it is watched, not applied again, at most 5 polls a second.
    const int polledBefore = sim.Heard().filter(kDetect).size();
    QElapsedTimer watched;
    watched.start();
    QTest::qWait(3000);
    const int polls = sim.Heard().filter(kDetect).size() - polledBefore;
    QVERIFY2(polls >= 3 && polls <= 6 * (watched.elapsed() / 1000.0),
             qPrintable(QString("%1 polls in %2 ms").arg(polls).arg(watched.elapsed())));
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

// --ask: each radio waits for a line on the standard input, asked for once the radio before it
// is gone; a failed radio stays until it is taken off, or the line "retry" sets it up again.
// The end of the input ends the session with its totals.
void CliStationTest::askBeforeEachRadio() {
    SimProcess sim;
    QVERIFY(sim.Start(Sim("a")));
    const QString record = files_.filePath("ask.csv");
    QProcess ctl;
    ctl.start(RADIOCTL_PATH,
              {"apply", "-p", sim.Name(), "--repeat", "--ask", "--record", record, Profile()});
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
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     collect();
                     return out.endsWith(sim.Name() + " 9600 8N1 pass\n");
                 },
                 30000),
             qPrintable(out));
    QTest::qWait(1500);  // still on the jig: watched, no next prompt
    QCOMPARE(prompts(), 1);

    sim.Control("swap 1000 channel=3 ignore=07");  // the next radio ignores the channel set
    QVERIFY2(QTest::qWaitFor([&] { return prompts() == 2; }, 30000), qPrintable(err));
    QVERIFY2(err.contains("radio removed from " + sim.Name()), qPrintable(err));
    ctl.write("LABEL-0002\r\n");  // a barcode scanner's line
    const QString hint = "take the failed radio off " + sim.Name() +
                         ", or type retry and press Enter to set it up again";
    QVERIFY2(QTest::qWaitFor([&] { return prompts() == 2 && err.contains(hint); }, 30000),
             qPrintable(err));
    QTest::qWait(1500);
    QCOMPARE(prompts(), 2);
    QCOMPARE(Rows(record).size(), 2);
    ctl.write("retry\n");  // the same radio again: the same unit
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     collect();
                     return Rows(record).size() == 3 && err.count(hint) == 2;
                 },
                 30000),
             qPrintable(err));
    QCOMPARE(prompts(), 2);

    sim.Control("swap 1000 channel=4");  // taken off; the next one answers every command
    QVERIFY2(QTest::qWaitFor([&] { return prompts() == 3; }, 30000), qPrintable(err));
    ctl.write("\n");
    QVERIFY2(QTest::qWaitFor([&] { return Rows(record).size() == 4; }, 30000), qPrintable(err));
    // Each try of the radio that ignores it: the set and its second ask.
    QCOMPARE(sim.Heard().filter(kSetChannel7).size(), 1 + 2 + 2 + 1);
    ctl.closeWriteChannel();  // read at the next prompt, once this radio is taken off
    QTest::qWait(500);
    QCOMPARE(ctl.state(), QProcess::Running);
    sim.Control("swap 1000");
    QVERIFY2(QTest::qWaitFor([&] { return prompts() == 4; }, 30000), qPrintable(err));
    // Ended already, when its totals came with the prompt.
    QVERIFY2(ctl.state() == QProcess::NotRunning || ctl.waitForFinished(10000), qPrintable(err));
    collect();
    QCOMPARE(ctl.exitCode(), 1);
    const QStringList rows = Rows(record);
    QVERIFY2(rows[0].startsWith(",") && rows[0].endsWith(",pass,,,"), qPrintable(rows[0]));
    for (int i : {1, 2})
        QVERIFY2(rows[i].startsWith("LABEL-0002,") && rows[i].contains(",fail,no-answer,"),
                 qPrintable(rows[i]));
    QVERIFY2(rows[1].endsWith(','), qPrintable(rows[1]));  // a first try
    QCOMPARE(RetryOf(rows[2]), RowId(rows[1]));           // the retry names it
    QVERIFY2(rows[3].startsWith(",") && rows[3].endsWith(",pass,,,"), qPrintable(rows[3]));
    QCOMPARE(out.split('\n', Qt::SkipEmptyParts).size(), 4);
    QVERIFY2(err.endsWith("4 radios: 2 passed, 2 failed\n"), qPrintable(err));
}

// A radio that answers the detect command but ignores the channel set, left on the jig for
// several seconds, is set up once: one row, its failure, no "radio removed"; taken off and
// replaced, the next radio passes.
void CliStationTest::failedRadioSetUpOnce() {
    const QString record = files_.filePath("once.csv");
    SimProcess sim;
    QVERIFY(sim.Start(Sim("o"), {"--ignore", "07"}));
    QProcess ctl;
    ctl.start(RADIOCTL_PATH,
              {"apply", "-p", sim.Name(), "--repeat", "--record", record, Profile()});
    QVERIFY(ctl.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return Rows(record).size() == 1; }, 30000));
    QTest::qWait(5000);
    QCOMPARE(Rows(record).size(), 1);
    QCOMPARE(sim.Heard().filter(kSetChannel7).size(), 2);  // the set, and its second ask
    sim.Control("swap 1000 channel=3");
    QVERIFY(QTest::qWaitFor([&] { return Rows(record).size() == 2; }, 30000));
    QCOMPARE(::kill(pid_t(ctl.processId()), SIGINT), 0);
    QVERIFY(ctl.waitForFinished(10000));
    QCOMPARE(ctl.exitCode(), 1);
    const QStringList rows = Rows(record);
    QVERIFY2(rows[0].contains(",fail,no-answer,"), qPrintable(rows[0]));
    QVERIFY2(rows[1].endsWith(",pass,,,"), qPrintable(rows[1]));  // a new unit, not a retry
    const QString err = QString::fromUtf8(ctl.readAllStandardError());
    QCOMPARE(err.count("radio removed from " + sim.Name()), 1);
    QVERIFY2(err.endsWith("2 radios: 1 passed, 1 failed\n"), qPrintable(err));
}

// A radio whose adapter goes away in the middle of its apply fails, and stays failed until
// its port is back; a radio that answers at once then is taken for it. Once the port goes
// again, the next radio passes. The totals say so and the status is 1.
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
    QVERIFY(sim->Start(name));  // plugged in again: the radio that failed
    QVERIFY(QTest::qWaitFor([&] { return !sim->Heard().filter(kDetect).isEmpty(); }, 10000));
    QTest::qWait(1500);
    QCOMPARE(Rows(record).size(), 1);
    QVERIFY(sim->Heard().filter(kSetChannel7).isEmpty());
    sim.reset();
    sim = std::make_unique<SimProcess>();
    QVERIFY(sim->Start(name, {"--channel", "3"}));
    QVERIFY(QTest::qWaitFor([&] { return Rows(record).size() == 2; }, 30000));
    QCOMPARE(::kill(pid_t(ctl.processId()), SIGINT), 0);
    QVERIFY(ctl.waitForFinished(10000));
    QCOMPARE(ctl.exitCode(), 1);
    const QStringList rows = Rows(record);
    QVERIFY2(rows[0].contains(",fail,port-lost,port " + name + " went away"), qPrintable(rows[0]));
    QVERIFY2(rows[1].endsWith(",pass,,,"), qPrintable(rows[1]));
    const QString err = QString::fromUtf8(ctl.readAllStandardError());
    QVERIFY2(err.endsWith("2 radios: 1 passed, 1 failed\n"), qPrintable(err));
}

// The radios of a station: four simulated radios, each at its own line and values.
struct Bench {
    std::array<std::unique_ptr<SimProcess>, 4> sims;
    QStringList Ports() const {
        QStringList ports;
        for (const auto& sim : sims) ports << sim->Name();
        return ports;
    }
};

void CliStationTest::fourRadiosInOneRun_data() {
    QTest::addColumn<bool>("onTerminal");
    QTest::newRow("-p each, output to a pipe") << false;
    QTest::newRow("--ports of a folder of links, output to a terminal") << true;
}

// Four radios at four lines, found by the scan, set up at once in one run: one row each under
// one header, and one result line each. On a terminal the slots' lines stay in place below the
// result lines (drawn again four lines up) and end as the slots do; totals per slot and of all.
// A folder's links (a hub's slot names; the first slot's device linked twice) serve each
// device once.
void CliStationTest::fourRadiosInOneRun() {
    QFETCH(bool, onTerminal);
    const QString tag = onTerminal ? "t" : "p";
    const QList<QStringList> lines = {{"--baud", "9600", "--parity", "none"},
                                      {"--baud", "9600", "--parity", "odd"},
                                      {"--baud", "9600", "--parity", "even"},
                                      {"--baud", "19200", "--parity", "none"}};
    const QStringList lineTexts = {"9600 8N1", "9600 8O1", "9600 8E1", "19200 8N1"};
    Bench bench;
    for (int i = 0; i < 4; ++i) {
        bench.sims[i] = std::make_unique<SimProcess>();
        QVERIFY(bench.sims[i]->Start(Sim(tag + QString::number(i + 1)), lines[i]));
    }
    const QString record = files_.filePath("four" + tag + ".csv");
    QStringList args = {"apply", "--repeat", "--detect", "--record", record, Profile()};
    QStringList ports = bench.Ports();
    QTemporaryDir hub;
    if (onTerminal) {
        for (int i = 0; i < 4; ++i) {
            ports[i] = hub.filePath(QString("slot%1").arg(i + 1));
            QVERIFY(QFile::link(TQzCommDevice::DevicePath(bench.sims[i]->Name()), ports[i]));
        }
        QVERIFY(QFile::link(TQzCommDevice::DevicePath(bench.sims[0]->Name()),
                            hub.filePath("slot1-v2")));
        args << "--ports" << hub.filePath("slot*");
    } else {
        for (const QString& port : ports) args << "-p" << port;
    }
    PtyPair terminal;
    QProcess ctl;
    if (onTerminal) {
        QVERIFY(terminal.IsOpen());
        ctl.setStandardOutputFile(terminal.SlavePath());
    }
    ctl.start(RADIOCTL_PATH, args);
    QVERIFY(ctl.waitForStarted());
    QByteArray shown;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     if (onTerminal) shown += terminal.ReadAvailable();
                     return Rows(record).size() == 4;
                 },
                 60000),
             qPrintable(Rows(record).join('\n')));
    QTest::qWait(500);  // each radio watched now, not applied again
    QCOMPARE(::kill(pid_t(ctl.processId()), SIGINT), 0);
    QVERIFY(ctl.waitForFinished(10000));
    QCOMPARE(ctl.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ctl.exitCode(), 0);

    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()).count("time,port,line,"), 1);
    QStringList rows = Rows(record);
    QCOMPARE(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QString name = ports[i];
        const QStringList row = rows.filter("," + name + ",");
        QCOMPARE(row.size(), 1);
        QVERIFY2(row[0].contains("," + name + "," + lineTexts[i] + ",7,2 (5DB),4800,,,,,0,pass,,"),
                 qPrintable(row[0]));
        QCOMPARE(bench.sims[i]->Heard().filter(kSetChannel7).size(), 1);
    }
    const QString err = QString::fromUtf8(ctl.readAllStandardError());
    for (const QString& port : ports)
        QVERIFY2(err.contains(port + ": 1 radios: 1 passed, 0 failed\n"), qPrintable(err));
    QVERIFY2(err.endsWith("\n4 radios: 4 passed, 0 failed\n"), qPrintable(err));

    shown += terminal.ReadAvailable();
    const QString out = onTerminal ? QString::fromUtf8(shown).remove('\r')
                                   : QString::fromUtf8(ctl.readAllStandardOutput());
    for (int i = 0; i < 4; ++i)
        QCOMPARE(out.count(QRegularExpression(" " + QRegularExpression::escape(ports[i]) + " " +
                                              lineTexts[i] + " pass\n")),
                 1);
    if (!onTerminal) {
        QCOMPARE(out.count('\n'), 4);
        QVERIFY(!out.contains('\033'));
        return;
    }
    QVERIFY(out.contains("\033[4A"));
    QString board;
    for (const QString& port : ports)
        board += port + "  1 radios: 1 passed, 0 failed  ended\033[K\n";
    QVERIFY2(out.endsWith("\033[?7l" + board + "\033[?7h"), qPrintable(out.right(400)));
}

// Four radios, one unplugged while the answer to its first set is due: the other three pass,
// its row says port-lost, the slot waits for its port again, and the totals say it.
void CliStationTest::radioKilledHalfWay() {
    Bench bench;
    for (int i = 0; i < 4; ++i) {
        bench.sims[i] = std::make_unique<SimProcess>();
        const QStringList slow = {"--latency", "200"};
        QVERIFY(
            bench.sims[i]->Start(Sim("k" + QString::number(i + 1)), i == 2 ? slow : QStringList()));
    }
    const QStringList ports = bench.Ports();
    const QString record = files_.filePath("killed.csv");
    QStringList args = {"apply", "--repeat", "--record", record, Profile()};
    for (const QString& port : ports) args << "-p" << port;
    QProcess ctl;
    ctl.start(RADIOCTL_PATH, args);
    QVERIFY(ctl.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return !bench.sims[2]->Heard().filter(kSetChannel7).isEmpty(); },
                            20000));
    bench.sims[2].reset();
    QVERIFY(QTest::qWaitFor([&] { return Rows(record).size() == 4; }, 30000));
    QCOMPARE(::kill(pid_t(ctl.processId()), SIGINT), 0);
    QVERIFY(ctl.waitForFinished(10000));
    QCOMPARE(ctl.exitCode(), 1);
    const QStringList rows = Rows(record);
    for (int i = 0; i < 4; ++i) {
        const QStringList row = rows.filter("," + ports[i] + ",");
        QCOMPARE(row.size(), 1);
        if (i == 2)
            QVERIFY2(row[0].contains(",fail,port-lost,port " + ports[i] + " went away"),
                     qPrintable(row[0]));
        else
            QVERIFY2(row[0].endsWith(",pass,,,"), qPrintable(row[0]));
    }
    const QString err = QString::fromUtf8(ctl.readAllStandardError());
    QVERIFY2(err.contains(ports[2] + ": 1 radios: 0 passed, 1 failed\n"), qPrintable(err));
    QVERIFY2(err.endsWith("\n4 radios: 3 passed, 1 failed\n"), qPrintable(err));
}

void CliStationTest::refusedBeforeAnyRadio_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QStringList twoPorts = {"-p", "ttySIMnone1", "-p", "ttySIMnone2"};
    QTest::newRow("--ask with two ports, English")
        << "en_US.UTF-8" << QStringList{"apply", "--repeat", "--ask"} + twoPorts
        << "radioctl: --ask serves one port; for several, use the station window of radiosetup "
           "(Tools menu), which has a confirmation field per slot\n";
    QTest::newRow("--ask with two ports, Simplified Chinese")
        << "zh_CN.UTF-8" << QStringList{"check", "--ask"} + twoPorts
        << "radioctl: --ask 只能用于一个端口; 多个端口请使用 radiosetup 的工位窗口 (工具菜单), "
           "每个工位一个确认栏\n";
    QTest::newRow("--ask with two ports, Traditional Chinese")
        << "zh_TW.UTF-8" << QStringList{"apply", "--ask"} + twoPorts
        << "radioctl: --ask 只能用於一個端口; 多個端口請使用 radiosetup 的工位窗口 (工具菜單), "
           "每個工位一個確認欄\n";
    QTest::newRow("a port named twice")
        << "en_US.UTF-8"
        << QStringList{"apply", "--repeat", "-p", "ttySIMnone1", "-p", "ttySIMnone1"}
        << "radioctl: port ttySIMnone1 is given twice\nTry 'radioctl apply --help'.\n";
    QTest::newRow("a pattern that matches no port")
        << "en_US.UTF-8" << QStringList{"apply", "--ports", "/nonexistent/tty*"}
        << "radioctl: no port matches /nonexistent/tty*\n";
    QTest::newRow("a second port where one is served")
        << "en_US.UTF-8" << QStringList{"get"} + twoPorts
        << "radioctl: -p/--port is given more than once\nTry 'radioctl get --help'.\n";
}

// Refused with status 2 before any port is opened.
void CliStationTest::refusedBeforeAnyRadio() {
    QFETCH(QString, lang);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    if (args.first() != "get") args << Profile();
    const CtlResult r = RunCtl(args, {"LANG=" + lang});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.err, message);
    QCOMPARE(r.out, QString());
}

QTEST_GUILESS_MAIN(CliStationTest)
#include "cli_station.moc"
