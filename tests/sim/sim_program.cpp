// The radiosim program: its help, its command line, its traffic log, and its link, which it
// removes when it is told to stop.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <csignal>

#include "platform/portinfo.h"
#include "sim/radiostate.h"
#include "tests/portfolder.h"
#include "tests/sim_testline.h"

namespace {

// Runs the built simulator as a child process and judges it from outside, by exit code, output
// streams, the link it publishes and the bytes it answers. initTestCase first points
// XDG_RUNTIME_DIR at a temporary folder, so the test process and its children share one value.
// Tests of a running radio go through StartSim, which uses up the start line, then talk over a
// TestLine opened on the link. Tests of a refused or short run start the process directly and wait
// for its end.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// The third byte counts the bytes between itself and the checksum, and the checksum is their sum
// with the count: here 04 + 27 + 00 + 00 + 00 = 2B. The frames written out below follow the same
// pattern.
const QByteArray DETECT = Hex("55AA04270000002B");
const QByteArray DETECT_REPLY = Hex("55AA02270029");

}  // namespace

class TestSimProgram : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls the private slots itself, this one before the tests, and runs a slot once for
    // each row of the slot with the same name plus _data. Helpers belong in the plain private
    // section, or they would run as tests.
    void initTestCase();
    void helpListsOptions();
    void version();
    void badCommandLine_data();
    void badCommandLine();
    void refusesAnUntrustedFolder_data();
    void refusesAnUntrustedFolder();
    void stopsOnSignalAndRemovesLink_data();
    void stopsOnSignalAndRemovesLink();
    void killedSimulatorsLinkNotListed();
    void optionsReachTheRadio();
    void swapOnStandardInput();
    void loopbackOption();

  private:
    // Starts radiosim with args and waits until its link points at the pseudo-terminal it
    // reports in its start line (a stale link of a killed simulator may point at a terminal
    // number that another process has since been given). *startLine gets that line.
    bool StartSim(QProcess& sim, const QStringList& args, const QString& name,
                  QString* startLine = nullptr);
    QString Link(const QString& name) const {
        return TCommSerialPortInfo::SimulatedPortDir() + "/" + name;
    }

    // Lives as long as the test object, so links left there by one test stay visible to later
    // ones. Tests therefore use a port name of their own.
    QTemporaryDir runtimeDir_;
};

void TestSimProgram::initTestCase() {
    QVERIFY(runtimeDir_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtimeDir_.path().toLocal8Bit());  // inherited by radiosim
    QVERIFY(QFileInfo(RADIOSIM_PATH).isExecutable());
}

bool TestSimProgram::StartSim(QProcess& sim, const QStringList& args, const QString& name,
                              QString* startLine) {
    // The name goes last, after the caller's options. If a check later fails and the test returns
    // early, the QProcess destructor kills the simulator, which then leaves its link behind.
    sim.start(RADIOSIM_PATH, args + QStringList{"--name", name});
    if (!sim.waitForStarted(5000)) return false;
    // Waits on the event loop for a whole line, since a partial one could cut the terminal number
    // short. Reading it here also means that a line seen later is traffic or swap output.
    if (!QTest::qWaitFor([&] { return sim.canReadLine(); }, 5000)) return false;
    const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
    if (startLine) *startLine = line;
    const QRegularExpression pts(R"(-> (/dev/pts/\d+)\))");
    const QString target = pts.match(line).captured(1);
    // The empty check must come first: with no match the target is empty, and so is
    // symLinkTarget() of a missing link, so the two would compare equal.
    return !target.isEmpty() && QFileInfo(Link(name)).symLinkTarget() == target &&
           TCommSerialPortInfo::SimulatedPortNames().contains(name);
}

void TestSimProgram::helpListsOptions() {
    QProcess sim;
    sim.start(RADIOSIM_PATH, {"--help"});
    QVERIFY(sim.waitForFinished(5000));
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(sim.readAllStandardOutput());
    for (const char* option :
         {"--name", "--baud", "--parity", "--latency", "--log", "--write-reply", "--drop",
          "--split", "--echo", "--garbage", "--flood", "--help"}) {
        // The option's name doubles as the failure message, which is why the list holds plain C
        // strings.
        QVERIFY2(help.contains(option), option);
    }
    QVERIFY(help.contains("ttySIM0"));
    // isSymLink() looks at the link itself, so a dangling link would be noticed too; exists()
    // follows the link and would miss it.
    QVERIFY(!QFileInfo(Link("ttySIM0")).isSymLink());  // --help publishes nothing
}

void TestSimProgram::version() {
    QProcess sim;
    sim.start(RADIOSIM_PATH, {"--version"});
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(sim.readAllStandardOutput().startsWith("radiosim "));
}

void TestSimProgram::badCommandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("bit rate") << QStringList{"--baud", "14400"} << "--baud";
    QTest::newRow("parity") << QStringList{"--parity", "space"} << "--parity";
    // Looked for without its dashes, so the message may name the option either way.
    QTest::newRow("unknown") << QStringList{"--frobnicate"} << "frobnicate";
}

void TestSimProgram::badCommandLine() {
    QFETCH(QStringList, args);
    QFETCH(QString, mentions);
    QProcess sim;
    sim.start(RADIOSIM_PATH, args);
    QVERIFY(sim.waitForFinished(5000));
    // 2 stands for a bad command line, apart from the 1 given when the folder or name is refused.
    QCOMPARE(sim.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
    QVERIFY2(err.contains(mentions), qPrintable(err));
    QVERIFY(err.contains("--help"));
}

// The simulator will not publish where the tool would not look: it says why and exits with 1.
void TestSimProgram::refusesAnUntrustedFolder_data() {
    // A keyword for the change made to the folders before the start; empty leaves both private, so
    // that the name alone is at fault.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("folder readable by all") << "0755"
                                            << "ttySIMp"
                                            << "is not private (mode 0755";
    // The ports folder itself stays private here, so the refusal has to come from a look at its
    // parent.
    QTest::newRow("parent writable by its group") << "parent 0770"
                                                  << "ttySIMp"
                                                  << "is not private (mode 0770";
    QTest::newRow("folder of another user") << "owner"
                                            << "ttySIMp"
                                            << "is not a directory of this user";
    QTest::newRow("a system port's name") << ""
                                          << "ttyS0"
                                          << "name of a system port";
}

void TestSimProgram::refusesAnUntrustedFolder() {
    QFETCH(QString, fault);
    QFETCH(QString, name);
    QFETCH(QString, mentions);
    // Skips this row only; the others still run.
    if (fault == "owner" && geteuid() != 0) QSKIP("giving a folder to another user needs root");
    // A runtime folder apart from runtimeDir_, so the spoiled modes and owner don't reach the
    // other tests.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QString parent = runtime.path() + "/radiosetup";
    const QString folder = parent + "/ports";
    QVERIFY(QDir().mkdir(parent,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(QDir().mkdir(folder,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // chmod() sets the mode exactly, whereas a mode given at creation is cut down by the umask.
    if (fault == "0755") QCOMPARE(::chmod(QFile::encodeName(folder), 0755), 0);
    if (fault == "parent 0770") QCOMPARE(::chmod(QFile::encodeName(parent), 0770), 0);
    if (fault == "owner") QCOMPARE(::chown(QFile::encodeName(folder), 65534, 65534), 0);

    QProcess sim;
    // A copy of the whole environment with one value replaced, for the child alone. This process
    // keeps runtimeDir_, so the link check at the end builds its path from folder and not with
    // Link().
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    sim.setProcessEnvironment(env);
    sim.start(RADIOSIM_PATH, {"--name", name});
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
    QVERIFY2(err.startsWith("radiosim: ") && err.contains(mentions), qPrintable(err));
    QVERIFY(!QFileInfo(folder + "/" + name).isSymLink());
}

void TestSimProgram::stopsOnSignalAndRemovesLink_data() {
    QTest::addColumn<int>("sig");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestSimProgram::stopsOnSignalAndRemovesLink() {
    QFETCH(int, sig);
    QProcess sim;
    QString startLine;
    QVERIFY(StartSim(sim, {"--log"}, "ttySIMsig", &startLine));
    QVERIFY2(startLine.startsWith("radiosim: port ttySIMsig"), qPrintable(startLine));
    TestLine line;
    QVERIFY(line.Open(Link("ttySIMsig"), 9600, SimParity::None));
    line.Write(DETECT);
    QVERIFY(line.WaitForBytes(DETECT_REPLY.size()));
    QCOMPARE(line.Received(), DETECT_REPLY);
    line.Close();
    // Shows that traffic is logged while the simulator runs, not just at its exit.
    QVERIFY(QTest::qWaitFor([&] { return sim.bytesAvailable() > 0; }, 2000));

    QCOMPARE(::kill(pid_t(sim.processId()), sig), 0);
    QVERIFY(sim.waitForFinished(5000));
    // A signal left to its default action would end the process as CrashExit; NormalExit with code
    // 0 shows that it was handled.
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!QFileInfo(Link("ttySIMsig")).isSymLink());
    // The log: each byte run with time, direction, bytes and meaning.
    const QStringList lines = QString::fromLocal8Bit(sim.readAllStandardOutput()).split('\n');
    // The anchors hold for one log line, as the output was split at newlines. A count of 1 below
    // means the frame was logged once and in one piece.
    const QRegularExpression rx(R"(^ +\d+\.\d{3} RX 55 AA 04 27 00 00 00 2B  DETECT$)");
    const QRegularExpression tx(R"(^ +\d+\.\d{3} TX 55 AA 02 27 00 29  DETECT$)");
    QCOMPARE(lines.filter(rx).size(), 1);
    QCOMPARE(lines.filter(tx).size(), 1);
}

void TestSimProgram::killedSimulatorsLinkNotListed() {
    QProcess sim;
    QVERIFY(StartSim(sim, {}, "ttySIMkill"));
    QVERIFY(WaitPastLinkTime(Link("ttySIMkill")));
    sim.kill();  // no chance to clean up
    QVERIFY(sim.waitForFinished(5000));
    // Left behind, but not listed, even when another program has meanwhile been given the
    // same terminal number.
    QVERIFY(QFileInfo(Link("ttySIMkill")).isSymLink());
    // The link still exists, so the list must go by more than its presence.
    QVERIFY(!TCommSerialPortInfo::SimulatedPortNames().contains("ttySIMkill"));
    // A new simulator takes the name over.
    QProcess next;
    // StartSim succeeds only if the link points at the new process's terminal, which proves that
    // the stale link was replaced.
    QVERIFY(StartSim(next, {}, "ttySIMkill"));
    TestLine line;
    QVERIFY(line.Open(Link("ttySIMkill"), 9600, SimParity::None));
    line.Write(DETECT);
    QVERIFY(line.WaitForBytes(DETECT_REPLY.size()));
    next.terminate();
    QVERIFY(next.waitForFinished(5000));
    QVERIFY(!QFileInfo(Link("ttySIMkill")).isSymLink());
}

void TestSimProgram::optionsReachTheRadio() {
    QProcess sim;
    QVERIFY(StartSim(sim, {"--baud", "19200", "--parity", "odd", "--channel", "7", "--garbage"},
                     "ttySIMopt"));
    TestLine line;
    QVERIFY(line.Open(Link("ttySIMopt"), 9600, SimParity::None));
    line.Write(Hex("55AA0324000027"));
    line.Idle(150);
    QCOMPARE(line.Received(), QByteArray());  // not at 9600
    // Open() closes the first descriptor and drops what it had collected, so the bytes counted
    // next belong to this setting.
    QVERIFY(line.Open(Link("ttySIMopt"), 19200, SimParity::Odd));
    line.Write(Hex("55AA0324000027"));
    // 8 bytes of garbage and the 7-byte answer, whose fifth byte is the channel, 07.
    QVERIFY(line.WaitForBytes(15));
    QCOMPARE(line.Received(), Hex("00FF5513AA55AA7E") + Hex("55AA032407002E"));
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);
}

// A control line swaps the radio on the open line; a bad line is refused with a reason, and
// the end of standard input changes nothing.
void TestSimProgram::swapOnStandardInput() {
    QProcess sim;
    QVERIFY(StartSim(sim, {}, "ttySIMctl"));
    TestLine line;
    // The last argument turns on the input parity check, without which the simulator could not
    // tell the even parity used after the swap from none.
    QVERIFY(line.Open(Link("ttySIMctl"), 9600, SimParity::None, true));
    line.Write(DETECT);
    QVERIFY(line.WaitForBytes(DETECT_REPLY.size()));

    sim.write("swap x\n");
    QString err;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Each read drains the stream, so the pieces are added up in case the message arrives
            // split.
            err += QString::fromLocal8Bit(sim.readAllStandardError());
            return err.contains("radiosim: swap: bad or missing SILENT_MS in 'swap x'\n");
        },
        2000));
    QVERIFY(!sim.canReadLine());  // no swap
    // Taken before the command is written. The silence cannot begin earlier, so 400 ms is a firm
    // lower bound for the answer.
    const auto swappedAt = std::chrono::steady_clock::now();
    sim.write("swap 400 baud=19200 parity=even channel=3 latency=30 deaf-after-serial=300\n");
    QVERIFY(QTest::qWaitFor([&] { return sim.canReadLine(); }, 2000));
    const QString said = QString::fromLocal8Bit(sim.readLine()).trimmed();
    // Power, air rate and the channel 1 frequency are not in the command, yet the line reports
    // them for the next radio.
    QVERIFY2(said.endsWith("-- swap: silent for 400 ms, then 19200 even, channel 3, power 4, "
                           "air rate 9600, latency 30 ms, channel 1 TX 433.12600, deaf 300 ms "
                           "after a serial change"),
             qPrintable(said));
    QVERIFY(line.Configure(19200, SimParity::Even, true));
    line.Clear();
    double answeredAfter = -1;  // the answer's arrival
    while (answeredAfter < 0 &&
           std::chrono::steady_clock::now() - swappedAt < std::chrono::seconds(5)) {
        line.Write(Hex("55AA0324000027"));
        // 60 ms is longer than the 30 ms latency, so an answer normally arrives before the next
        // request goes out and exactly one is collected.
        line.Idle(60);
        if (!line.Received().isEmpty())
            answeredAfter = TestLine::Ms(line.Chunks().first().at - swappedAt);
    }
    // A timeout leaves -1 and fails here as well. The 1500 ms on top allow for polling and a slow
    // machine.
    QVERIFY2(answeredAfter >= 400 && answeredAfter < 400 + 1500,
             qPrintable(QString::number(answeredAfter)));
    QCOMPARE(line.Received(), Hex("55AA032403002A"));  // channel 3
    QVERIFY(QTest::qWaitFor([&] { return sim.canReadLine(); }, 2000));
    QVERIFY(QString::fromLocal8Bit(sim.readLine())
                .trimmed()
                .endsWith("-- swap: another radio on the line, 19200 even"));
    // The next radio is deaf for 300 ms after its OK of a serial change (to the line it is at).
    line.Clear();
    line.Write(Hex("55AA0328360061"));  // SET_SERIAL 19200 even
    QVERIFY(line.WaitForBytes(6));
    QCOMPARE(line.Received(), Hex("55AA02200022"));
    line.Clear();
    // Sent right after the OK, well inside the 300 ms of deafness, at settings the radio already
    // uses; silence can't be blamed on a wrong rate.
    line.Write(DETECT);
    line.Idle(100);
    QCOMPARE(line.Received(), QByteArray());
    // With the 100 ms above this makes 400 ms, past the deaf time, so the next DETECT must be
    // answered.
    line.Idle(300);

    sim.closeWriteChannel();
    // Gives the simulator time to notice the end of its input; checked at once, it would still be
    // running either way.
    QTest::qWait(100);
    QCOMPARE(sim.state(), QProcess::Running);
    line.Clear();
    line.Write(DETECT);
    QVERIFY(line.WaitForBytes(DETECT_REPLY.size()));
    QCOMPARE(line.Received(), DETECT_REPLY);
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);
}

void TestSimProgram::loopbackOption() {
    QProcess sim;
    QVERIFY(StartSim(sim, {"--loopback"}, "ttySIMlb"));
    TestLine line;
    QVERIFY(line.Open(Link("ttySIMlb"), 38400, SimParity::Odd, true));
    line.Write(DETECT);
    QVERIFY(line.WaitForBytes(DETECT.size()));
    // The 8 bytes are already in; the extra wait would catch a radio's own 6-byte reply following
    // the echo.
    line.Idle(150);
    QCOMPARE(line.Received(), DETECT);
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
}

// Provides an event loop without a display, which QProcess and the TestLine notifier need.
QTEST_GUILESS_MAIN(TestSimProgram)
#include "sim_program.moc"
