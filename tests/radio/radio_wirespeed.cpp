// The radio library at the speed of the wire, against the simulated radio in this process on a
// real pseudo-terminal: an exchange ends on the answer's last byte, an answer in pieces is one
// answer, the wait for a radio to switch its line after a serial change, and the detection
// scan's order and its second pass for a slow radio.
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "radio/verbs.h"
#include "sim/radiosim.h"
#include "tests/testframe.h"

namespace {

const QByteArray kDetect = Hex("55 AA 04 27 00 00 00 2B");
const QByteArray kReadChannel = Hex("55 AA 03 24 00 00 27");

// The line each detect frame reached the radio at, as its record says: "radio" for a frame it
// heard, the tool's line ("line 19200 odd, radio ...") for one it did not.
QStringList LinesTried(const RadioSim& sim) {
    static const QRegularExpression kLine(QStringLiteral("line (\\d+ [\\w/]+),"));
    QStringList lines;
    for (const SimRecord& r : sim.Record()) {
        if (r.dir != SimDir::Received || r.bytes != kDetect) continue;
        if (r.heard) {
            lines << QStringLiteral("radio");
        } else {
            const auto match = kLine.match(r.text);
            lines << (match.hasMatch() ? match.captured(1) : r.text);
        }
    }
    return lines;
}

// The time from each reply the radio wrote to the next command it heard.
QList<double> GapsAfterReplies(const RadioSim& sim) {
    QList<double> gaps;
    double replied = -1;  // none since the last command
    for (const SimRecord& r : sim.Record()) {
        if (r.dir == SimDir::Sent && r.what == SimWhat::Reply) replied = r.ms;
        if (r.dir == SimDir::Received && r.what == SimWhat::Command && replied >= 0) {
            gaps << r.ms - replied;
            replied = -1;
        }
    }
    return gaps;
}

LineSettings Line(int baud, TParity parity) {
    return LineSettings{baud, parity};
}

}  // namespace

Q_DECLARE_METATYPE(LineSettings)
Q_DECLARE_METATYPE(std::optional<LineSettings>)

class RadioWireSpeedTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void exchangeEndsOnTheWholeFrame();
    void answerInTwoPiecesIsOneAnswer();
    void quietAfterTheSerialChange_data();
    void quietAfterTheSerialChange();
    void scanOrder_data();
    void scanOrder();
    void scanTriesTheLineLastFoundOnThePort();
    void slowRadioFoundByTheSecondPass();

  private:
    // A port of its own for each test: where a scan found a radio is kept by port name.
    QString Name() const {
        return QStringLiteral("ttySIMw%1n%2").arg(QCoreApplication::applicationPid()).arg(count_);
    }
    QTemporaryDir runtime_;
    std::unique_ptr<RadioSim> sim_;
    int count_ = 0;
};

void RadioWireSpeedTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
}

void RadioWireSpeedTest::init() {
    ++count_;
    sim_ = std::make_unique<RadioSim>();
    sim_->SetStrictParity(true);
    QVERIFY2(sim_->Start(Name()), qPrintable(sim_->ErrorString()));
}

void RadioWireSpeedTest::cleanup() {
    sim_.reset();
}

// Ten reads at 9600 bit/s: each next command follows the reply after the quiet (4 ms at this
// rate), and well before the 50 ms idle gap that ends a package would have passed.
void RadioWireSpeedTest::exchangeEndsOnTheWholeFrame() {
    sim_->State().channel = 12;
    Radio radio(Name(), 0);
    QVERIFY(!radio.OpenChecked(Line(9600, ptNoParity)));
    for (int i = 0; i < 10; ++i) {
        const Outcome<int> channel = Get(radio, Setting::Channel);
        QVERIFY(channel.Ok());
        QCOMPARE(channel.Value(), 12);
    }
    QList<double> gaps = GapsAfterReplies(*sim_);
    QCOMPARE(gaps.size(), 10);
    for (double gap : gaps) QVERIFY2(gap >= 4.0, qPrintable(QString::number(gap)));
    std::sort(gaps.begin(), gaps.end());
    QVERIFY2(gaps[gaps.size() / 2] < 40.0, qPrintable(QString::number(gaps[gaps.size() / 2])));
}

// The radio writes its reply in two pieces 20 ms apart: one answer, nothing asked twice.
void RadioWireSpeedTest::answerInTwoPiecesIsOneAnswer() {
    sim_->State().channel = 5;
    Radio radio(Name(), 0);
    QVERIFY(!radio.OpenChecked(Line(9600, ptNoParity)));
    sim_->SetSplitReplies(true, 20);
    const Outcome<int> channel = Get(radio, Setting::Channel);
    QVERIFY(channel.Ok());
    QCOMPARE(channel.Value(), 5);
    QCOMPARE(radio.Session().AsksRepeated(), 0);
    QList<QByteArray> heard;
    for (const SimRecord& r : sim_->Received()) heard << r.bytes;
    QCOMPARE(heard, (QList<QByteArray>{kDetect, kReadChannel}));
    QCOMPARE(sim_->Entries(SimWhat::ReplyPart).size(), 2);
}

// The radio is deaf for 40 ms after its OK of a serial change. The next frame waits at least
// 50 ms from that OK (or the pace, when longer), so the radio hears it the first time.
void RadioWireSpeedTest::quietAfterTheSerialChange_data() {
    QTest::addColumn<LineSettings>("from");
    QTest::addColumn<LineSettings>("to");
    QTest::addColumn<int>("paceMs");
    QTest::addColumn<double>("leastMs");
    QTest::newRow("9600 to 19200")
        << Line(9600, ptNoParity) << Line(19200, ptNoParity) << 0 << 50.0;
    QTest::newRow("38400 to 1200 even, pace 80")
        << Line(38400, ptNoParity) << Line(1200, ptEvenParity) << 80 << 80.0;
}

void RadioWireSpeedTest::quietAfterTheSerialChange() {
    QFETCH(LineSettings, from);
    QFETCH(LineSettings, to);
    QFETCH(int, paceMs);
    QFETCH(double, leastMs);
    sim_->SetSerial(from.baud, from.parity == ptNoParity ? SimParity::None : SimParity::Odd);
    sim_->SetDeafAfterSerial(40);
    Radio radio(Name(), 0, paceMs);
    QVERIFY(!radio.OpenChecked(from));
    QVERIFY(!SetSerial(radio, to));
    QCOMPARE(radio.Session().AsksRepeated(), 0);
    QVERIFY(radio.RadioLine() == to);
    QVERIFY(sim_->Entries(SimWhat::Unheard).isEmpty());
    // After the first detect's answer, then after the serial change's OK.
    const QList<double> gaps = GapsAfterReplies(*sim_);
    QCOMPARE(gaps.size(), 2);
    QVERIFY2(gaps[1] >= leastMs, qPrintable(QString::number(gaps[1])));
}

void RadioWireSpeedTest::scanOrder_data() {
    QTest::addColumn<LineSettings>("radio");
    QTest::addColumn<LineSettings>("start");
    QTest::addColumn<std::optional<LineSettings>>("first");
    QTest::addColumn<QStringList>("tried");
    QTest::newRow("the profile's line first")
        << Line(19200, ptEvenParity) << Line(9600, ptNoParity)
        << std::optional(Line(19200, ptEvenParity)) << QStringList{"radio"};
    QTest::newRow("9600 none, then on from the start")
        << Line(38400, ptOddParity) << Line(9600, ptNoParity) << std::optional<LineSettings>()
        << QStringList{"9600 none/even",  "9600 odd",  "9600 even",
                       "19200 none/even", "19200 odd", "19200 even",
                       "38400 none/even", "radio",     "radio"};
    QTest::newRow("profile, 9600 none, then from the start, wrapping")
        << Line(1200, ptEvenParity) << Line(38400, ptOddParity)
        << std::optional(Line(4800, ptEvenParity))
        << QStringList{"4800 even",      "9600 none/even", "38400 odd", "38400 even",
                       "1200 none/even", "1200 odd",       "radio",     "radio"};
}

// The lines tried, in order, as the radio's record shows them (a pseudo-terminal cannot show
// no parity apart from even: the record says "none/even"). Found after the first step, the
// radio is asked once more at its line (an answer there could be a late one to an earlier step).
void RadioWireSpeedTest::scanOrder() {
    QFETCH(LineSettings, radio);
    QFETCH(LineSettings, start);
    QFETCH(std::optional<LineSettings>, first);
    QFETCH(QStringList, tried);
    sim_->SetSerial(radio.baud, SimParity(radio.parity));
    Radio r(Name(), 0);
    const Outcome<LineSettings> found = r.Detect(start, nullptr, first);
    QVERIFY(found.Ok());
    QCOMPARE(found.Value(), radio);
    QCOMPARE(LinesTried(*sim_), tried);
}

// A second scan on the same port tries the line the first found right after the profile's.
void RadioWireSpeedTest::scanTriesTheLineLastFoundOnThePort() {
    sim_->SetSerial(2400, SimParity::Odd);
    Radio r(Name(), 0);
    QVERIFY(r.Detect(Line(1200, ptNoParity), nullptr).Ok());
    r.Session().Close();
    sim_->ClearRecord();
    Radio again(Name(), 0);
    const Outcome<LineSettings> found =
        again.Detect(Line(1200, ptNoParity), nullptr, Line(19200, ptNoParity));
    QVERIFY(found.Ok());
    QCOMPARE(found.Value(), Line(2400, ptOddParity));
    QCOMPARE(LinesTried(*sim_), (QStringList{"19200 none/even", "radio", "radio"}));
}

// A radio that answers after 400 ms misses every step of the first pass (150 ms after the
// frame); the second pass waits the full answer wait (600 ms here) and finds it. The step at
// which its late answer came is asked again and not taken.
void RadioWireSpeedTest::slowRadioFoundByTheSecondPass() {
    sim_->SetSerial(9600, SimParity::Odd);
    sim_->SetLatency(400);
    Radio r(Name(), 600);
    int lastStep = 0;
    const Outcome<LineSettings> found = r.Detect(Line(9600, ptNoParity), [&](const Progress& p) {
        if (p.step == Progress::Step::Scanning) lastStep = p.n;
    });
    QVERIFY(found.Ok());
    QCOMPARE(found.Value(), Line(9600, ptOddParity));
    QCOMPARE(lastStep, 18 + 2);
    QStringList tried = LinesTried(*sim_);
    tried.erase(std::unique(tried.begin(), tried.end()), tried.end());  // the asks once more
    QCOMPARE(tried,
             (QStringList{"9600 none/even", "radio",          "9600 even",       "19200 none/even",
                          "19200 odd",      "19200 even",     "38400 none/even", "38400 odd",
                          "38400 even",     "1200 none/even", "1200 odd",        "1200 even",
                          "2400 none/even", "2400 odd",       "2400 even",       "4800 none/even",
                          "4800 odd",       "4800 even",      "9600 none/even",  "radio"}));
}

QTEST_GUILESS_MAIN(RadioWireSpeedTest)
#include "radio_wirespeed.moc"
