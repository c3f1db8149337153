// The simulated radio swapped for another on a line that stays open: it is silent for the time
// asked (nothing heard, nothing answered, no signal levels, an answer on its way lost), then
// the next radio answers at its own settings and from its own memory.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>

#include "link/codes.h"
#include "sim/radiosim.h"
#include "tests/sim_testline.h"
#include "tests/testframe.h"

Q_DECLARE_METATYPE(SimParity)

namespace {

const QByteArray DETECT = Hex("55AA04270000002B");
const QByteArray DETECT_REPLY = Hex("55AA02270029");
const QByteArray READ_CHANNEL = Hex("55AA0324000027");
const QByteArray READ_FREQ_1 = Hex("55AA04590100005E");
const QByteArray TEST_RX = Hex("55 AA 03 66 00 00 69");
constexpr int QUIET_MS = 150;
constexpr int POLL_MS = 40;

// The radio that comes next: 19200 bit/s, even parity, channel 5, every frequency 1 kHz
// above the first radio's.
RadioState NextRadio() {
    RadioState next;
    next.serial = {19200, SimParity::Even};
    next.channel = 5;
    next.freqs = RadioState::FreqTable(1);
    return next;
}

struct Rig {
    std::unique_ptr<RadioSim> sim = std::make_unique<RadioSim>();
    TestLine line;

    bool Start(const QString& name) {
        return sim->Start(name) && line.Open(sim->LinkPath(), 9600, SimParity::None, true);
    }
    QByteArray Exchange(const QByteArray& bytes, int waitMs = QUIET_MS) {
        line.Clear();
        line.Write(bytes);
        line.Idle(waitMs);
        return line.Received();
    }
    // Asks for detection every POLL_MS until an answer comes; the time from `from` to the
    // answer's arrival, or -1 after timeoutMs.
    double PollUntilAnswered(TestLine::Clock::time_point from, int timeoutMs) {
        line.Clear();
        while (TestLine::Ms(TestLine::Clock::now() - from) < timeoutMs) {
            line.Write(DETECT);
            line.Idle(POLL_MS);
            if (line.Received().contains(DETECT_REPLY))
                return TestLine::Ms(line.Chunks().first().at - from);
        }
        return -1;
    }
};

}  // namespace

class TestSimSwap : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void silentThenAnotherRadio_data();
    void silentThenAnotherRadio();
    void answerOnItsWayIsLost();
    void noLevelsWhileSilent();
    void swapDuringSwapReplacesIt();

  private:
    QTemporaryDir runtimeDir_;
};

void TestSimSwap::initTestCase() {
    QVERIFY(runtimeDir_.isValid());
    QVERIFY(QFile::setPermissions(runtimeDir_.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", runtimeDir_.path().toLocal8Bit());
}

void TestSimSwap::silentThenAnotherRadio_data() {
    QTest::addColumn<int>("silentMs");
    QTest::newRow("300 ms") << 300;
    QTest::newRow("1 s") << 1000;
}

void TestSimSwap::silentThenAnotherRadio() {
    QFETCH(int, silentMs);
    Rig rig;
    QVERIFY(rig.Start("ttySIMswap"));
    QCOMPARE(rig.Exchange(DETECT), DETECT_REPLY);
    QCOMPARE(rig.Exchange(READ_FREQ_1),
             TestFrame(RPL_FREQ, {0x01, 0x43, 0x31, 0x25, 0x00, 0x44, 0x01, 0x25, 0x00}));
    QSignalSpy ended(rig.sim.get(), &RadioSim::SwapEnded);

    const auto swappedAt = TestLine::Clock::now();
    rig.sim->Swap(silentMs, NextRadio());
    QVERIFY(rig.sim->Swapping());
    // Asked at the next radio's settings from the start: silence, then its answer.
    QVERIFY(rig.line.Configure(19200, SimParity::Even, true));
    const double answeredAfter = rig.PollUntilAnswered(swappedAt, silentMs + 5000);
    QVERIFY2(answeredAfter >= silentMs && answeredAfter <= silentMs + 1500,
             qPrintable(QString::number(answeredAfter)));
    QVERIFY(!rig.sim->Swapping());
    QCOMPARE(ended.size(), 1);
    const QList<SimRecord> unheard = rig.sim->Entries(SimWhat::Unheard);
    QVERIFY2(unheard.size() >= silentMs / POLL_MS / 2, qPrintable(QString::number(unheard.size())));
    for (const SimRecord& r : unheard) {
        QCOMPARE(r.text, QString("DETECT unheard: no radio (swap)"));
    }
    // The same line all along, and another radio on it.
    QVERIFY(rig.sim->IsRunning());
    QVERIFY(!rig.line.HungUp());
    QCOMPARE(rig.Exchange(READ_CHANNEL), Hex("55AA032405002C"));
    QCOMPARE(rig.Exchange(READ_FREQ_1),
             TestFrame(RPL_FREQ, {0x01, 0x43, 0x31, 0x26, 0x00, 0x44, 0x01, 0x26, 0x00}));
    // The last radio's settings are heard no more.
    QVERIFY(rig.line.Configure(9600, SimParity::None, true));
    QCOMPARE(rig.Exchange(DETECT), QByteArray());
}

void TestSimSwap::answerOnItsWayIsLost() {
    Rig rig;
    QVERIFY(rig.Start("ttySIMswapl"));
    rig.sim->SetLatency(300);
    rig.line.Write(DETECT);
    QVERIFY(QTest::qWaitFor([&] { return rig.sim->Received(CMD_DETECT).size() == 1; }, 250));
    rig.sim->Swap(200, rig.sim->State());  // heard, its answer not yet out
    rig.line.Idle(450);                    // past the silence and the answer's time
    QCOMPARE(rig.line.Received(), QByteArray());
    QVERIFY(rig.sim->Sent().isEmpty());
    QCOMPARE(rig.Exchange(DETECT, 300 + QUIET_MS), DETECT_REPLY);  // the same kind of radio
}

void TestSimSwap::noLevelsWhileSilent() {
    Rig rig;
    QVERIFY(rig.Start("ttySIMswapr"));
    QCOMPARE(rig.Exchange(TEST_RX, 50), Hex("55AA02200022"));
    rig.line.Idle(250);
    QVERIFY(rig.line.Received().size() >= 2);  // levels come
    RadioState next = rig.sim->State();        // another radio in its receive test
    rig.sim->Swap(500, next);
    rig.line.Idle(30);  // a level sent just before the swap may still be on its way
    rig.line.Clear();
    rig.line.Idle(350);
    QCOMPARE(HexBytes(rig.line.Received()), QString());
    rig.line.Idle(450);  // the next radio sends its levels
    QVERIFY(rig.line.Received().size() >= 2);
}

void TestSimSwap::swapDuringSwapReplacesIt() {
    Rig rig;
    QVERIFY(rig.Start("ttySIMswapt"));
    const auto swappedAt = TestLine::Clock::now();
    rig.sim->Swap(2000, rig.sim->State());
    rig.line.Idle(100);
    rig.sim->Swap(200, NextRadio());
    QVERIFY(rig.line.Configure(19200, SimParity::Even, true));
    const double answeredAfter = rig.PollUntilAnswered(swappedAt, 5000);
    QVERIFY2(answeredAfter >= 300 && answeredAfter <= 300 + 1500,
             qPrintable(QString::number(answeredAfter)));
}

QTEST_GUILESS_MAIN(TestSimSwap)
#include "sim_swap.moc"
