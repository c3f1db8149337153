// The send path and the reply dispatcher on their own, without a window: what each received
// package hands to the reply effects, the signal-strength lines, the quiet second after a line
// error, and what a command sends or refuses.

#include <QTest>
#include <QTimer>

#include "link/codes.h"
#include "link/commands.h"
#include "link/radiolink.h"
#include "link/replies.h"
#include "platform/errors.h"
#include "tests/fakedevice.h"
#include "tests/recorders.h"
#include "tests/testframe.h"

namespace {

// Gives two upper-case digits per byte with a blank between, the form the expected texts use. The
// bytes 43 39 become "43 39". The caller guarantees that count bytes can be read.
QString HexOf(const uint8_t* bytes, int count) {
    return QByteArray(reinterpret_cast<const char*>(bytes), count).toHex(' ').toUpper();
}

// Every effect as a line of text, in the order the dispatcher asked for it.
class RecordingEffects : public IReplyEffects {
  public:
    void AddRssiLine(const QString& line) override { Log << line; }
    void OkReply() override { Log << "ok"; }
    void AirRateReply(uint8_t code) override {
        // Pads the code to two hex digits, so 0x19 is logged as "19" and not as decimal 25.
        Log << QStringLiteral("air rate %1").arg(code, 2, 16, QChar('0'));
    }
    void ChannelReply(uint8_t channel) override {
        Log << QStringLiteral("channel %1").arg(channel);
    }
    void DetectReply() override { Log << "detect"; }
    void PowerReply(uint8_t level) override { Log << QStringLiteral("power %1").arg(level); }
    void FreqWrittenReply() override { Log << "written"; }
    void FreqReply(uint8_t channel, const uint8_t* bytes) override {
        // Reads exactly eight bytes, so the dispatcher must not ask for this effect with a shorter
        // reply behind it.
        Log << QStringLiteral("frequency %1: %2").arg(channel).arg(HexOf(bytes, 8));
    }
    QStringList Log;
};

// The dispatcher with a fake port that is already open. Dispatcher takes references to the three
// members above it and so must stay declared after them. No signal is connected here; a test calls
// the handlers itself.
struct DispatchRig {
    DispatchRig() { Device.SetActive(true); }
    FakeCommDevice Device;
    QTimer Quiet;
    RecordingEffects Effects;
    ReplyDispatcher Dispatcher{Device, Quiet, Effects};
    // Queues the package in the device first, because OnPackage is told only the kind of event and
    // has to fetch the bytes itself.
    void Deliver(const QByteArray& package, int notifyType = EV_PACKAGE) {
        Device.PushPackage(package);
        Dispatcher.OnPackage(notifyType);
    }
};

// The send path with recorders in place of the message box and the window. The port starts closed,
// so a test that wants to send must call SetActive(true) first.
struct LinkRig {
    FakeCommDevice Device;
    RecordingBox Box;
    RecordingLinkHost Host;
    RadioLink Link{Device, Box, Host};
};

}  // namespace

class LinkDispatchTest : public QObject {
    Q_OBJECT
  private slots:
    void replies_data();
    void replies();
    void rssiLinesForEveryByte();
    void lineErrorDiscardsUntilQuietTimeout();
    void commandRefusedWhilePortClosed();
    void commandSentWhileOpen();
    void channelParams_data();
    void channelParams();
    void badChannelTextSendsNothing();
};

// A frame is 55 AA, a length, a code, the parameters and a two-byte sum, high byte first. The
// length counts the parameters and the sum, and the sum covers everything from the length on. For
// channel 5 the length is 1 + 2 = 03 and the sum is 03 + 24 + 05 = 00 2C.
void LinkDispatchTest::replies_data() {
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QStringList>("effects");
    QTest::newRow("channel") << Hex("55 AA 03 24 05 00 2C") << QStringList{"channel 5"};
    QTest::newRow("channel behind noise")
        << Hex("00 FF 55 AA 03 24 05 00 2C") << QStringList{"channel 5"};
    // Two frames in one package must both be answered, in the order they arrived.
    QTest::newRow("ok, then power")
        << Hex("55 AA 02 20 00 22 55 AA 03 53 02 00 58") << QStringList{"ok", "power 2"};
    QTest::newRow("air rate") << Hex("55 AA 03 23 19 00 3F") << QStringList{"air rate 19"};
    QTest::newRow("detect") << Hex("55 AA 02 27 00 29") << QStringList{"detect"};
    QTest::newRow("frequency written") << Hex("55 AA 02 58 00 5A") << QStringList{"written"};
    // Nine parameter bytes, the channel and eight more, give length 0B. The sum is 1A9, so this
    // row also needs the high sum byte.
    QTest::newRow("frequency") << Hex("55 AA 0B 59 03 43 39 25 00 43 39 25 00 01 A9")
                               << QStringList{"frequency 3: 43 39 25 00 43 39 25 00"};
    // The sum is right, 03 + 59 + 03 = 5F, but only the channel is there. A matching sum alone
    // must not lead to the eight bytes being read.
    QTest::newRow("frequency reply cut short at the package end")
        << Hex("55 AA 03 59 03 00 5F") << QStringList{};
    // 02 + 20 is 22, so the frame is dropped without an effect.
    QTest::newRow("wrong sum") << Hex("55 AA 02 20 00 23") << QStringList{};
    // The low byte of the sum is missing.
    QTest::newRow("frame cut short") << Hex("55 AA 03 24 05 00") << QStringList{};
    QTest::newRow("unknown code") << Hex("55 AA 02 44 00 46") << QStringList{};
}

void LinkDispatchTest::replies() {
    QFETCH(QByteArray, package);
    QFETCH(QStringList, effects);
    DispatchRig rig;
    rig.Deliver(package);
    QCOMPARE(rig.Effects.Log, effects);
}

void LinkDispatchTest::rssiLinesForEveryByte() {
    DispatchRig rig;
    rig.Dispatcher.StartRssiLogging();
    rig.Deliver(Hex("10 20 30"));
    // The parentheses keep the commas of the braced list from splitting the macro's arguments.
    QCOMPARE(rig.Effects.Log, (QStringList{"RSSI:16", "RSSI:32", "RSSI:48"}));
    rig.Effects.Log.clear();
    rig.Deliver(Hex("55 AA 02 20 00 22"));
    // The line of the frame's first byte comes before the reply's effect.
    QCOMPARE(rig.Effects.Log,
             (QStringList{"RSSI:85", "ok", "RSSI:170", "RSSI:2", "RSSI:32", "RSSI:0", "RSSI:34"}));
}

// Nothing waits for the timer to run out: the test calls OnQuietTimeout itself, so it takes no
// real second.
void LinkDispatchTest::lineErrorDiscardsUntilQuietTimeout() {
    DispatchRig rig;
    rig.Deliver(Hex("55 AA 03 24 05 00 2C"), EV_PACKAGE | EV_LINE_ERROR);
    QVERIFY(rig.Dispatcher.Discarding());
    QVERIFY(rig.Quiet.isActive());
    QCOMPARE(rig.Quiet.interval(), 1000);
    QCOMPARE(rig.Effects.Log, QStringList());  // the package of the error is dropped too
    // This package carries no error flag and is still dropped, because the dispatcher is
    // discarding.
    rig.Deliver(Hex("55 AA 03 24 06 00 2D"));
    QCOMPARE(rig.Effects.Log, QStringList());
    QVERIFY(rig.Quiet.isActive());  // every event arms it again
    rig.Dispatcher.OnQuietTimeout();
    QVERIFY(!rig.Dispatcher.Discarding());
    QVERIFY(!rig.Quiet.isActive());
    rig.Deliver(Hex("55 AA 03 24 06 00 2D"));
    // A single entry shows that the two dropped packages were not kept and delivered later.
    QCOMPARE(rig.Effects.Log, QStringList{"channel 6"});
}

void LinkDispatchTest::commandRefusedWhilePortClosed() {
    LinkRig rig;
    // A mark that a successful send would replace with a blank, so an unwanted change shows.
    rig.Host.MessageLine = QStringLiteral("-");
    rig.Link.SendCommand(CMD_READ_CHANNEL, {0x00});
    QCOMPARE(rig.Box.Texts, QStringList{"请打开串口"});
    QCOMPARE(rig.Device.Writes, QList<QByteArray>());
    QCOMPARE(rig.Host.MessageLine, QStringLiteral("-"));  // the message line stays
}

void LinkDispatchTest::commandSentWhileOpen() {
    LinkRig rig;
    rig.Device.SetActive(true);
    rig.Link.SendCommand(CMD_READ_CHANNEL, {0x00});
    // One parameter gives length 03, and the sum is 03 + 24 + 00 = 27.
    QCOMPARE(rig.Device.Writes, QList<QByteArray>{Hex("55 AA 03 24 00 00 27")});
    QCOMPARE(rig.Host.MessageLine, QStringLiteral(" "));
    QCOMPARE(rig.Box.Texts, QStringList());
}

void LinkDispatchTest::channelParams_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("frame");  // empty: refused, nothing sent
    QTest::newRow("5") << "5" << Hex("55 AA 06 07 05 00 00 00 00 12");
    QTest::newRow("hex 0x1F") << "0x1F" << Hex("55 AA 06 07 1F 00 00 00 00 2C");
    QTest::newRow("0") << "0" << Hex("55 AA 06 07 00 00 00 00 00 0D");
    // 06 + 07 + FF is 10C, which needs both sum bytes: 01 0C.
    QTest::newRow("255") << "255" << Hex("55 AA 06 07 FF 00 00 00 01 0C");
    // Their low 8 bits would name channels 0, 255 and 44.
    QTest::newRow("256 refused") << "256" << QByteArray();
    QTest::newRow("minus one refused") << "-1" << QByteArray();
    QTest::newRow("300 refused") << "300" << QByteArray();
    // As a 32-bit pattern this is -1, so it is refused like the row with the minus sign.
    QTest::newRow("$FFFFFFFF refused") << "$FFFFFFFF" << QByteArray();
}

void LinkDispatchTest::channelParams() {
    QFETCH(QString, text);
    QFETCH(QByteArray, frame);
    LinkRig rig;
    rig.Device.SetActive(true);
    const QString rangeText = QStringLiteral("out of range: ") + text;
    try {
        // The parameters are written by the callback while the frame is being built, so a refusal
        // inside it leaves SendCommand as an exception before anything reaches the device.
        rig.Link.SendCommand(CMD_SET_CHANNEL, ChannelParamCount,
                             [&](uint8_t* p) { WriteChannelParams(p, text, rangeText); });
        QVERIFY2(!frame.isEmpty(), "not refused");
        QCOMPARE(rig.Device.Writes, QList<QByteArray>{frame});
    } catch (const EByteRange& e) {
        QVERIFY2(frame.isEmpty(), "refused");
        QCOMPARE(e.Message(), rangeText);
        QCOMPARE(rig.Device.Writes, QList<QByteArray>());
    }
}

void LinkDispatchTest::badChannelTextSendsNothing() {
    LinkRig rig;
    rig.Device.SetActive(true);
    try {
        rig.Link.SendCommand(CMD_SET_CHANNEL, ChannelParamCount, [&](uint8_t* p) {
            WriteChannelParams(p, QStringLiteral("G1"), QStringLiteral("-"));
        });
        // Leaves the test by a return, not by an exception, so the handler below does not see it.
        QFAIL("no conversion error");
    } catch (const EConvertError& e) {
        QCOMPARE(e.Message(), QStringLiteral("'G1' is not a valid integer value"));
    }
    QCOMPARE(rig.Device.Writes, QList<QByteArray>());
    // The head is written before the parameters are converted; nothing behind it is touched.
    QCOMPARE(HexOf(rig.Link.FrameBuf.data(), 5), QStringLiteral("55 AA 06 07 00"));
}

// Creates a QCoreApplication without a GUI. The Quiet timer needs its event dispatcher to become
// active at all.
QTEST_GUILESS_MAIN(LinkDispatchTest)
#include "link_dispatch.moc"
