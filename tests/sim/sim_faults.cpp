// The simulated radio's fault switches, each seen from the tool's side of the line: dropped
// answers, split answers, echo, a loopback plug, garbage before answers, a flood of garbage,
// the adapter being unplugged and plugged in again, and a radio deaf while it switches its line.
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "link/codes.h"
#include "platform/portinfo.h"
#include "sim/radiosim.h"
#include "tests/portfolder.h"
#include "tests/sim_testline.h"

// Lets a SimParity travel through a test data column and QFETCH. It has to stand at global scope,
// ahead of the first addColumn<SimParity>.
Q_DECLARE_METATYPE(SimParity)

namespace {

// fromHex skips characters that are not hex digits, so frames may be written with or without
// spaces.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

const QByteArray DETECT = Hex("55AA04270000002B");
const QByteArray DETECT_REPLY = Hex("55AA02270029");
const QByteArray READ_CHANNEL = Hex("55AA0324000027");
const QByteArray CHANNEL_REPLY = Hex("55AA0324010028");
// How long to listen after a write before taking silence as the answer. It must exceed any latency
// a test sets, such as the 60 ms in echo().
constexpr int QUIET_MS = 150;

// A radio and a line to it at 9600 without parity. The line is declared second, so it is destroyed
// before the radio it is connected to.
struct Rig {
    std::unique_ptr<RadioSim> sim = std::make_unique<RadioSim>();
    TestLine line;

    bool Start(const QString& name) {
        // The radio must start first, because the line opens the link that the start creates; if
        // that fails, the line is not tried.
        return sim->Start(name) && line.Open(sim->LinkPath(), 9600, SimParity::None);
    }
    // Drops what arrived earlier, so the result and a later look at Bursts() cover this exchange
    // alone. An answer slower than waitMs is missing from the result and may turn up in the next
    // one.
    QByteArray Exchange(const QByteArray& bytes, int waitMs = QUIET_MS) {
        line.Clear();
        line.Write(bytes);
        line.Idle(waitMs);
        return line.Received();
    }
};

}  // namespace

class TestSimFaults : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void dropEveryNth_data();
    void dropEveryNth();
    void splitAnswer_data();
    void splitAnswer();
    void splitSerialSwitchWaitsForTheRest();
    void echo();
    void echoOnlyWhatIsHeard();
    void loopback_data();
    void loopback();
    void garbageBeforeEveryAnswer_data();
    void garbageBeforeEveryAnswer();
    void flood_data();
    void flood();
    void hangUpAndRestore();
    void deafAfterSerialChange_data();
    void deafAfterSerialChange();

  private:
    // A member, so the folder outlives the single tests and is removed together with the test
    // object.
    QTemporaryDir runtimeDir_;
};

void TestSimFaults::initTestCase() {
    QVERIFY(runtimeDir_.isValid());
    // Qt Test runs initTestCase before the other tests, so the variable is set before any radio in
    // this file is started.
    qputenv("XDG_RUNTIME_DIR", runtimeDir_.path().toLocal8Bit());
}

// answered: which of seven detects in a row get an answer.
void TestSimFaults::dropEveryNth_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("answered");
    QTest::newRow("off") << 0 << "yyyyyyy";
    // The count starts with the first answer after switching on, so with n = 2 answers 2, 4 and 6
    // are lost: three dropped, four sent.
    QTest::newRow("every 2nd") << 2 << "ynynyny";
    QTest::newRow("every 3rd") << 3 << "yynyyny";
    QTest::newRow("every one") << 1 << "nnnnnnn";
}

void TestSimFaults::dropEveryNth() {
    QFETCH(int, n);
    QFETCH(QString, answered);
    Rig rig;
    QVERIFY(rig.Start("ttySIMdrop"));
    rig.sim->SetDropEvery(n);
    QString got;
    for (int i = 0; i < answered.size(); ++i) {
        // Anything but the exact reply counts as 'n', a damaged answer included. The shorter wait
        // keeps seven exchanges per row quick.
        got += rig.Exchange(DETECT, 60) == DETECT_REPLY ? 'y' : 'n';
    }
    QCOMPARE(got, answered);
    QCOMPARE(rig.sim->Entries(SimWhat::Dropped).size(), int(answered.count('n')));
    QCOMPARE(rig.sim->Sent(RPL_DETECT).size(), int(answered.count('y')));
    QCOMPARE(rig.sim->Received(CMD_DETECT).size(), int(answered.size()));  // all were heard
}

void TestSimFaults::splitAnswer_data() {
    QTest::addColumn<int>("pause");
    QTest::addColumn<int>("tail");
    QTest::newRow("default") << RadioSim::DEFAULT_SPLIT_PAUSE_MS << RadioSim::DEFAULT_SPLIT_TAIL;
    // The channel reply has 7 bytes, so a tail of 4 gives 55 AA 03 first and 24 01 00 28 after the
    // pause.
    QTest::newRow("short pause, 4 bytes") << 80 << 4;
}

void TestSimFaults::splitAnswer() {
    QFETCH(int, pause);
    QFETCH(int, tail);
    Rig rig;
    QVERIFY(rig.Start("ttySIMsplit"));
    rig.sim->SetSplitReplies(true, pause, tail);
    // The second part comes only after the pause, so the pause is added to the usual wait.
    rig.Exchange(READ_CHANNEL, pause + QUIET_MS);
    const QList<TestLine::Chunk> bursts = rig.line.Bursts(20);
    QCOMPARE(bursts.size(), 2);
    QCOMPARE(bursts[0].bytes, CHANNEL_REPLY.left(CHANNEL_REPLY.size() - tail));
    QCOMPARE(bursts[1].bytes, CHANNEL_REPLY.right(tail));
    const double gap = TestLine::Ms(bursts[1].at - bursts[0].at);
    // One millisecond of slack below for rounding and 40 above for scheduling: a pause of 80
    // passes from 79 up to, but not including, 120.
    QVERIFY2(gap >= pause - 1 && gap < pause + 40, qPrintable(QString::number(gap)));
    const QList<SimRecord> parts = rig.sim->Entries(SimWhat::ReplyPart);
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[0].code, int(RPL_CHANNEL));
    // A split answer is recorded as two ReplyPart entries and not as a sent reply, so code that
    // counts Sent() does not see it.
    QVERIFY(rig.sim->Sent().isEmpty());  // no whole reply went out
    // Off again: whole answers.
    rig.sim->SetSplitReplies(false);
    QCOMPARE(rig.Exchange(READ_CHANNEL), CHANNEL_REPLY);
    QCOMPARE(rig.line.Bursts(20).size(), 1);
}

void TestSimFaults::splitSerialSwitchWaitsForTheRest() {
    Rig rig;
    QVERIFY(rig.Start("ttySIMsplitser"));
    rig.sim->SetSplitReplies(true);
    rig.line.Write(Hex("55 AA 03 28 26 00 51"));
    // This look must fall inside the pause, so the default pause has to be longer than 60 ms. By
    // then the first part is out and the old settings must still hold.
    rig.line.Idle(60);
    QCOMPARE(rig.sim->Serial().baud, 9600);  // the OK is not out yet
    rig.line.Idle(RadioSim::DEFAULT_SPLIT_PAUSE_MS + 40);
    QCOMPARE(rig.line.Received(), Hex("55AA02200022"));
    QCOMPARE(rig.sim->Serial(), (SerialSettings{19200, SimParity::Odd}));
}

void TestSimFaults::echo() {
    Rig rig;
    QVERIFY(rig.Start("ttySIMecho"));
    rig.sim->SetEcho(true);
    // The delay applies to the answer and not to the echo. It holds the two apart, so that they
    // arrive as separate bursts.
    rig.sim->SetLatency(60);
    const auto sentAt = rig.line.Write(DETECT);
    rig.line.Idle(QUIET_MS);
    const QList<TestLine::Chunk> bursts = rig.line.Bursts(20);
    QCOMPARE(bursts.size(), 2);
    QCOMPARE(bursts[0].bytes, DETECT);  // straight back
    QVERIFY(TestLine::Ms(bursts[0].at - sentAt) < 30);
    QCOMPARE(bursts[1].bytes, DETECT_REPLY);  // then the answer
    // Counted before the garbage below is sent, which is echoed as well.
    QCOMPARE(rig.sim->Entries(SimWhat::Echo).size(), 1);
    // Garbage is echoed too: it is heard, just not understood.
    QCOMPARE(rig.Exchange(Hex("0102")), Hex("0102"));
    rig.sim->SetEcho(false);
    QCOMPARE(rig.Exchange(Hex("0102")), QByteArray());
}

void TestSimFaults::echoOnlyWhatIsHeard() {
    RadioSim sim;
    QVERIFY(sim.Start("ttySIMechox"));
    sim.SetEcho(true);
    TestLine line;
    // The radio listens at 9600, so at 19200 it hears nothing it could echo. Rig is not used
    // because its Start opens the line at the radio's own settings.
    QVERIFY(line.Open(sim.LinkPath(), 19200, SimParity::None));
    line.Write(DETECT);
    line.Idle(QUIET_MS);
    QCOMPARE(line.Received(), QByteArray());
    QVERIFY(sim.Entries(SimWhat::Echo).isEmpty());
}

// A loopback plug returns whatever is sent at whatever settings, and no radio answers.
void TestSimFaults::loopback_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<SimParity>("parity");
    QTest::newRow("the radio's settings") << 9600 << SimParity::None;
    QTest::newRow("other settings") << 19200 << SimParity::Odd;
}

void TestSimFaults::loopback() {
    QFETCH(int, baud);
    QFETCH(SimParity, parity);
    RadioSim sim;
    QVERIFY(sim.Start("ttySIMloop"));
    sim.SetLoopback(true);
    TestLine line;
    QVERIFY(line.Open(sim.LinkPath(), baud, parity, true));
    // Two valid commands and two bytes that are no command: a plug returns them alike, and a radio
    // that still listened would add an answer to the first two.
    for (const QByteArray& bytes : {DETECT, READ_CHANNEL, Hex("0102")}) {
        line.Clear();
        line.Write(bytes);
        line.Idle(QUIET_MS);
        QCOMPARE(line.Received(), bytes);  // itself, and nothing after it
    }
    QVERIFY(sim.Received().isEmpty());
    QVERIFY(sim.Sent().isEmpty());
    const QList<SimRecord> echoes = sim.Entries(SimWhat::Echo);
    QCOMPARE(echoes.size(), 3);
    // Loopback and echo share one kind of record; the text tells them apart.
    QCOMPARE(echoes[0].text, QString("loopback"));
    // Plugged out again: the radio behind it answers at its own settings only.
    sim.SetLoopback(false);
    line.Clear();
    line.Write(DETECT);
    line.Idle(QUIET_MS);
    // The 9600 row gets its answer. The 19200 row gets silence, since its line never matched the
    // radio.
    QCOMPARE(line.Received(), baud == 9600 ? DETECT_REPLY : QByteArray());
}

void TestSimFaults::garbageBeforeEveryAnswer_data() {
    QTest::addColumn<QByteArray>("garbage");
    QTest::newRow("default") << RadioSim::DefaultGarbage();
    // Ends in a header of its own, so the line carries 01 55 AA 55 AA 02 27 00 29 and a reader has
    // to find the second header.
    QTest::newRow("custom") << Hex("0155AA");
}

void TestSimFaults::garbageBeforeEveryAnswer() {
    QFETCH(QByteArray, garbage);
    Rig rig;
    QVERIFY(rig.Start("ttySIMgarb"));
    rig.sim->SetGarbage(garbage);
    for (const auto& [command, answer] :
         {std::pair{DETECT, DETECT_REPLY}, std::pair{READ_CHANNEL, CHANNEL_REPLY}}) {
        QCOMPARE(rig.Exchange(command), garbage + answer);
        QCOMPARE(rig.line.Bursts(5).size(), 1);  // one write: garbage and answer together
    }
    // These counts come before the unanswered command below, which adds neither garbage nor a
    // reply.
    QCOMPARE(rig.sim->Entries(SimWhat::Noise).size(), 2);
    QCOMPARE(rig.sim->Sent().size(), 2);
    // Nothing is sent where there is no answer.
    QCOMPARE(rig.Exchange(Hex("55 AA 04 59 28 00 00 85")), QByteArray());
    rig.sim->SetGarbage({});
    QCOMPARE(rig.Exchange(DETECT), DETECT_REPLY);
}

void TestSimFaults::flood_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<SimParity>("parity");
    // A byte takes 10 bits on the line, start, eight data and stop, or 11 with parity: 9600 / 10 =
    // 960 and 1200 / 11 = 109.
    QTest::newRow("9600 none") << 9600 << SimParity::None;  // 960 bytes a second
    QTest::newRow("1200 even") << 1200 << SimParity::Even;  // 109 bytes a second
    QTest::newRow("38400 odd") << 38400 << SimParity::Odd;  // 3491 bytes a second
}

void TestSimFaults::flood() {
    QFETCH(int, baud);
    QFETCH(SimParity, parity);
    RadioSim sim;
    sim.SetSerial(baud, parity);
    QVERIFY(sim.Start("ttySIMflood"));
    TestLine line;
    QVERIFY(line.Open(sim.LinkPath(), baud, parity, true));
    constexpr int RUN_MS = 600;
    sim.SetFlood(true);
    QVERIFY(sim.Flooding());
    line.Idle(RUN_MS / 2);
    line.Write(DETECT);  // answered in the middle of the flood
    line.Idle(RUN_MS / 2);
    sim.SetFlood(false);
    // Collects bytes that were still on their way when the flood stopped, before the total is
    // taken.
    line.Idle(30);
    const QByteArray got = line.Received();
    // For 9600 without parity this is 960 * 0.6 s = 576 bytes, so the check below accepts a flood
    // between about 403 and 691. The range is wide because timers on a busy machine drift.
    const double expected = double(baud) / (parity == SimParity::None ? 10 : 11) * RUN_MS / 1000;
    const double flood = got.size() - DETECT_REPLY.size();
    QVERIFY2(flood > expected * 0.7 && flood < expected * 1.2,
             qPrintable(QString("%1 bytes, expected about %2").arg(flood).arg(expected)));
    // The reply must be in one piece: flood bytes may surround it but not fall between its bytes.
    QVERIFY(got.contains(DETECT_REPLY));
    // The reply holds a single 55, so the flood may not contain any; a stray one could look like
    // the start of a frame.
    QCOMPARE(got.count(char(0x55)), DETECT_REPLY.count(char(0x55)));  // no headers of its own
    // More than 20 separate chunks within the 600 ms.
    QVERIFY(line.Chunks().size() > RUN_MS / 30);                      // steady, not one lump
    // Off means off.
    line.Clear();
    line.Idle(100);
    QCOMPARE(line.Received().size(), 0);
}

// The link keeps its name across the unplugging while the terminal behind it goes away, so the
// line has to be closed and opened again after Restore().
void TestSimFaults::hangUpAndRestore() {
    Rig rig;
    QVERIFY(rig.Start("ttySIMplug"));
    QCOMPARE(rig.Exchange(DETECT), DETECT_REPLY);
    QVERIFY(WaitPastLinkTime(rig.sim->LinkPath()));
    rig.sim->HangUp();
    QVERIFY(!rig.sim->IsRunning());
    QVERIFY(QTest::qWaitFor([&] { return rig.line.HungUp(); }, 1000));  // the tool sees it go
    QVERIFY(QFileInfo(rig.sim->LinkPath()).isSymLink());                // the link dangles
    // and is not listed, even when another program has since been given the terminal number
    QVERIFY(!TCommSerialPortInfo::SimulatedPortNames().contains("ttySIMplug"));
    rig.line.Close();
    rig.sim->SetFlood(true);  // nothing to flood while unplugged
    QTest::qWait(60);
    QVERIFY(rig.sim->Entries(SimWhat::Flood).isEmpty());
    // Switched off before plugging in again; a running flood would mix with the last exchange,
    // which is compared byte for byte.
    rig.sim->SetFlood(false);

    QVERIFY(rig.sim->Restore());
    QVERIFY(rig.sim->IsRunning());
    QVERIFY(TCommSerialPortInfo::SimulatedPortNames().contains("ttySIMplug"));
    // After the restore the link must lead to the radio's present terminal.
    QCOMPARE(QFileInfo(rig.sim->LinkPath()).symLinkTarget(), rig.sim->SlavePath());
    QVERIFY(rig.line.Open(rig.sim->LinkPath(), 9600, SimParity::None));
    QCOMPARE(rig.Exchange(READ_CHANNEL), CHANNEL_REPLY);
}

// After its OK of a serial change (to the line it is at, so the tool's side stays as it is)
// the radio ignores what comes within its deaf time, and answers what comes after it.
void TestSimFaults::deafAfterSerialChange_data() {
    QTest::addColumn<int>("deafMs");
    QTest::newRow("not deaf") << 0;
    QTest::newRow("deaf 600 ms") << 600;
}

void TestSimFaults::deafAfterSerialChange() {
    QFETCH(int, deafMs);
    Rig rig;
    QVERIFY(rig.Start("ttySIMdeaf"));
    rig.sim->SetDeafAfterSerial(deafMs);
    QCOMPARE(rig.Exchange(Hex("55AA032800002B")), Hex("55AA02200022"));  // SET_SERIAL 9600 none
    const QByteArray inside = rig.Exchange(DETECT, 60);
    const QList<SimRecord> unheard = rig.sim->Entries(SimWhat::Unheard);
    if (deafMs == 0) {
        QCOMPARE(inside, DETECT_REPLY);
        QVERIFY(unheard.isEmpty());
        return;
    }
    QCOMPARE(inside, QByteArray());
    QCOMPARE(unheard.size(), 1);
    QCOMPARE(unheard[0].bytes, DETECT);
    QVERIFY2(unheard[0].text.contains("switching its line"), qPrintable(unheard[0].text));
    rig.line.Idle(deafMs);
    QCOMPARE(rig.Exchange(DETECT), DETECT_REPLY);
    QCOMPARE(rig.sim->Received(CMD_DETECT).size(), 1);  // the one after the deaf time
}

QTEST_GUILESS_MAIN(TestSimFaults)
#include "sim_faults.moc"
