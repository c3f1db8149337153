// radioctl rssi and carrier against the simulated radio's receive test (one signal level byte
// every 100 ms: 72 75 71 78 74 69 76 73, over and over): the levels with their times and the
// summary, and the stop command on every way out: the end, Ctrl+C, SIGTERM, a lost port that
// comes back.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>

#include "sim/radiosim.h"
#include "tests/cli_fixture.h"

namespace {

const QString kTestRx = "55 AA 03 66 00 00 69";
const QString kTestCarrier = "55 AA 03 67 00 00 6A";
const QString kTestStop = "55 AA 03 68 00 00 6B";
const QList<int> kCycle = {72, 75, 71, 78, 74, 69, 76, 73};

// radioctl run in the background while the simulated radio runs on the test's event loop.
class Ctl {
  public:
    explicit Ctl(const QStringList& args, const QStringList& env = {}) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString& kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        process_.setProcessEnvironment(e);
        process_.start(RADIOCTL_PATH, args);
    }
    ~Ctl() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool Finish(int ms = 30000) {
        const bool done =
            QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, ms);
        Collect();
        return done;
    }
    int Status() const {
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    void Signal(int sig) { ::kill(pid_t(process_.processId()), sig); }
    bool WaitFor(const QString& text, bool onStdout, int ms = 10000) {
        return QTest::qWaitFor(
            [&] {
                Collect();
                return (onStdout ? out : err).contains(text);
            },
            ms);
    }
    void Collect() {
        out += QString::fromUtf8(process_.readAllStandardOutput());
        err += QString::fromUtf8(process_.readAllStandardError());
    }
    QString out, err;

  private:
    QProcess process_;
};

// The command frames the radio heard, as hex, oldest first.
QStringList Heard(const RadioSim& sim) {
    QStringList frames;
    for (const SimRecord& r : sim.Received()) frames << Hex(r.bytes);
    return frames;
}

double Median(QList<int> levels) {
    std::sort(levels.begin(), levels.end());
    const qsizetype n = levels.size();
    return n % 2 ? levels[n / 2] : (levels[n / 2 - 1] + levels[n / 2]) / 2.0;
}

}  // namespace

class CliRssiTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void levelsAndSummary_data();
    void levelsAndSummary();
    void stopOnEveryWayOut_data();
    void stopOnEveryWayOut();
    void portLost_data();
    void portLost();
    void noSignal_data();
    void noSignal();
    void carrierStops_data();
    void carrierStops();
    void carrierRefused_data();
    void carrierRefused();

  private:
    QString Name(const QString& tag) const {
        return QStringLiteral("ttySIMr%1%2").arg(tag).arg(QCoreApplication::applicationPid());
    }
    QTemporaryDir runtime_;
};

void CliRssiTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

void CliRssiTest::levelsAndSummary_data() {
    QTest::addColumn<bool>("json");
    QTest::newRow("lines") << false;
    QTest::newRow("json") << true;
}

// rssi --for 2: each level the radio sent, in its order, with the time it came; then the
// count, minimum, median and maximum of them. Started by the test command, ended by the stop.
void CliRssiTest::levelsAndSummary() {
    QFETCH(bool, json);
    RadioSim sim;
    QVERIFY(sim.Start(Name(json ? "j" : "l")));
    QStringList args{"rssi", "-p", sim.Name(), "--for", "2"};
    if (json) args << "--json";
    Ctl ctl(args);
    QVERIFY(ctl.Finish());
    QCOMPARE(ctl.Status(), 0);

    QStringList lines = ctl.out.split('\n', Qt::SkipEmptyParts);
    const QRegularExpression time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d))");
    const QRegularExpression levelLine(
        json ? QString(R"re(^\{"rssi":(\d+),"time":"(%1)"\}$)re").arg(time.pattern())
             : QString(R"re(^(%1) (\d+)$)re").arg(time.pattern()));
    QList<int> levels;
    while (!lines.isEmpty()) {
        const auto m = levelLine.match(lines.first());
        if (!m.hasMatch()) break;
        levels << m.captured(json ? 1 : m.lastCapturedIndex()).toInt();
        lines.removeFirst();
    }
    // About twenty levels in two seconds; fewer when the machine is busy, never more than one
    // every 100 ms.
    QVERIFY2(levels.size() >= 5 && levels.size() <= 21, qPrintable(ctl.out));
    for (qsizetype i = 0; i < levels.size(); ++i) QCOMPARE(levels[i], kCycle[i % kCycle.size()]);
    const double median = Median(levels);
    const QString summary =
        json
            ? QString(R"({"count":%1,"maximum":78,"median":%2,"minimum":69})")
                  .arg(levels.size())
                  .arg(median)
            : QString("count=%1\nminimum=69\nmedian=%2\nmaximum=78").arg(levels.size()).arg(median);
    QCOMPARE(lines.join('\n'), summary);
    QVERIFY2(ctl.err.contains("receive test on " + sim.Name()), qPrintable(ctl.err));

    const QStringList heard = Heard(sim);
    QCOMPARE(heard.filter(kTestRx).size(), 1);
    QCOMPARE(heard.last(), kTestStop);
    QCOMPARE(sim.State().test, RadioTest::None);
}

void CliRssiTest::stopOnEveryWayOut_data() {
    QTest::addColumn<QStringList>("forTime");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");
    QTest::newRow("the end of --for") << QStringList{"--for", "1"} << 0 << 0;
    QTest::newRow("Ctrl+C within --for") << QStringList{"--for", "30"} << int(SIGINT) << 130;
    QTest::newRow("SIGTERM within --for") << QStringList{"--for", "30"} << int(SIGTERM) << 130;
    QTest::newRow("Ctrl+C without --for") << QStringList{} << int(SIGINT) << 0;
}

// However the watch ends, the stop command is the last frame the radio hears, the radio has
// stopped testing, and the summary of what came is printed.
void CliRssiTest::stopOnEveryWayOut() {
    QFETCH(QStringList, forTime);
    QFETCH(int, signal);
    QFETCH(int, status);
    RadioSim sim;
    QVERIFY(sim.Start(Name(QString::number(QTest::currentDataTag()[0]))));
    Ctl ctl(QStringList{"rssi", "-p", sim.Name()} + forTime);
    if (signal) {
        QVERIFY2(ctl.WaitFor(" 72\n", true), qPrintable(ctl.err));
        ctl.Signal(signal);
    }
    QVERIFY(ctl.Finish());
    QCOMPARE(ctl.Status(), status);
    QVERIFY2(ctl.out.contains("\nminimum="), qPrintable(ctl.out));
    if (status == 130) QVERIFY2(ctl.err.endsWith("radioctl: interrupted\n"), qPrintable(ctl.err));
    QCOMPARE(Heard(sim).last(), kTestStop);
    QCOMPARE(sim.State().test, RadioTest::None);
}

void CliRssiTest::portLost_data() {
    QTest::addColumn<bool>("comesBack");
    QTest::newRow("back within the wait") << true;
    QTest::newRow("not back") << false;
}

// The adapter is pulled out during the watch: the radio may still be testing, which is said;
// when the port comes back within the wait the stop goes out, else that is said too. Either
// way the status is 1 with the port's loss.
void CliRssiTest::portLost() {
    QFETCH(bool, comesBack);
    RadioSim sim;
    QVERIFY(sim.Start(Name(comesBack ? "b" : "n")));
    Ctl ctl({"rssi", "-p", sim.Name(), "--for", "30"});
    QVERIFY2(ctl.WaitFor(" 72\n", true), qPrintable(ctl.err));
    sim.HangUp();
    QVERIFY2(ctl.WaitFor("the radio on " + sim.Name() +
                             " may still be testing: waiting 5 s for the port to come back",
                         false),
             qPrintable(ctl.err));
    QVERIFY(Heard(sim).endsWith(kTestRx));  // nothing after the test command yet
    if (comesBack) {
        QTest::qWait(500);
        QVERIFY(sim.Restore());
    }
    QVERIFY(ctl.Finish());
    QCOMPARE(ctl.Status(), 1);
    QVERIFY2(ctl.err.contains("radioctl: port " + sim.Name() + " went away"), qPrintable(ctl.err));
    if (comesBack) {
        QVERIFY2(ctl.err.contains(sim.Name() + " came back: the stop was sent"),
                 qPrintable(ctl.err));
        QCOMPARE(Heard(sim).last(), kTestStop);
        QCOMPARE(sim.State().test, RadioTest::None);
    } else {
        QVERIFY2(ctl.err.contains(sim.Name() + " did not come back: the radio may still be "
                                               "testing (switching it off ends the test)"),
                 qPrintable(ctl.err));
        QVERIFY(!Heard(sim).contains(kTestStop));
    }
    QVERIFY2(ctl.out.contains("\nminimum="), qPrintable(ctl.out));  // what came before
}

void CliRssiTest::noSignal_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("message");
    QTest::newRow("English") << "en_US.UTF-8"
                             << "radioctl: rssi: the radio on %1 reported no signal level in 1 s\n";
    QTest::newRow("Simplified Chinese") << "zh_CN.UTF-8"
                                        << "radioctl: rssi: %1 上的电台在 1 秒内没有报告信号强度\n";
    QTest::newRow("Traditional Chinese")
        << "zh_TW.UTF-8"
        << "radioctl: rssi: %1 上的電臺在 1 秒內沒有報告信號強度\n";
}

// A radio that answers the test command but reports no level: status 1 with the message in the
// system's language, no summary, and the stop still sent. The radio's OK is no level.
void CliRssiTest::noSignal() {
    QFETCH(QString, lang);
    QFETCH(QString, message);
    RadioSim sim;
    QVERIFY(sim.Start(Name(lang.left(5).remove('_'))));
    connect(&sim, &RadioSim::ReplySent, &sim, [&sim](const SimRecord&) {
        sim.State().test = RadioTest::None;  // it hears nothing
    });
    Ctl ctl({"rssi", "-p", sim.Name(), "--for", "1"}, {"LANG=" + lang});
    QVERIFY(ctl.Finish());
    QCOMPARE(ctl.Status(), 1);
    QCOMPARE(ctl.out, QString());
    QVERIFY2(ctl.err.endsWith(message.arg(sim.Name())), qPrintable(ctl.err));
    QVERIFY(!sim.Sent(0x20).isEmpty());  // the OK to the test command came
    QCOMPARE(Heard(sim).last(), kTestStop);
}

void CliRssiTest::carrierStops_data() {
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");
    QTest::newRow("the end of --for") << "1" << 0 << 0;
    QTest::newRow("Ctrl+C") << "30" << int(SIGINT) << 130;
    QTest::newRow("SIGTERM") << "30" << int(SIGTERM) << 130;
}

// The carrier test: the command, then the stop at the end, on Ctrl+C and on SIGTERM; what is
// printed says how long it ran and that the stop went out.
void CliRssiTest::carrierStops() {
    QFETCH(QString, seconds);
    QFETCH(int, signal);
    QFETCH(int, status);
    RadioSim sim;
    QVERIFY(sim.Start(Name("c" + QString::number(signal))));
    Ctl ctl({"carrier", "-p", sim.Name(), "--for", seconds});
    if (signal) {
        QVERIFY(ctl.WaitFor(
            "transmitting a carrier on " + sim.Name() + " for 30 s (Ctrl+C stops it)", false));
        QCOMPARE(sim.State().test, RadioTest::Carrier);
        ctl.Signal(signal);
    }
    QVERIFY(ctl.Finish());
    QCOMPARE(ctl.Status(), status);
    QVERIFY2(QRegularExpression(R"(^seconds=\d+\.\d\nstop=sent\n$)").match(ctl.out).hasMatch(),
             qPrintable(ctl.out));
    const QStringList heard = Heard(sim);
    QCOMPARE(heard.mid(heard.size() - 2), (QStringList{kTestCarrier, kTestStop}));
    QCOMPARE(sim.State().test, RadioTest::None);
}

void CliRssiTest::carrierRefused_data() {
    QTest::addColumn<QStringList>("forTime");
    QTest::addColumn<QString>("message");
    QTest::newRow("61 s") << QStringList{"--for", "61"}
                          << "radioctl: the carrier test runs at most 60 s: --for 61\n";
    QTest::newRow("no --for") << QStringList{} << "radioctl: --for is required\n";
    QTest::newRow("not a number") << QStringList{"--for", "ten"} << "radioctl: bad --for: ten\n";
}

// A carrier test longer than 60 s, or of no stated time, is refused before anything is sent.
void CliRssiTest::carrierRefused() {
    QFETCH(QStringList, forTime);
    QFETCH(QString, message);
    RadioSim sim;
    QVERIFY(sim.Start(Name("x" + QString::number(forTime.size()))));
    Ctl ctl(QStringList{"carrier", "-p", sim.Name()} + forTime);
    QVERIFY(ctl.Finish());
    QCOMPARE(ctl.Status(), 2);
    QVERIFY2(ctl.err.startsWith(message), qPrintable(ctl.err));
    QVERIFY(sim.Received().isEmpty());
}

QTEST_MAIN(CliRssiTest)
#include "cli_rssi.moc"
