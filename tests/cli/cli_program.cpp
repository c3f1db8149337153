// radioctl as a person or a script runs it: each command's main path against a simulated radio
// on a pseudo-terminal, with the frames checked in the radio's record, and the exit statuses.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "tests/cli_fixture.h"

namespace {
const QString kReadChannel = "55 AA 03 24 00 00 27";
const QString kReadPower = "55 AA 03 53 00 00 56";
const QString kReadAirRate = "55 AA 03 23 00 00 26";
const QString kDetect = "55 AA 04 27 00 00 00 2B";
}  // namespace

class CliProgramTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void helpAndVersion_data();
    void helpAndVersion();
    void radiosetupCommandLine_data();
    void radiosetupCommandLine();
    void wrongUsage_data();
    void wrongUsage();
    void portCannotBeOpened_data();
    void portCannotBeOpened();
    void portsListsTheSimulatedRadio();
    void getReadsEachValue();
    void paceKeepsTheLineQuiet();
    void setSendsEachFrameAndReadsBack();
    void setSerialFollowsTheRadio();
    void detectFindsTheRadio();
    void detectWithoutRadio();
    void silentRadioEndsWithinTimeout();
    void readTableReadsAllChannels();
    void writeTableVerified();
    void writeTableStoppedHalfWay();
    void interruptedTableWrite_data();
    void interruptedTableWrite();

  private:
    QString Sim(const char* tag) const {
        return QStringLiteral("ttySIMc%1%2").arg(tag).arg(QCoreApplication::applicationPid());
    }
    QTemporaryDir runtime_;
    QTemporaryDir files_;
};

void CliProgramTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());  // inherited by both programs
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

void CliProgramTest::helpAndVersion_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("shows");
    QTest::newRow("tool") << QStringList{"--help"} << "Exit statuses: 0 success";
    QTest::newRow("version") << QStringList{"--version"} << "radioctl 4.";
    QTest::newRow("ports") << QStringList{"ports", "--help"} << "Usage: radioctl ports [options]\n";
    QTest::newRow("detect") << QStringList{"detect", "-h"} << "--parity <parity>";
    QTest::newRow("get") << QStringList{"get", "--help"} << "[channel|power|air-rate|all]";
    QTest::newRow("set") << QStringList{"set", "--help"} << "serial=RATE,PARITY";
    QTest::newRow("read-table") << QStringList{"read-table", "--help"} << "--output <file>";
    QTest::newRow("write-table") << QStringList{"write-table", "--help"} << "--verify";
    QTest::newRow("apply") << QStringList{"apply", "--help"} << "--record <store>";
    QTest::newRow("Simplified") << QStringList{"--help", "zh_CN.UTF-8"} << "退出状态: 0 成功";
    QTest::newRow("Traditional") << QStringList{"set", "--help", "zh_HK.UTF-8"}
                                 << "設置參數並讀回校驗";
    // The scan's summary gives the first pass's step, in each language.
    QTest::newRow("detect's steps") << QStringList{"detect", "--help"}
                                    << "(18 combinations, 150 ms each after the frame has left; "
                                       "when none answered, once more with the full answer wait "
                                       "-t each)";
    QTest::newRow("detect's steps, Simplified")
        << QStringList{"detect", "--help", "zh_CN.UTF-8"}
        << "每种在命令发出后等 150 ms; 都无应答时再试一遍, 每种等完整的应答时间 -t";
    QTest::newRow("detect's steps, Traditional")
        << QStringList{"detect", "--help", "zh_TW.UTF-8"}
        << "每種在命令發出後等 150 ms; 都無應答時再試一遍, 每種等完整的應答時間 -t";
}

void CliProgramTest::helpAndVersion() {
    QFETCH(QStringList, args);
    QFETCH(QString, shows);
    QStringList env;
    if (args.last().contains(".UTF-8")) env << "LANG=" + args.takeLast();  // the system's language
    const CtlResult r = RunCtl(args, env);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(shows), qPrintable(r.out));
    QVERIFY(r.err.isEmpty());
}

void CliProgramTest::radiosetupCommandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shows");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: radiosetup [Qt options]";
    QTest::newRow("version") << QStringList{"-v"} << 0 << "radiosetup 4.";
    QTest::newRow("no display") << QStringList{} << 1
                                << "radiosetup: no display to open the window on";
    // A platform chosen on the command line needs no display: the window opens (and, told
    // so, quits after its first paint).
    QTest::newRow("platform chosen") << QStringList{"-platform", "offscreen"} << 0 << "shown ";
}

// The window program's own command line, and a plain message instead of Qt's abort. No
// display in any row: --help and --version need none.
void CliProgramTest::radiosetupCommandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, shows);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("RADIOSETUP_EXIT_AFTER_SHOW", "1");
    p.setProcessEnvironment(env);
    p.start(RADIOSETUP_PATH, args);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), status);
    const QString output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QVERIFY2(output.contains(shows), qPrintable(output));
}

void CliProgramTest::wrongUsage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("names");
    QTest::newRow("no command") << QStringList{} << "Usage: radioctl <command>";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command: frobnicate";
    QTest::newRow("no port") << QStringList{"get"} << "-p/--port is required";
    QTest::newRow("unknown option") << QStringList{"get", "-p", "x", "--fast"} << "fast";
    QTest::newRow("bit rate") << QStringList{"get", "-p", "x", "-b", "14400"} << "14400";
    QTest::newRow("timeout") << QStringList{"get", "-p", "x", "-t", "soon"} << "-t/--timeout";
    QTest::newRow("pace") << QStringList{"get", "-p", "x", "--pace", "-5"} << "bad --pace: -5";
    QTest::newRow("get item") << QStringList{"get", "-p", "x", "volume"}
                              << "unknown setting: volume";
    QTest::newRow("set value") << QStringList{"set", "-p", "x", "channel=300"}
                               << "bad setting: channel=300";
    QTest::newRow("set hexadecimal")
        << QStringList{"set", "-p", "x", "channel=0x10"}
        << "bad setting: channel=0x10 (channel takes a decimal number 0..255)";
    QTest::newRow("set key") << QStringList{"set", "-p", "x", "colour=red"}
                             << "bad setting: colour=red (a setting is key=value, the key one of "
                                "channel, power, air-rate, mode, frame-head, serial)";
    QTest::newRow("set nothing") << QStringList{"set", "-p", "x"} << "nothing to set";
    QTest::newRow("serial") << QStringList{"set", "-p", "x", "serial=19200"} << "bad setting";
    QTest::newRow("write-table file") << QStringList{"write-table", "-p", "x"} << "one table file";
    QTest::newRow("missing file") << QStringList{"write-table", "-p", "x", "/nonexistent/t.ini"}
                                  << "cannot read file /nonexistent/t.ini";
    QTest::newRow("argument of read-table")
        << QStringList{"read-table", "-p", "x", "t.ini"} << "unexpected argument: t.ini";
    QTest::newRow("apply profile") << QStringList{"apply", "-p", "x"} << "one profile";
}

// Wrong usage ends with status 2 before any port is opened, naming what is wrong.
void CliProgramTest::wrongUsage() {
    QFETCH(QStringList, args);
    QFETCH(QString, names);
    const CtlResult r = RunCtl(args);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(names), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

void CliProgramTest::portCannotBeOpened_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("message");
    QTest::newRow("English") << "en_US.UTF-8"
                             << "radioctl: cannot open port ttyNOPE7: port ttyNOPE7 not found\n";
    QTest::newRow("Simplified") << "zh_CN.UTF-8"
                                << "radioctl: 无法打开端口 ttyNOPE7: 找不到端口 ttyNOPE7\n";
    QTest::newRow("Traditional") << "zh_TW.UTF-8"
                                 << "radioctl: 無法打開端口 ttyNOPE7: 找不到端口 ttyNOPE7\n";
}

// Status 3 with the cause the window names, the whole message in the system's language.
void CliProgramTest::portCannotBeOpened() {
    QFETCH(QString, lang);
    QFETCH(QString, message);
    const CtlResult r = RunCtl({"get", "-p", "ttyNOPE7"}, {"LANG=" + lang});
    QCOMPARE(r.status, 3);
    QVERIFY2(r.err.endsWith(message), qPrintable(r.err));
}

// The port list as the window has it, with what is known of each port.
void CliProgramTest::portsListsTheSimulatedRadio() {
    SimProcess sim;
    QVERIFY(sim.Start(Sim("p")));
    const QString device =
        QFileInfo(runtime_.filePath("radiosetup/ports/" + sim.Name())).symLinkTarget();
    QVERIFY(device.startsWith("/dev/pts/"));
    CtlResult r = RunCtl({"ports"});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.split('\n').contains(sim.Name() + "\tsimulated radio, " + device),
             qPrintable(r.out));
    r = RunCtl({"ports", "--json"});
    QCOMPARE(r.status, 0);
    const QString json =
        QString("{\"description\":\"simulated radio\",\"device\":\"%1\",\"port\":\"%2\"}")
            .arg(device, sim.Name());
    QVERIFY2(r.out.split('\n').contains(json), qPrintable(r.out));
    QVERIFY(sim.Heard().isEmpty() && sim.Unheard().isEmpty());  // listing opens no port
}

void CliProgramTest::getReadsEachValue() {
    SimProcess sim;
    QVERIFY(sim.Start(Sim("g"), {"--channel", "9", "--power", "2", "--air-rate", "4800"}));
    CtlResult r = RunCtl({"get", "-p", sim.Name()});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("channel=9\npower=2 (5DB)\nair-rate=4800\n"));
    r = RunCtl({"get", "-p", sim.Name(), "--json", "power"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("{\"power\":2}\n"));
    // Each run first checks with the detect command whether the line echoes.
    QCOMPARE(sim.Heard(),
             (QStringList{kDetect, kReadChannel, kReadPower, kReadAirRate, kDetect, kReadPower}));
}

void CliProgramTest::setSendsEachFrameAndReadsBack() {
    SimProcess sim;
    QVERIFY(sim.Start(Sim("s")));
    const CtlResult r = RunCtl({"set", "-p", sim.Name(), "channel=5", "power=15DB", "air-rate=9600",
                                "mode=transparent", "frame-head=A5"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out,
             QStringLiteral(
                 "channel=5\npower=4 (15DB)\nair-rate=9600\nmode=transparent\nframe-head=A5\n"));
    QCOMPARE(sim.Heard(),
             (QStringList{kDetect, "55 AA 06 07 05 00 00 00 00 12", kReadChannel,
                          "55 AA 03 33 04 00 3A", kReadPower, "55 AA 04 20 05 96 00 BF",
                          kReadAirRate, "55 AA 03 81 11 00 95", "55 AA 03 82 A5 01 2A"}));
}

// The serial settings go last; the port follows the radio and a detect answer confirms them.
void CliProgramTest::setSerialFollowsTheRadio() {
    SimProcess sim;
    QVERIFY(sim.Start(Sim("l")));
    const CtlResult r =
        RunCtl({"set", "-p", sim.Name(), "serial=38400,even", "channel=3", "--json"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("{\"channel\":3,\"serial\":\"38400,even\"}\n"));
    QCOMPARE(sim.Heard(), (QStringList{kDetect, "55 AA 06 07 03 00 00 00 00 10", kReadChannel,
                                       "55 AA 03 28 37 00 62", kDetect}));
    QVERIFY(sim.Log().join('\n').contains("serial settings now 38400 even"));
    QCOMPARE(RunCtl({"get", "-p", sim.Name(), "-b", "38400", "--parity", "even", "channel"}).out,
             QStringLiteral("channel=3\n"));
}

// --pace 150: each command comes at least 150 ms after the radio's last reply (the radio's log:
// "  1234.567 TX ..." for a reply written, RX for a command heard).
void CliProgramTest::paceKeepsTheLineQuiet() {
    SimProcess sim;
    QVERIFY(sim.Start(Sim("pace")));
    const CtlResult r =
        RunCtl({"get", "-p", sim.Name(), "--pace", "150", "channel", "power", "air-rate"});
    QCOMPARE(r.status, 0);
    static const QRegularExpression kEntry(R"(^ +(\d+\.\d{3}) (RX|TX) )");
    QList<double> gaps;
    double replied = -1;
    for (const QString& line : sim.Log()) {
        const auto m = kEntry.match(line);
        if (!m.hasMatch()) continue;
        if (m.captured(2) == "TX") {
            replied = m.captured(1).toDouble();
        } else if (replied >= 0) {
            gaps << m.captured(1).toDouble() - replied;
            replied = -1;
        }
    }
    QCOMPARE(gaps.size(), 3);
    for (double gap : gaps) QVERIFY2(gap >= 150, qPrintable(QString::number(gap)));
}

// From 9600 none the scan tries 9600 odd, 9600 even, 19200 none, odd and even, each step at
// least 150 ms, and asks the radio once more where it answered.
void CliProgramTest::detectFindsTheRadio() {
    SimProcess sim;
    QVERIFY(sim.Start(Sim("d"), {"--baud", "19200", "--parity", "even"}));
    const CtlResult r = RunCtl({"detect", "-p", sim.Name(), "--json"});
    QCOMPARE(r.status, 0);
    QCOMPARE(
        r.out,
        QStringLiteral("{\"baud\":19200,\"parity\":\"even\",\"port\":\"%1\"}\n").arg(sim.Name()));
    QCOMPARE(sim.Heard(), QStringList(2, kDetect));
    QCOMPARE(sim.Unheard(), QStringList(5, kDetect));
    QVERIFY2(r.ms >= 5 * 150, qPrintable(QString::number(r.ms)));
}

// Every answer dropped: all 18 combinations tried in each of the two passes (the second with
// the -t wait), then status 1.
void CliProgramTest::detectWithoutRadio() {
    SimProcess sim;
    QVERIFY(sim.Start(Sim("n"), {"--drop", "1"}));
    const CtlResult r = RunCtl({"detect", "-p", sim.Name(), "-t", "300"});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("no radio answered on " + sim.Name()), qPrintable(r.err));
    QCOMPARE(sim.Heard().size() + sim.Unheard().size(), 2 * 18);
    QCOMPARE(sim.Heard(), QStringList(2, kDetect));
}

// A radio that does not answer ends the command after its timeout twice (the command asked
// once more), naming the command: the first, the detect command that checks the line.
void CliProgramTest::silentRadioEndsWithinTimeout() {
    SimProcess sim;
    QVERIFY(sim.Start(Sim("q"), {"--drop", "1"}));
    const CtlResult r = RunCtl({"get", "-p", sim.Name(), "-t", "300", "channel"});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("get: no answer from the radio to detect within 300 ms"),
             qPrintable(r.err));
    QVERIFY2(r.ms >= 2 * 300 && r.ms < 2 * 300 + 3000, qPrintable(QString::number(r.ms)));
    QCOMPARE(sim.Heard(), QStringList(2, kDetect));
}

void CliProgramTest::readTableReadsAllChannels() {
    SimProcess sim;
    QVERIFY(sim.Start(Sim("r")));
    const CtlResult r = RunCtl({"read-table", "-p", sim.Name()});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QString());  // no progress where the standard error is no terminal
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 32);
    QCOMPARE(lines[0], QStringLiteral("1 433.12500 440.12500"));
    QCOMPARE(lines[16], QStringLiteral("17 435.12500 442.12500"));
    QCOMPARE(lines[31], QStringLiteral("32 437.00000 444.00000"));
    const QStringList heard = sim.Heard();
    QCOMPARE(heard.size(), 1 + 32);
    QCOMPARE(heard[0], kDetect);
    QCOMPARE(heard[1], QStringLiteral("55 AA 04 59 01 00 00 5E"));
    QCOMPARE(heard[17], QStringLiteral("55 AA 04 59 11 00 00 6E"));
    QCOMPARE(heard[32], QStringLiteral("55 AA 04 59 20 00 00 7D"));
}

// Every channel written, answered by "written", then read back and compared.
void CliProgramTest::writeTableVerified() {
    const QString table = files_.filePath("verify.ini");
    QFile file(table);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[TX]\r\n");
    for (int n = 1; n <= 32; ++n) file.write(QString("TX%1=%2\r\n").arg(n).arg(400 + n).toLatin1());
    file.write("[RX]\r\n");
    for (int n = 1; n <= 32; ++n)
        file.write(QString("RX%1=%2.5\r\n").arg(n).arg(500 + n).toLatin1());
    file.close();
    SimProcess sim;
    QVERIFY(sim.Start(Sim("v"), {"--write-reply", "written"}));
    const CtlResult r = RunCtl({"write-table", "-p", sim.Name(), "--verify", table});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("written=32\nverified=32\n"));
    const QStringList heard = sim.Heard();
    QCOMPARE(heard.size(), 1 + 64);
    QCOMPARE(heard[0], kDetect);
    QCOMPARE(heard[1], QStringLiteral("55 AA 0B 58 01 40 10 00 00 50 15 00 00 01 19"));
    QCOMPARE(heard[32], QStringLiteral("55 AA 0B 58 20 43 20 00 00 53 25 00 00 01 5E"));
    QCOMPARE(heard[33], QStringLiteral("55 AA 04 59 01 00 00 5E"));
    QCOMPARE(heard[64], QStringLiteral("55 AA 04 59 20 00 00 7D"));
}

// The radio stops answering at channel 10 of a table write (its process is stopped while the
// answer is due): status 1, the channel named after it was asked once more, the part written
// reported, nothing more sent, and the port free again.
void CliProgramTest::writeTableStoppedHalfWay() {
    const QString table = files_.filePath("plan.ini");
    {
        SimProcess source;
        QVERIFY(source.Start(Sim("w0")));
        QCOMPARE(RunCtl({"read-table", "-p", source.Name(), "-o", table}).status, 0);
    }
    SimProcess sim;
    QVERIFY(sim.Start(Sim("w"), {"--latency", "600"}));
    QProcess ctl;
    ctl.start(RADIOCTL_PATH, {"write-table", "-p", sim.Name(), table});
    QVERIFY(ctl.waitForStarted());
    const QRegularExpression tenth("^55 AA 0B 58 0A ");
    QVERIFY(QTest::qWaitFor([&] { return !sim.Heard().filter(tenth).isEmpty(); }, 30000));
    QCOMPARE(::kill(pid_t(sim.ProcessId()), SIGSTOP), 0);
    QVERIFY(ctl.waitForFinished(30000));
    QCOMPARE(::kill(pid_t(sim.ProcessId()), SIGCONT), 0);
    CtlResult r;
    r.status = ctl.exitCode();
    r.err = QString::fromUtf8(ctl.readAllStandardError());
    QCOMPARE(r.status, 1);
    QVERIFY2(
        r.err.contains("write-table: no answer from the radio to write channel 10 frequencies"),
        qPrintable(r.err));
    QVERIFY2(r.err.contains("table half-written: 9 channels written, channel 10 not confirmed"),
             qPrintable(r.err));
    QTest::qWait(300);
    const QStringList heard = sim.Heard();
    QCOMPARE(heard.size(), 1 + 10 + 1);  // the check of the line, 10 writes, the 10th again
    QCOMPARE(heard[0], kDetect);
    QCOMPARE(heard[1], QStringLiteral("55 AA 0B 58 01 43 31 25 00 44 01 25 00 01 67"));
    QCOMPARE(heard[11], heard[10]);
    QCOMPARE(RunCtl({"get", "-p", sim.Name(), "channel"}).status, 0);  // the port was let go
}

void CliProgramTest::interruptedTableWrite_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl+C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP: the terminal closed") << int(SIGHUP);
}

// Ctrl+C (or SIGTERM, or the terminal closing) in the middle of a table write: the port
// closed, the half-written table reported.
void CliProgramTest::interruptedTableWrite() {
    QFETCH(int, signal);
    const QString table = files_.filePath("plan2.ini");
    {
        SimProcess source;
        QVERIFY(source.Start(Sim("i0")));
        QCOMPARE(RunCtl({"read-table", "-p", source.Name(), "-o", table}).status, 0);
    }
    SimProcess sim;
    QVERIFY(sim.Start(Sim("i"), {"--latency", "100"}));
    QProcess ctl;
    ctl.start(RADIOCTL_PATH, {"write-table", "-p", sim.Name(), table});
    QVERIFY(ctl.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return sim.Heard().size() >= 3; }, 10000));
    QCOMPARE(::kill(pid_t(ctl.processId()), signal), 0);
    QVERIFY(ctl.waitForFinished(5000));
    QCOMPARE(ctl.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ctl.exitCode(), 130);
    const QString err = QString::fromUtf8(ctl.readAllStandardError());
    QVERIFY2(err.contains("interrupted"), qPrintable(err));
    QVERIFY2(err.contains(QRegularExpression("table half-written: \\d+ channels written")),
             qPrintable(err));
    const int heard = int(sim.Heard().size());
    QTest::qWait(400);
    QCOMPARE(sim.Heard().size(), heard);  // nothing sent after the stop
    QVERIFY(heard < 32);
    QCOMPARE(RunCtl({"get", "-p", sim.Name(), "channel"}).status, 0);
}

QTEST_GUILESS_MAIN(CliProgramTest)
#include "cli_program.moc"
