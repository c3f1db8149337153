// The radio's verbs as a library, against the simulated radio in this process on a real
// pseudo-terminal: each verb's result value, its failure kinds and its progress.
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "link/codes.h"
#include "radio/check.h"
#include "radio/station.h"
#include "radio/verbs.h"
#include "sim/radiosim.h"
#include "tests/testframe.h"

namespace {

const QByteArray kDetect = Hex("55 AA 04 27 00 00 00 2B");
const QByteArray kReadChannel = Hex("55 AA 03 24 00 00 27");
const QByteArray kReadPower = Hex("55 AA 03 53 00 00 56");
const QByteArray kReadAirRate = Hex("55 AA 03 23 00 00 26");

// A short wait for each ask, so a silent radio is given up on quickly.
constexpr int kWaitMs = 300;

// Channel n's pair for the table tests: TX 433.0nn00 MHz, RX 440.0nn00 MHz (nn in decimal
// digits), as the radio keeps them.
uint8_t Bcd(int n) {
    return uint8_t((n / 10) << 4 | n % 10);
}
PackedPair Pair(int n) {
    return {{0x43, 0x30, Bcd(n), 0x00}, {0x44, 0x00, Bcd(n), 0x00}};
}
QList<PackedPair> Table() {
    QList<PackedPair> pairs;
    for (int n = 1; n <= 32; ++n) pairs << Pair(n);
    return pairs;
}

QList<QByteArray> Heard(const RadioSim& sim) {
    QList<QByteArray> frames;
    for (const SimRecord& r : sim.Received()) frames << r.bytes;
    return frames;
}

// The progress a verb reported, one "step n/of" word each ("write 5/32", "idle").
struct ProgressLog {
    QStringList steps;
    ProgressFn Fn() {
        return [this](const Progress& p) {
            static const char* const kWords[] = {"idle", "scan", "read", "write", "verify"};
            const QString word = QLatin1String(kWords[int(p.step)]);
            steps << (p.step == Progress::Step::Idle
                          ? word
                          : QStringLiteral("%1 %2/%3").arg(word).arg(p.n).arg(p.of));
        };
    }
};

QStringList Steps(const QString& word, int of) {
    QStringList steps;
    for (int n = 1; n <= of; ++n) steps << QStringLiteral("%1 %2/%3").arg(word).arg(n).arg(of);
    return steps;
}

// The profile of the radio SetUpKnownRadio makes: channel 7, power 2, 4800 bit/s on air, the
// line at 9600 none, the table above, and a mode the radio cannot report.
CheckJob MatchingJob() {
    CheckJob job;
    job.settings.channel = 7;
    job.settings.power = 2;
    job.settings.airRate = 4800;
    job.settings.serial = LineSettings{9600, ptNoParity};
    job.settings.mode = 0x11;
    job.pairs = Table();
    job.find.line = {9600, ptNoParity};
    return job;
}

void SetUpKnownRadio(RadioSim& sim) {
    sim.State().channel = 7;
    sim.State().power = 2;
    sim.State().airRate = 0x48;  // 4800 bit/s
    for (int n = 1; n <= 32; ++n) {
        const PackedPair p = Pair(n);
        sim.State().Freq(n).tx = {p.tx[0], p.tx[1], p.tx[2], p.tx[3]};
        sim.State().Freq(n).rx = {p.rx[0], p.rx[1], p.rx[2], p.rx[3]};
    }
}

}  // namespace

Q_DECLARE_METATYPE(CheckJob)
Q_DECLARE_METATYPE(QList<Difference>)

class RadioVerbsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void detectScansToTheRadiosLine();
    void portLostNamesThePort();
    void getReadsEachValue_data();
    void getReadsEachValue();
    void getRefusesAValueOutsideTheTables();
    void setReadsBack();
    void setReadBackMismatch();
    void serialChangeFollowedByThePort();
    void tableWrittenAndVerified();
    void tableVerifyMismatch();
    void applyPasses();
    void applyNoAnswerNamesTheChannel();
    void echoingLineIsEcho();
    void echoOfARadioTakenOut();
    void stationTellsTheSameRadio();
    void checkComparesWhatTheRadioReports_data();
    void checkComparesWhatTheRadioReports();
    void checkOfASilentRadioFails();

  private:
    QString Name() const {
        return QStringLiteral("ttySIMv%1").arg(QCoreApplication::applicationPid());
    }
    QTemporaryDir runtime_;
    std::unique_ptr<RadioSim> sim_;
};

void RadioVerbsTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
}

void RadioVerbsTest::init() {
    sim_ = std::make_unique<RadioSim>();
    sim_->SetStrictParity(true);
    QVERIFY2(sim_->Start(Name()), qPrintable(sim_->ErrorString()));
}

void RadioVerbsTest::cleanup() {
    sim_.reset();
}

// The scan tries 9600 none, then steps from the start combination through the parities, then
// the next bit rate, until the radio answers: progress step n of the 36 tries of both passes,
// each with its line.
void RadioVerbsTest::detectScansToTheRadiosLine() {
    sim_->SetSerial(19200, SimParity::None);
    Radio radio(Name(), kWaitMs);
    QStringList lines;
    const ProgressFn progress = [&](const Progress& p) {
        lines << (p.step == Progress::Step::Scanning
                      ? QStringLiteral("%1/%2 %3").arg(p.n).arg(p.of).arg(p.line.Text())
                      : QStringLiteral("idle"));
    };
    const Outcome<LineSettings> found = radio.Detect({9600, ptOddParity}, progress);
    QVERIFY(found.Ok());
    QCOMPARE(found.Value(), (LineSettings{19200, ptNoParity}));
    QCOMPARE(lines, (QStringList{"1/36 9600 8N1", "2/36 9600 8O1", "3/36 9600 8E1",
                                 "4/36 19200 8N1", "idle"}));
    QVERIFY(!radio.FoundAt().isEmpty());
}

// The radio's device goes away while it is asked: port-lost, with the port.
void RadioVerbsTest::portLostNamesThePort() {
    Radio radio(Name(), kWaitMs);
    QVERIFY(!radio.OpenChecked({9600, ptNoParity}));
    connect(sim_.get(), &RadioSim::FrameReceived, this, [this](const SimRecord& r) {
        if (r.code == CMD_SET_POWER) QTimer::singleShot(0, sim_.get(), [this] { sim_->HangUp(); });
    });
    RadioSettings settings;
    settings.power = 1;
    const SetResult set = SetSettings(radio, settings);
    QVERIFY(set.failure);
    QCOMPARE(set.failure->kind, FailureKind::PortLost);
    QCOMPARE(ReasonCode(set.failure->kind), QStringLiteral("port-lost"));
    QCOMPARE(set.failure->port, Name());
    QCOMPARE(set.failure->cause.kind, PortCause::Kind::Vanished);
    QCOMPARE(set.failure->cause.port, Name());
}

void RadioVerbsTest::getReadsEachValue_data() {
    QTest::addColumn<int>("setting");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("value");
    QTest::newRow("channel") << int(Setting::Channel) << kReadChannel << 17;
    QTest::newRow("power") << int(Setting::Power) << kReadPower << 3;
    QTest::newRow("air-rate") << int(Setting::AirRate) << kReadAirRate << 2400;
}

// After the check of the line, the one read command, and the radio's value.
void RadioVerbsTest::getReadsEachValue() {
    QFETCH(int, setting);
    QFETCH(QByteArray, frame);
    QFETCH(int, value);
    sim_->State().channel = 17;
    sim_->State().power = 3;
    sim_->State().airRate = 0x24;
    Radio radio(Name(), kWaitMs);
    QVERIFY(!radio.OpenChecked({9600, ptNoParity}));
    const Outcome<int> got = Get(radio, Setting(setting));
    QVERIFY(got.Ok());
    QCOMPARE(got.Value(), value);
    QCOMPARE(Heard(*sim_), (QList<QByteArray>{kDetect, frame}));
}

// Blank memory reads FF: bad-value with the byte read.
void RadioVerbsTest::getRefusesAValueOutsideTheTables() {
    sim_->State().power = 0xFF;
    Radio radio(Name(), kWaitMs);
    QVERIFY(!radio.OpenChecked({9600, ptNoParity}));
    const Outcome<int> got = Get(radio, Setting::Power);
    QVERIFY(!got.Ok());
    QCOMPARE(got.Failure().kind, FailureKind::BadValue);
    QCOMPARE(got.Failure().setting, QStringLiteral("power"));
    QCOMPARE(int(got.Failure().value), 0xFF);
    QCOMPARE(ReasonCode(got.Failure().kind), QStringLiteral("bad-value"));
}

// Each setting answered by OK and read back where the radio reports it.
void RadioVerbsTest::setReadsBack() {
    Radio radio(Name(), kWaitMs);
    QVERIFY(!radio.OpenChecked({9600, ptNoParity}));
    RadioSettings settings;
    settings.channel = 9;
    settings.power = 2;
    settings.airRate = 4800;
    settings.mode = 0x22;
    const SetResult set = SetSettings(radio, settings);
    QVERIFY(!set.failure);
    QCOMPARE(set.confirmed,
             (QList<Setting>{Setting::Channel, Setting::Power, Setting::AirRate, Setting::Mode}));
    QCOMPARE(Heard(*sim_), (QList<QByteArray>{kDetect, Hex("55 AA 06 07 09 00 00 00 00 16"),
                                              kReadChannel, Hex("55 AA 03 33 02 00 38"), kReadPower,
                                              Hex("55 AA 04 20 05 48 00 71"), kReadAirRate,
                                              Hex("55 AA 03 81 22 00 A6")}));
    QCOMPARE(int(sim_->State().channel), 9);
    QCOMPARE(int(sim_->State().mode), 0x22);
    QCOMPARE(Get(radio, Setting::Power).Value(), 2);
}

// A radio that reports another value than the one it confirmed: mismatch, with both texts, and
// the settings after it are not sent.
void RadioVerbsTest::setReadBackMismatch() {
    Radio radio(Name(), kWaitMs);
    QVERIFY(!radio.OpenChecked({9600, ptNoParity}));
    connect(sim_.get(), &RadioSim::ReplySent, this, [this](const SimRecord& r) {
        if (r.code == RPL_OK) sim_->State().channel = 3;  // it took another channel
    });
    RadioSettings settings;
    settings.channel = 9;
    settings.power = 2;
    const SetResult set = SetSettings(radio, settings);
    QVERIFY(set.failure);
    QCOMPARE(set.failure->kind, FailureKind::Mismatch);
    QCOMPARE(set.failure->setting, QStringLiteral("channel"));
    QCOMPARE(set.failure->read, QStringLiteral("3"));
    QCOMPARE(set.failure->expected, QStringLiteral("9"));
    QVERIFY(set.confirmed.isEmpty());
    QCOMPARE(sim_->Received(CMD_SET_POWER).size(), 0);
}

// The radio answers the serial change at its old settings; the port follows it to the new
// ones and a detect command there confirms them.
void RadioVerbsTest::serialChangeFollowedByThePort() {
    Radio radio(Name(), kWaitMs);
    QVERIFY(!radio.OpenChecked({9600, ptNoParity}));
    QVERIFY(!SetSerial(radio, {19200, ptEvenParity}));
    QCOMPARE(radio.RadioLine(), (LineSettings{19200, ptEvenParity}));
    QCOMPARE(radio.Session().Line(), (LineSettings{19200, ptEvenParity}));
    QCOMPARE(sim_->Serial().baud, 19200);
    QCOMPARE(Heard(*sim_), (QList<QByteArray>{kDetect, Hex("55 AA 03 28 36 00 61"), kDetect}));
}

// 32 writes, each with its channel's pair, then 32 reads compared; progress step n of 32.
void RadioVerbsTest::tableWrittenAndVerified() {
    Radio radio(Name(), kWaitMs);
    QVERIFY(!radio.OpenChecked({9600, ptNoParity}));
    TableProgress done;
    ProgressLog log;
    QVERIFY(!WriteTable(radio, Table(), done, log.Fn()));
    QVERIFY(!VerifyTable(radio, Table(), done, log.Fn()));
    QCOMPARE(done.written, 32);
    QCOMPARE(done.verified, 32);
    QCOMPARE(log.steps,
             Steps("write", 32) + QStringList{"idle"} + Steps("verify", 32) + QStringList{"idle"});
    const QList<SimRecord> writes = sim_->Received(CMD_WRITE_FREQ);
    QCOMPARE(writes.size(), 32);
    QCOMPARE(writes[0].bytes, Hex("55 AA 0B 58 01 43 30 01 00 44 00 01 00 01 1D"));
    for (int n = 1; n <= 32; ++n) {
        QCOMPARE(writes[n - 1].bytes, TestFrame(CMD_WRITE_FREQ, {uint8_t(n), 0x43, 0x30, Bcd(n),
                                                                 0x00, 0x44, 0x00, Bcd(n), 0x00}));
        QCOMPARE(sim_->State().Freq(n).tx, (PackedFreq{0x43, 0x30, Bcd(n), 0x00}));
    }
    const QList<SimRecord> reads = sim_->Received(CMD_READ_FREQ);
    QCOMPARE(reads.size(), 32);
    QCOMPARE(reads[0].bytes, Hex("55 AA 04 59 01 00 00 5E"));
    const Outcome<FrequencyPlan> read = ReadTable(radio, nullptr);
    QVERIFY(read.Ok());
    QCOMPARE(read.Value().Tx(12), QStringLiteral("433.01200"));
    QCOMPARE(read.Value().Rx(32), QStringLiteral("440.03200"));
}

// A pair that reads back otherwise: mismatch naming the channel, with both pairs' texts.
void RadioVerbsTest::tableVerifyMismatch() {
    Radio radio(Name(), kWaitMs);
    QVERIFY(!radio.OpenChecked({9600, ptNoParity}));
    TableProgress done;
    QVERIFY(!WriteTable(radio, Table(), done, nullptr));
    sim_->State().Freq(5).rx = {0x44, 0x00, 0x99, 0x00};
    const Done verified = VerifyTable(radio, Table(), done, nullptr);
    QVERIFY(verified);
    QCOMPARE(verified->kind, FailureKind::Mismatch);
    QCOMPARE(verified->channel, 5);
    QCOMPARE(verified->read, QStringLiteral("433.00500 440.09900"));
    QCOMPARE(verified->expected, QStringLiteral("433.00500 440.00500"));
    QCOMPARE(done.verified, 4);
    QVERIFY(!verified->written);
}

// The whole apply: checked line, settings, table, serial last; the result says so.
void RadioVerbsTest::applyPasses() {
    Radio radio(Name(), kWaitMs);
    ApplyJob job;
    job.settings.channel = 7;
    job.settings.serial = LineSettings{4800, ptOddParity};
    job.pairs = Table();
    ProgressLog log;
    const ApplyResult a = Apply(radio, job, log.Fn());
    QVERIFY(!a.failure);
    QCOMPARE(a.confirmed, (QList<Setting>{Setting::Channel, Setting::Serial}));
    QCOMPARE(a.table.written, 32);
    QCOMPARE(a.table.verified, 32);
    QCOMPARE(a.line, (LineSettings{4800, ptOddParity}));
    QCOMPARE(a.asksRepeated, 0);
    QVERIFY(!a.time.isEmpty());
    QCOMPARE(log.steps.count(QStringLiteral("idle")), 2);
    QCOMPARE(sim_->Serial().baud, 4800);
    QCOMPARE(int(sim_->State().channel), 7);
    const QList<QByteArray> heard = Heard(*sim_);
    QCOMPARE(heard.first(), kDetect);
    QCOMPARE(heard[1], Hex("55 AA 06 07 07 00 00 00 00 14"));
    QCOMPARE(heard[heard.size() - 2], Hex("55 AA 03 28 21 00 4C"));
    QCOMPARE(heard.last(), kDetect);
}

// A radio that goes silent at channel 5 of the table: no-answer naming the write command and
// the channel, the wait of each ask, and how many channels were written.
void RadioVerbsTest::applyNoAnswerNamesTheChannel() {
    connect(sim_.get(), &RadioSim::ReplySent, this, [this](const SimRecord&) {
        if (sim_->Received(CMD_WRITE_FREQ).size() == 4)
            sim_->SetLatency(10 * kWaitMs);  // its answers come too late from here on
    });
    Radio radio(Name(), kWaitMs);
    ApplyJob job;
    job.pairs = Table();
    const ApplyResult a = Apply(radio, job, nullptr);
    QVERIFY(a.failure);
    QCOMPARE(a.failure->kind, FailureKind::NoAnswer);
    QCOMPARE(ReasonCode(a.failure->kind), QStringLiteral("no-answer"));
    QCOMPARE(int(a.failure->command), int(CMD_WRITE_FREQ));
    QCOMPARE(a.failure->channel, 5);
    QCOMPARE(a.failure->waitMs, kWaitMs);
    QCOMPARE(a.failure->written, std::optional<int>(4));
    QCOMPARE(a.failure->port, Name());
    QCOMPARE(a.table.written, 4);
    QCOMPARE(a.asksRepeated, 1);
}

// A line that sends back every frame with no radio behind it: echo, after two asks.
void RadioVerbsTest::echoingLineIsEcho() {
    sim_->SetLoopback(true);
    Radio radio(Name(), kWaitMs);
    const Done opened = radio.OpenChecked({9600, ptNoParity});
    QVERIFY(opened);
    QCOMPARE(opened->kind, FailureKind::Echo);
    QCOMPARE(ReasonCode(opened->kind), QStringLiteral("echo"));
    QList<QByteArray> back;
    for (const SimRecord& r : sim_->Entries(SimWhat::Echo)) back << r.bytes;
    QCOMPARE(back, (QList<QByteArray>{kDetect, kDetect}));
    radio.Session().Close();  // an apply finds it out the same way
    Radio again(Name(), kWaitMs);
    ApplyJob job;
    job.settings.channel = 1;
    const ApplyResult a = Apply(again, job, nullptr);
    QVERIFY(a.failure);
    QCOMPARE(a.failure->kind, FailureKind::Echo);
}

// A radio on a line that echoes: the copies are taken out, the radio's values stay.
void RadioVerbsTest::echoOfARadioTakenOut() {
    sim_->SetEcho(true);
    sim_->State().channel = 0;  // its answer to the read is the read frame's very bytes
    Radio radio(Name(), kWaitMs);
    QVERIFY(!radio.OpenChecked({9600, ptNoParity}));
    QCOMPARE(radio.Session().LineEchoes(), RadioSession::Echo::Echoes);
    const Outcome<int> channel = Get(radio, Setting::Channel);
    QVERIFY(channel.Ok());
    QCOMPARE(channel.Value(), 0);
    QCOMPARE(Get(radio, Setting::Power).Value(), 4);
}

// The station's fingerprint tells the radio just set up from another on the same line.
void RadioVerbsTest::stationTellsTheSameRadio() {
    Radio radio(Name(), kWaitMs);
    QVERIFY(!radio.OpenChecked({9600, ptNoParity}));
    const auto last = ReadFingerprint(radio);
    QVERIFY(last.Ok() && last.Value());
    QCOMPARE(*last.Value(), (Fingerprint{{9600, ptNoParity}, 1, 4, 0x96}));
    QCOMPARE(IsSameRadio(radio, *last.Value(), PollWaitMs(0)).Value(), true);
    sim_->State().power = 2;  // another radio
    QCOMPARE(IsSameRadio(radio, *last.Value(), PollWaitMs(0)).Value(), false);
    QCOMPARE(PollWaitMs(0), 300);
    QCOMPARE(PollWaitMs(250), 600);
}

void RadioVerbsTest::checkComparesWhatTheRadioReports_data() {
    QTest::addColumn<CheckJob>("job");
    QTest::addColumn<QList<Difference>>("differences");
    QTest::addColumn<int>("tableReads");
    QTest::newRow("matches") << MatchingJob() << QList<Difference>{} << 32;
    CheckJob settingsOnly = MatchingJob();
    settingsOnly.pairs.reset();
    settingsOnly.settings.airRate = 9600;
    QTest::newRow("a profile without a table: none read")
        << settingsOnly << QList<Difference>{{"air-rate", "9600", "4800"}} << 0;
    CheckJob changed = MatchingJob();
    changed.settings.channel = 8;
    (*changed.pairs)[4].tx = {0x43, 0x35, 0x00, 0x00};  // 433.50000
    QTest::newRow("a setting and a channel differ")
        << changed << QList<Difference>{{"channel", "8", "7"}, {"TX5", "433.50000", "433.00500"}}
        << 32;
    CheckJob line = MatchingJob();
    line.settings.serial = LineSettings{19200, ptEvenParity};
    line.settings.power = 4;
    QTest::newRow("power and the serial line differ")
        << line
        << QList<Difference>{{"power", "4 (15DB)", "2 (5DB)"},
                             {"serial", "19200,even", "9600,none"}}
        << 32;
}

void RadioVerbsTest::checkComparesWhatTheRadioReports() {
    QFETCH(CheckJob, job);
    QFETCH(QList<Difference>, differences);
    QFETCH(int, tableReads);
    SetUpKnownRadio(*sim_);
    Radio radio(Name(), kWaitMs);
    const CheckResult c = Check(radio, job, nullptr);
    QVERIFY(!c.failure);
    QCOMPARE(c.differences, differences);
    QCOMPARE(c.Passed(), differences.isEmpty());
    QCOMPARE(c.notChecked, QStringList{"mode"});
    QCOMPARE(c.line, (LineSettings{9600, ptNoParity}));
    // Detect, the three reads, the frequency reads: nothing that sets or writes.
    const QList<QByteArray> heard = Heard(*sim_);
    QCOMPARE(heard.size(), 4 + tableReads);
    QCOMPARE(heard.mid(0, 4),
             (QList<QByteArray>{Hex("55 AA 04 27 00 00 00 2B"), Hex("55 AA 03 24 00 00 27"),
                                Hex("55 AA 03 53 00 00 56"), Hex("55 AA 03 23 00 00 26")}));
    for (int n = 1; n <= tableReads; ++n)
        QCOMPARE(heard[3 + n].left(5), Hex("55 AA 04 59") + char(n));
    QCOMPARE(int(sim_->State().channel), 7);
}

// A radio that does not answer is a failure, with nothing compared.
void RadioVerbsTest::checkOfASilentRadioFails() {
    sim_->SetSerial(19200, SimParity::Even);  // it does not hear 9600 none
    Radio radio(Name(), kWaitMs);
    const CheckResult c = Check(radio, MatchingJob(), nullptr);
    QVERIFY(c.failure);
    QCOMPARE(c.failure->kind, FailureKind::NoAnswer);
    QVERIFY(c.differences.isEmpty());
    QVERIFY(!c.Passed());
}

QTEST_MAIN(RadioVerbsTest)
#include "radio_verbs.moc"
