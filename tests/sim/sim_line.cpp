// The simulated radio on its pseudo-terminal, driven in-process from the tool's side of the
// line: the port link, answers and their timing, hearing, serial switching, input framing,
// the receive test and the port being closed and reopened.
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "link/codes.h"
#include "platform/portinfo.h"
#include "platform/qzcommdevice.h"
#include "sim/radiosim.h"
#include "tests/portfolder.h"
#include "tests/sim_testline.h"
#include "tests/testframe.h"

// addColumn and QFETCH carry row values through the metatype system, so these enums are declared
// here at global scope, ahead of the data functions that use them as columns.
Q_DECLARE_METATYPE(SimParity)
Q_DECLARE_METATYPE(WriteReplyMode)
Q_DECLARE_METATYPE(QSerialPort::Parity)

namespace {

// A frame is 55 AA, a length, a code, data and a two-byte sum with the high byte first. The length
// is the frame size minus 4, and the sum runs from the length byte to the last data byte. Here 8
// bytes give length 04, and 04+27+00+00 gives 00 2B. Frames written out by hand below must keep to
// this, unless the case wants a bad sum.
const QByteArray DETECT = Hex("55AA04270000002B");
const QByteArray DETECT_REPLY = Hex("55AA02270029");
const QByteArray OK = Hex("55AA02200022");
constexpr int QUIET_MS = 150;  // long enough for any answer that was coming

// User plus system time of the whole process, so the simulator's work is counted along with the
// test's. Seconds are scaled up and microseconds down: 1 s and 250000 us give 1250 ms. Only the
// difference between two calls means anything to a test.
double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A started simulator and the tool's side of its line.
struct Rig {
    // Declared before line, so it is destroyed after it: the tool's side goes away while the
    // simulator's terminal still exists.
    std::unique_ptr<RadioSim> sim = std::make_unique<RadioSim>();
    TestLine line;

    // Radio and line get the same settings, so a fresh rig is heard. The line is opened only if
    // the simulator started, because the link it opens is made by that start. The last argument
    // turns on input parity checking, without which even parity would not show on the terminal.
    bool Start(const QString& name, SerialSettings serial = {}) {
        sim->SetSerial(serial);
        return sim->Start(name) && line.Open(sim->LinkPath(), serial.baud, serial.parity, true);
    }
    // Sends bytes and collects what comes back within waitMs.
    QByteArray Exchange(const QByteArray& bytes, int waitMs = QUIET_MS) {
        // Drops what earlier exchanges left behind, so the result, and any later look at the
        // line's bursts, covers this exchange alone. Bytes that arrive late from a previous
        // command still count, which is why waits must outlast the expected answer.
        line.Clear();
        line.Write(bytes);
        line.Idle(waitMs);
        return line.Received();
    }
};

}  // namespace

// Each test starts its own simulator under its own port name, writes raw bytes from the tool's
// side and compares two views: the bytes and times seen on the line, and the simulator's own
// record and signals. Data functions supply the rows for the tests of the same name. The tests
// share only the private port directory set up by initTestCase, which has to be in place before a
// simulator starts; radio state does not carry over from one test or row to the next.
class TestSimLine : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void linkCreatedAndRemoved();
    void staleLinkReplaced();
    void newerSimulatorsLinkKept();
    void badNameRefused();
    void commandAnswers_data();
    void commandAnswers();
    void answerIsOneBurstAfterLatency_data();
    void answerIsOneBurstAfterLatency();
    void hearing_data();
    void hearing();
    void setSerialAnswersThenSwitches_data();
    void setSerialAnswersThenSwitches();
    void inputAcrossWrites_data();
    void inputAcrossWrites();
    void badSumRecordedNotAnswered();
    void writeFreqModesAndStoredValues_data();
    void writeFreqModesAndStoredValues();
    void receiveTestSendsLevels();
    void airChannelAndStopBurstRecorded();
    void recordAndSignals();
    void portClosedAndReopenedWithoutSpinning();
    void bytesSentWhilePortClosedAreDropped();
    void qserialPort_data();
    void qserialPort();

  private:
    // Lives as long as the test object, so the directory outlasts every simulator and is removed
    // with its contents at the end.
    QTemporaryDir runtimeDir_;
};

void TestSimLine::initTestCase() {
    // Our own port directory: nothing here meets the links of a simulator someone else runs.
    QVERIFY(runtimeDir_.isValid());
    // Owner-only access, as a runtime directory is expected to have.
    QVERIFY(QFile::setPermissions(runtimeDir_.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Must run before the port directory is first asked for. If this function fails, Qt Test skips
    // the other tests, so they cannot fall back on the user's real runtime directory.
    qputenv("XDG_RUNTIME_DIR", runtimeDir_.path().toLocal8Bit());
}

void TestSimLine::linkCreatedAndRemoved() {
    // Kept outside the block so that the path can still be checked once the simulator is
    // destroyed.
    QString link;
    {
        RadioSim sim;
        QVERIFY2(sim.Start("ttySIMa"), qPrintable(sim.ErrorString()));
        link = sim.LinkPath();
        QCOMPARE(link, TCommSerialPortInfo::SimulatedPortDir() + "/ttySIMa");
        const QFileInfo info(link);
        QVERIFY(info.isSymLink());
        QCOMPARE(info.symLinkTarget(), sim.SlavePath());
        QVERIFY(sim.SlavePath().startsWith("/dev/pts/"));
        QVERIFY(TCommSerialPortInfo::SimulatedPortNames().contains("ttySIMa"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(TCommSerialPortInfo::SimulatedPortDir()), &st), 0);
        // The mask strips the file type bits from st_mode and leaves the permissions, which must
        // be the owner's alone.
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
    }
    // isSymLink looks at the link itself, not its target. A link left behind with its terminal
    // gone would still be caught here, where a plain existence check would miss it.
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(!TCommSerialPortInfo::SimulatedPortNames().contains("ttySIMa"));
}

void TestSimLine::staleLinkReplaced() {
    // The folder has to exist first: QFile::link does not create missing directories, and no
    // simulator has started yet in this test to do it.
    QVERIFY(MakePrivatePortFolder());
    const QString link = TCommSerialPortInfo::SimulatedPortDir() + "/ttySIMstale";
    QVERIFY(QFile::link("/dev/pts/no-such-terminal", link));
    // A link whose terminal is gone must not be offered as a port, even though its entry is still
    // in the folder.
    QVERIFY(!TCommSerialPortInfo::SimulatedPortNames().contains("ttySIMstale"));
    Rig rig;
    QVERIFY(rig.Start("ttySIMstale"));
    QCOMPARE(QFileInfo(link).symLinkTarget(), rig.sim->SlavePath());
    QCOMPARE(rig.Exchange(DETECT), DETECT_REPLY);
}

void TestSimLine::newerSimulatorsLinkKept() {
    auto older = std::make_unique<RadioSim>();
    QVERIFY(older->Start("ttySIMdup"));
    Rig newer;
    // The older simulator is still running, so this start has to take over a link that is live,
    // not a stale one as in the test above.
    QVERIFY(newer.Start("ttySIMdup"));
    QVERIFY(older->SlavePath() != newer.sim->SlavePath());
    older.reset();  // must not take the newer simulator's link with it
    QCOMPARE(QFileInfo(newer.sim->LinkPath()).symLinkTarget(), newer.sim->SlavePath());
    QCOMPARE(newer.Exchange(DETECT), DETECT_REPLY);
}

void TestSimLine::badNameRefused() {
    // A slash or ".." would make the path something other than a plain entry in the port folder. A
    // refused start must leave an error text and a simulator that is not running.
    for (const QString& name : {QString(""), QString("a/b"), QString("..")}) {
        RadioSim sim;
        QVERIFY(!sim.Start(name));
        QVERIFY(!sim.ErrorString().isEmpty());
        QVERIFY(!sim.IsRunning());
    }
}

void TestSimLine::commandAnswers_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");
    const QByteArray none;
    QTest::newRow("detect") << DETECT << DETECT_REPLY;
    QTest::newRow("read channel") << Hex("55AA0324000027") << Hex("55AA0324010028");
    QTest::newRow("read air rate") << Hex("55AA0323000026") << Hex("55AA03239600BC");
    QTest::newRow("read power") << Hex("55AA0353000056") << Hex("55AA035304005A");
    QTest::newRow("set channel") << Hex("55AA0607050000000012") << OK;
    QTest::newRow("set air rate") << Hex("55AA0420059600BF") << OK;
    QTest::newRow("set power") << Hex("55AA033304003A") << OK;
    QTest::newRow("set mode") << Hex("55AA0381110095") << OK;
    QTest::newRow("set frame head") << Hex("55AA0382A5012A") << OK;
    QTest::newRow("freq up 1k") << Hex("55AA03510A005E") << OK;
    QTest::newRow("freq down 1k") << Hex("55 AA 03 52 0A 00 5F") << OK;
    QTest::newRow("freq up 100") << Hex("55 AA 03 71 00 00 74") << OK;
    QTest::newRow("freq down 100") << Hex("55 AA 03 72 00 00 75") << OK;
    QTest::newRow("test carrier") << Hex("55 AA 03 67 00 00 6A") << OK;
    QTest::newRow("test 01") << Hex("55 AA 03 69 00 00 6C") << OK;
    QTest::newRow("test stop") << Hex("55 AA 03 68 00 00 6B") << OK;
    QTest::newRow("set serial unchanged") << Hex("55AA032800002B") << OK;
    QTest::newRow("read freq 17") << Hex("55AA04591100006E")
                                  << Hex("55AA0B5911435125004421250001B8");
    QTest::newRow("write freq") << Hex("55AA0B580143312500433125000196") << OK;
    // Indexes 0 and 33 (0x21) are just outside what the radio stores. The frames themselves are
    // well formed, yet the radio stays silent instead of sending an error reply.
    QTest::newRow("read freq 0") << Hex("55 AA 04 59 00 00 00 5D") << none;
    QTest::newRow("read freq 33") << Hex("55 AA 04 59 21 00 00 7E") << none;
    QTest::newRow("air set channel") << Hex("55AA069603000000009F") << none;
    QTest::newRow("unknown code") << Hex("55 AA 03 42 00 00 45") << none;
    // The read channel command with its sum one too high: 03+24+00 is 27, not 28.
    QTest::newRow("bad sum") << Hex("55AA0324000028") << none;
}

void TestSimLine::commandAnswers() {
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    // A new simulator for each row, so a set command in one row cannot change what a later row
    // reads.
    Rig rig;
    QVERIFY(rig.Start("ttySIMcmd"));
    // Compared as hex text, so that a failure prints readable bytes.
    QCOMPARE(HexBytes(rig.Exchange(command)), HexBytes(answer));
}

void TestSimLine::answerIsOneBurstAfterLatency_data() {
    QTest::addColumn<int>("latency");
    QTest::newRow("immediate") << 0;
    QTest::newRow("default") << RadioSim::DEFAULT_LATENCY_MS;
    QTest::newRow("60 ms") << 60;
    QTest::newRow("150 ms") << 150;
}

void TestSimLine::answerIsOneBurstAfterLatency() {
    QFETCH(int, latency);
    Rig rig;
    QVERIFY(rig.Start("ttySIMlat"));
    rig.sim->SetLatency(latency);
    const QByteArray read = Hex("55 AA 04 59 09 00 00 66");
    const auto sentAt = rig.line.Write(read);
    // 15 is the full size of a frequency reply: its length byte 0B is 11, plus 4. The wait grows
    // with the latency so that slow rows do not time out.
    QVERIFY(rig.line.WaitForBytes(15, latency + 1000));
    // Keeps listening after the last expected byte, so a second burst or stray extra bytes would
    // show up in the checks below.
    rig.line.Idle(40);
    const QList<TestLine::Chunk> bursts = rig.line.Bursts(5);
    QCOMPARE(bursts.size(), 1);
    QCOMPARE(bursts[0].bytes.size(), 15);
    const double delay = TestLine::Ms(bursts[0].at - sentAt);
    // At most 1 ms early, to allow for rounding, and under 40 ms late, to allow for scheduling.
    // For a latency of 60 the accepted range is 59 up to, but not including, 99 + 1 ms.
    QVERIFY2(delay >= latency - 1 && delay < latency + 40, qPrintable(QString::number(delay)));
    // The record tells the same story.
    const QList<SimRecord> in = rig.sim->Received(CMD_READ_FREQ);
    const QList<SimRecord> out = rig.sim->Sent(RPL_FREQ);
    QCOMPARE(in.size(), 1);
    QCOMPARE(out.size(), 1);
    QVERIFY(out[0].ms - in[0].ms >= latency - 1);
    QCOMPARE(out[0].bytes, bursts[0].bytes);
}

// The line's settings against the radio's. inpck: the tool also sets input parity checking,
// which is what lets a pseudo-terminal show even parity.
void TestSimLine::hearing_data() {
    QTest::addColumn<int>("simBaud");
    QTest::addColumn<SimParity>("simParity");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<int>("lineBaud");
    QTest::addColumn<SimParity>("lineParity");
    QTest::addColumn<bool>("inpck");
    QTest::addColumn<bool>("heard");
    using P = SimParity;
    QTest::newRow("9600 none") << 9600 << P::None << false << 9600 << P::None << true << true;
    QTest::newRow("1200 odd") << 1200 << P::Odd << false << 1200 << P::Odd << false << true;
    QTest::newRow("38400 even") << 38400 << P::Even << false << 38400 << P::Even << true << true;
    QTest::newRow("rate differs") << 9600 << P::None << false << 19200 << P::None << true << false;
    QTest::newRow("rate differs 2") << 4800 << P::Odd << false << 2400 << P::Odd << true << false;
    QTest::newRow("line odd, radio none")
        << 9600 << P::None << false << 9600 << P::Odd << false << false;
    QTest::newRow("line none, radio odd")
        << 9600 << P::Odd << false << 9600 << P::None << true << false;
    QTest::newRow("line odd, radio even")
        << 9600 << P::Even << false << 9600 << P::Odd << true << false;
    QTest::newRow("line even, radio odd")
        << 9600 << P::Odd << false << 9600 << P::Even << true << false;
    QTest::newRow("line even marked, radio none")
        << 9600 << P::None << false << 9600 << P::Even << true << false;
    // This mismatch needs strict. To a lenient radio at even, a line at no parity looks the same
    // as an unmarked even one and would be heard.
    QTest::newRow("line none, radio even, strict")
        << 9600 << P::Even << true << 9600 << P::None << true << false;
    // Without INPCK a pseudo-terminal shows even parity as no parity: heard by a radio at either
    // unless strict.
    QTest::newRow("line even unmarked, radio even")
        << 9600 << P::Even << false << 9600 << P::Even << false << true;
    QTest::newRow("line even unmarked, radio none")
        << 9600 << P::None << false << 9600 << P::Even << false << true;
    QTest::newRow("line even unmarked, radio even, strict")
        << 9600 << P::Even << true << 9600 << P::Even << false << false;
}

void TestSimLine::hearing() {
    QFETCH(int, simBaud);
    QFETCH(SimParity, simParity);
    QFETCH(bool, strict);
    QFETCH(int, lineBaud);
    QFETCH(SimParity, lineParity);
    QFETCH(bool, inpck);
    QFETCH(bool, heard);
    RadioSim sim;
    sim.SetSerial(simBaud, simParity);
    sim.SetStrictParity(strict);
    QVERIFY(sim.Start("ttySIMhear"));
    TestLine line;
    QVERIFY(line.Open(sim.LinkPath(), lineBaud, lineParity, inpck));
    line.Write(DETECT);
    line.Idle(QUIET_MS);
    QCOMPARE(line.Received(), heard ? DETECT_REPLY : QByteArray());
    const QList<SimRecord> unheard = sim.Entries(SimWhat::Unheard);
    // Bytes at the wrong settings leave one Unheard entry and stay out of Received(), so a test
    // that counts commands does not count what the radio could not hear.
    QCOMPARE(unheard.size(), heard ? 0 : 1);
    QCOMPARE(sim.Received().size(), heard ? 1 : 0);
    if (!heard) {
        QCOMPARE(unheard[0].bytes, DETECT);
        QVERIFY(!unheard[0].heard);
        QCOMPARE(unheard[0].dir, SimDir::Received);
        // The code is still worked out for unheard bytes, so the record can name the command that
        // was missed.
        QCOMPARE(unheard[0].code, int(CMD_DETECT));
        QVERIFY2(unheard[0].text.startsWith("DETECT unheard: line "), qPrintable(unheard[0].text));
    }
}

void TestSimLine::setSerialAnswersThenSwitches_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("baud");
    QTest::addColumn<SimParity>("parity");
    // In these rows the low digit goes with the rate and the high digit with the parity: 0x26 is
    // 19200 odd, 0x37 is 38400 even, 0x03 is 1200 none.
    QTest::newRow("19200 odd") << 0x26 << 19200 << SimParity::Odd;
    QTest::newRow("38400 even") << 0x37 << 38400 << SimParity::Even;
    QTest::newRow("1200 none") << 0x03 << 1200 << SimParity::None;
}

void TestSimLine::setSerialAnswersThenSwitches() {
    QFETCH(int, value);
    QFETCH(int, baud);
    QFETCH(SimParity, parity);
    Rig rig;
    QVERIFY(rig.Start("ttySIMser"));
    // Attached before the command is sent, since a spy sees only signals emitted after it is made.
    QSignalSpy changed(rig.sim.get(), &RadioSim::SerialChanged);
    QCOMPARE(rig.Exchange(TestFrame(CMD_SET_SERIAL, {uint8_t(value)})), OK);  // at the old rate
    QCOMPARE(rig.sim->Serial(), (SerialSettings{baud, parity}));
    QCOMPARE(changed.size(), 1);
    // The old settings are noise now.
    QCOMPARE(rig.Exchange(DETECT), QByteArray());
    QCOMPARE(rig.sim->Entries(SimWhat::Unheard).size(), 1);
    // The tool reopens at the new settings and is answered.
    rig.line.Close();
    QVERIFY(rig.line.Open(rig.sim->LinkPath(), baud, parity, true));
    QCOMPARE(rig.Exchange(DETECT), DETECT_REPLY);
}

// chunks are written with gapMs between them; answer: all that comes back.
void TestSimLine::inputAcrossWrites_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QByteArray>("answer");
    using L = QList<QByteArray>;
    const QByteArray read = Hex("55AA0324000027");
    const QByteArray channel = Hex("55AA0324010028");
    // The 55 here is followed by 13, not AA, and the AA stands alone, so neither may be taken for
    // the start of a frame.
    QTest::newRow("garbage first") << L{Hex("00FF5513AA") + read} << 0 << channel;
    // A real header, but with length 7E, which would call for 130 bytes. The radio must not
    // swallow the good command behind it while waiting for them.
    QTest::newRow("false header first") << L{Hex("55AA7E01") + read} << 0 << channel;
    QTest::newRow("garbage written before") << L{Hex("1234"), read} << 20 << channel;
    QTest::newRow("split in two") << L{read.left(3), read.mid(3)} << 20 << channel;
    QTest::newRow("byte by byte") << L{read.mid(0, 1), read.mid(1, 1), read.mid(2, 1),
                                       read.mid(3, 1), read.mid(4, 1), read.mid(5, 1),
                                       read.mid(6, 1)}
                                  << 5 << channel;
    QTest::newRow("two commands in one write") << L{read + DETECT} << 0 << channel + DETECT_REPLY;
    // The sum should be 27. Only the bad frame is lost; the command directly behind it in the same
    // write is still answered.
    QTest::newRow("bad sum then good") << L{Hex("55AA0324000026") + DETECT} << 0 << DETECT_REPLY;
    // The pause outlasts the frame timeout by 70 ms, so the first four bytes are given up and the
    // last three cannot complete them.
    QTest::newRow("rest comes too late")
        << L{read.left(4), read.mid(4)} << RadioSim::DEFAULT_FRAME_TIMEOUT_MS + 70 << QByteArray();
    // The abandoned four bytes must not be joined to the whole frame that follows, or that good
    // command would be lost too.
    QTest::newRow("given-up part then whole")
        << L{read.left(4), read} << RadioSim::DEFAULT_FRAME_TIMEOUT_MS + 70 << channel;
}

void TestSimLine::inputAcrossWrites() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, gapMs);
    QFETCH(QByteArray, answer);
    Rig rig;
    QVERIFY(rig.Start("ttySIMin"));
    for (const QByteArray& chunk : chunks) {
        rig.line.Write(chunk);
        if (gapMs > 0) rig.line.Idle(gapMs);
    }
    // Nothing is cleared between chunks, so an unwanted answer to an early chunk would also be in
    // the bytes compared here.
    rig.line.Idle(QUIET_MS);
    QCOMPARE(HexBytes(rig.line.Received()), HexBytes(answer));
}

void TestSimLine::badSumRecordedNotAnswered() {
    Rig rig;
    QVERIFY(rig.Start("ttySIMsum"));
    const QByteArray bad = Hex("55AA02200023");
    // An OK frame whose sum is 23 instead of 22. It is kept as garbage, not as a command, but
    // marked heard, because the line settings matched and only the content was wrong.
    QCOMPARE(rig.Exchange(bad), QByteArray());
    QVERIFY(rig.sim->Received().isEmpty());
    const QList<SimRecord> garbage = rig.sim->Entries(SimWhat::Garbage);
    QCOMPARE(garbage.size(), 1);
    QCOMPARE(garbage[0].bytes, bad);
    QVERIFY(garbage[0].heard);
}

void TestSimLine::writeFreqModesAndStoredValues_data() {
    QTest::addColumn<WriteReplyMode>("mode");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("ok") << WriteReplyMode::Ok << OK;
    QTest::newRow("written") << WriteReplyMode::Written << Hex("55AA0258005A");
    QTest::newRow("both") << WriteReplyMode::Both << Hex("55AA0258005A") + OK;
}

void TestSimLine::writeFreqModesAndStoredValues() {
    QFETCH(WriteReplyMode, mode);
    QFETCH(QByteArray, answer);
    Rig rig;
    QVERIFY(rig.Start("ttySIMwf"));
    rig.sim->SetWriteReplyMode(mode);
    const QByteArray pair = Hex("4339250043512000");
    // Index 1E is followed by the eight bytes to store. The read below must give back exactly
    // these, which shows that the write took effect in each reply mode, not just that it was
    // acknowledged.
    QCOMPARE(rig.Exchange(TestFrame(CMD_WRITE_FREQ, Hex("1E") + pair)), answer);
    QCOMPARE(rig.line.Bursts(5).size(), 1);  // both replies of "both" in one write
    QCOMPARE(rig.Exchange(Hex("55 AA 04 59 1E 00 00 7B")), TestFrame(RPL_FREQ, Hex("1E") + pair));
    // Its neighbours keep their values.
    QCOMPARE(rig.Exchange(Hex("55 AA 04 59 1D 00 00 7A")),
             Hex("55 AA 0B 59 1D 43 66 25 00 44 36 25 00 01 EE"));
}

void TestSimLine::receiveTestSendsLevels() {
    Rig rig;
    QVERIFY(rig.Start("ttySIMrx"));
    const auto start = rig.line.Write(Hex("55 AA 03 66 00 00 69"));
    // Long enough for about five levels at a spacing near 100 ms; four to six are accepted to
    // allow for timer drift.
    rig.line.Idle(560);
    const QByteArray got = rig.line.Received();
    QVERIFY(got.startsWith(OK));
    const QList<TestLine::Chunk> chunks = rig.line.Chunks();
    // The first chunk is the OK to the command. If a level were joined to it, the chunks after it
    // would be too few or the count at the end would differ from the record.
    QList<TestLine::Chunk> levels = chunks.mid(1);
    QVERIFY2(levels.size() >= 4 && levels.size() <= 6, qPrintable(QString::number(levels.size())));
    double previous = 0;
    for (const TestLine::Chunk& c : levels) {
        QCOMPARE(c.bytes.size(), 1);  // one byte at a time
        const int level = uint8_t(c.bytes[0]);
        QVERIFY(level > 20 && level < 200);
        const double at = TestLine::Ms(c.at - start);
        // With previous at 0, the first level is measured from the moment the command was written;
        // later ones are measured from the level before, so drift does not add up.
        QVERIFY2(at - previous > 70 && at - previous < 135, qPrintable(QString::number(at)));
        previous = at;
    }
    // Each level the simulator recorded as sent also reached the line.
    QCOMPARE(rig.sim->Entries(SimWhat::Rssi).size(), levels.size());
    // Stopped by the stop test: its OK, then silence. (A level already due may still go out
    // just before the OK.)
    const QByteArray afterStop = rig.Exchange(Hex("55 AA 03 68 00 00 6B"), 350);
    const qsizetype ok = afterStop.indexOf(OK);
    QVERIFY2(ok == 0 || ok == 1, qPrintable(HexBytes(afterStop)));
    QCOMPARE(afterStop.mid(ok), OK);
    // Other tests do not send levels.
    QCOMPARE(rig.Exchange(Hex("55 AA 03 67 00 00 6A"), 250), OK);
}

void TestSimLine::airChannelAndStopBurstRecorded() {
    Rig rig;
    QVERIFY(rig.Start("ttySIMair"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rig.Exchange(Hex("55AA069603000000009F"), 60), QByteArray());
    // Still channel 1 after three air commands for channel 3, and the radio still answers
    // normally.
    QCOMPARE(rig.Exchange(Hex("55AA0324000027"), 100), Hex("55AA0324010028"));
    // 0x55 is also the first byte of a frame header. A run of seven must be recorded as one stop
    // burst, neither as garbage nor as seven separate entries.
    QCOMPARE(rig.Exchange(QByteArray(7, char(0x55)), QUIET_MS), QByteArray());
    QCOMPARE(rig.sim->Received(CMD_AIR_SET_CHANNEL).size(), 3);
    QCOMPARE(rig.sim->Received(CMD_AIR_SET_CHANNEL)[0].text, QString("AIR_SET_CHANNEL 3"));
    const QList<SimRecord> stop = rig.sim->Entries(SimWhat::StopBurst);
    QCOMPARE(stop.size(), 1);
    QCOMPARE(stop[0].bytes, QByteArray(7, char(0x55)));
    QVERIFY(rig.sim->Entries(SimWhat::Garbage).isEmpty());
    QCOMPARE(int(rig.sim->State().channel), 1);  // the change is for other radios
}

void TestSimLine::recordAndSignals() {
    Rig rig;
    QVERIFY(rig.Start("ttySIMrec"));
    QSignalSpy received(rig.sim.get(), &RadioSim::FrameReceived);
    QSignalSpy sent(rig.sim.get(), &RadioSim::ReplySent);
    QSignalSpy recorded(rig.sim.get(), &RadioSim::Recorded);
    const auto before = std::chrono::steady_clock::now();
    const QDateTime wallBefore = QDateTime::currentDateTime();
    // Two stray bytes and a set channel command go out in one write, so the simulator has to split
    // them into separate entries, in the order they arrived.
    rig.Exchange(Hex("0102") + Hex("55 AA 06 07 06 00 00 00 00 13"));
    const auto after = std::chrono::steady_clock::now();
    QCOMPARE(received.size(), 1);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(recorded.size(), 3);  // garbage, command, reply
    const QList<SimRecord>& r = rig.sim->Record();
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[0].what, SimWhat::Garbage);
    QCOMPARE(r[1].what, SimWhat::Command);
    QCOMPARE(r[1].code, int(CMD_SET_CHANNEL));
    QCOMPARE(r[1].text, QString("SET_CHANNEL 6"));
    QCOMPARE(r[2].what, SimWhat::Reply);
    QCOMPARE(r[2].dir, SimDir::Sent);
    QCOMPARE(r[2].text, QString("OK"));
    QVERIFY(r[2].heard);
    QCOMPARE(received[0][0].value<SimRecord>().bytes, r[1].bytes);
    QCOMPARE(sent[0][0].value<SimRecord>().bytes, OK);
    for (const SimRecord& e : r) {
        // 2 ms of slack at the lower end allows for rounding in the recorded time; the upper end
        // needs none, since the exchange was over when after was taken.
        QVERIFY(e.steady >= before - std::chrono::milliseconds(2) && e.steady <= after);
        QVERIFY(qAbs(e.wallTime.msecsTo(wallBefore)) < 1000);
        QVERIFY(e.ms <= rig.sim->ElapsedMs());
    }
    QVERIFY(r[2].ms >= r[1].ms + RadioSim::DEFAULT_LATENCY_MS - 1);
    QCOMPARE(rig.sim->Received(CMD_SET_CHANNEL).size(), 1);
    QCOMPARE(rig.sim->Received(CMD_READ_CHANNEL).size(), 0);
    QCOMPARE(rig.sim->Sent(RPL_OK).size(), 1);
    // A command frame and a reply frame share code 0x20: the helpers keep them apart.
    QCOMPARE(rig.sim->Received(RPL_OK).size(), 0);
    // Comes last because the checks above read the record that this empties.
    rig.sim->ClearRecord();
    QVERIFY(rig.sim->Record().isEmpty());
}

void TestSimLine::portClosedAndReopenedWithoutSpinning() {
    Rig rig;
    QVERIFY(rig.Start("ttySIMreopen"));
    QCOMPARE(rig.Exchange(DETECT), DETECT_REPLY);
    for (int round = 0; round < 3; ++round) {
        // When the last opener of a pseudo-terminal's far side leaves, Linux keeps reporting a
        // hangup on the near side. Code that simply waits for input there would wake without
        // pause. Several rounds show that a reopened port can be closed again with the same
        // result.
        rig.line.Close();
        const double cpuBefore = CpuMs();
        QTest::qWait(300);
        const double cpu = CpuMs() - cpuBefore;
        // A busy loop would use close to the full 300 ms, so 100 ms tells it from an idle wait
        // even on a slow machine.
        QVERIFY2(cpu < 100, qPrintable(QString("%1 ms of CPU while the port was closed").arg(cpu)));
        QVERIFY(rig.line.Open(rig.sim->LinkPath(), 9600, SimParity::None));
        QCOMPARE(rig.Exchange(DETECT), DETECT_REPLY);
    }
}

void TestSimLine::bytesSentWhilePortClosedAreDropped() {
    Rig rig;
    QVERIFY(rig.Start("ttySIMclosed"));
    // Starts the receive test. 50 ms ends before the first level is due, so only the OK comes
    // back.
    QCOMPARE(rig.Exchange(Hex("55 AA 03 66 00 00 69"), 50), OK);
    rig.line.Close();
    QTest::qWait(350);  // levels go out to a closed port
    QVERIFY(rig.sim->Entries(SimWhat::Rssi).size() >= 2);
    // The state is set directly because the port is closed and no stop command can be sent.
    rig.sim->State().test = RadioTest::None;  // no new ones
    // Lets a level that was already due go out while the port is still closed; after the reopening
    // it would look like an old byte that was kept.
    QTest::qWait(120);
    QVERIFY(rig.line.Open(rig.sim->LinkPath(), 9600, SimParity::None));
    rig.line.Idle(150);
    QCOMPARE(HexBytes(rig.line.Received()), QString());  // a port starts empty
}

// A plain QSerialPort sets no input parity check, so at even parity the terminal shows no
// parity: a radio at even hears it only when lenient. The tool's own port checks parity on
// input, so a radio hears it exactly at its own parity.
void TestSimLine::qserialPort_data() {
    QTest::addColumn<bool>("toolPort");
    QTest::addColumn<QSerialPort::Parity>("portParity");
    QTest::addColumn<int>("portBaud");
    QTest::addColumn<SimParity>("simParity");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("answered");
    using Q = QSerialPort;
    using P = SimParity;
    QTest::newRow("none, none") << false << Q::NoParity << 9600 << P::None << true << true;
    QTest::newRow("odd, odd") << false << Q::OddParity << 9600 << P::Odd << true << true;
    QTest::newRow("odd, none") << false << Q::OddParity << 9600 << P::None << true << false;
    QTest::newRow("none, odd") << false << Q::NoParity << 9600 << P::Odd << true << false;
    QTest::newRow("even, even, lenient")
        << false << Q::EvenParity << 9600 << P::Even << false << true;
    QTest::newRow("even, even") << false << Q::EvenParity << 9600 << P::Even << true << false;
    QTest::newRow("rate differs") << false << Q::NoParity << 19200 << P::None << true << false;
    // The rows for the tool's own port all run strict, so each parity must match exactly. Even at
    // even is answered here, where the plain port two rows up was not.
    QTest::newRow("tool even, even") << true << Q::EvenParity << 9600 << P::Even << true << true;
    QTest::newRow("tool even, none") << true << Q::EvenParity << 9600 << P::None << true << false;
    QTest::newRow("tool none, even") << true << Q::NoParity << 9600 << P::Even << true << false;
    QTest::newRow("tool none, none") << true << Q::NoParity << 9600 << P::None << true << true;
    QTest::newRow("tool odd, odd") << true << Q::OddParity << 9600 << P::Odd << true << true;
}

void TestSimLine::qserialPort() {
    QFETCH(bool, toolPort);
    QFETCH(QSerialPort::Parity, portParity);
    QFETCH(int, portBaud);
    QFETCH(SimParity, simParity);
    QFETCH(bool, strict);
    QFETCH(bool, answered);
    RadioSim sim;
    sim.SetSerial(9600, simParity);
    sim.SetStrictParity(strict);
    QVERIFY(sim.Start("ttySIMqsp"));
    QByteArray got;
    if (toolPort) {
        TQzCommDevice device;
        // The tool's port is given the bare name and finds the link in the port folder itself, so
        // this also covers the lookup. QSerialPort below needs the full path.
        device.SetPortNo(sim.Name());
        device.SetBaud(portBaud);
        device.SetParity(portParity == QSerialPort::EvenParity  ? ptEvenParity
                         : portParity == QSerialPort::OddParity ? ptOddParity
                                                                : ptNoParity);
        device.SetActive(true);
        QVERIFY(device.Active());
        QCOMPARE(device.WritePackage(reinterpret_cast<const uint8_t*>(DETECT.constData()),
                                     int(DETECT.size())),
                 int(DETECT.size()));
        QTest::qWait(QUIET_MS);
        uint8_t buf[64];
        // Reads until nothing is left, because one call need not return the whole answer.
        for (int n; (n = device.ReadPackage(buf, sizeof buf)) > 0;) {
            got.append(reinterpret_cast<const char*>(buf), n);
        }
    } else {
        QSerialPort port;
        port.setPortName(sim.LinkPath());
        port.setBaudRate(portBaud);
        port.setParity(portParity);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.write(DETECT);
        // QSerialPort only buffers in write() and sends from the event loop, which qWait keeps
        // running, so the wait is needed for sending as well as for the answer.
        QTest::qWait(QUIET_MS);
        got = port.readAll();
    }
    QCOMPARE(got, answered ? DETECT_REPLY : QByteArray());
}

// Runs with a core application only: timers and notifiers get their event loop, and no display is
// needed.
QTEST_GUILESS_MAIN(TestSimLine)
#include "sim_line.moc"
