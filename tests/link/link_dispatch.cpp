// The send path and the reply dispatcher on their own, without a window: what each received
// package hands to the reply observers, the signal-strength lines, the quiet second after a line
// error, what a command sends or refuses, and the observers of both.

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

QString HexOf(const uint8_t* bytes, int count) {
    return QByteArray(reinterpret_cast<const char*>(bytes), count).toHex(' ').toUpper();
}

// The parameter bytes each reply carries.
int ParamBytes(uint8_t code) {
    switch (code) {
        case 0x23:  // air rate
        case 0x24:  // channel
        case 0x53:  // power
            return 1;
        case 0x59:  // the channel and 8 frequency bytes
            return 9;
        default:
            return 0;
    }
}

// Every reply and signal-strength line as a line of text, in the order the dispatcher handed
// them on; a reply with other than its parameter bytes is marked.
class RecordingEffects {
  public:
    explicit RecordingEffects(ReplyDispatcher& dispatcher) {
        dispatcher.Replies().Add([this](const RadioReply& r) { Add(r); });
        dispatcher.RssiLines().Add([this](const QString& line) { Log << line; });
    }
    void Add(const RadioReply& r) {
        if (r.params.size() != ParamBytes(r.code)) Log << QStringLiteral("bad size");
        switch (r.code) {
            case RPL_OK:
                Log << "ok";
                break;
            case RPL_AIR_RATE:
                Log << QStringLiteral("air rate %1").arg(r.Param(0), 2, 16, QChar('0'));
                break;
            case RPL_CHANNEL:
                Log << QStringLiteral("channel %1").arg(r.Param(0));
                break;
            case RPL_DETECT:
                Log << "detect";
                break;
            case RPL_POWER:
                Log << QStringLiteral("power %1").arg(r.Param(0));
                break;
            case RPL_FREQ_WRITTEN:
                Log << "written";
                break;
            case RPL_FREQ:
                Log << QStringLiteral("frequency %1: %2")
                           .arg(r.Param(0))
                           .arg(HexOf(r.Data() + 1, 8));
                break;
            default:
                Log << QStringLiteral("code %1").arg(r.code, 2, 16, QChar('0'));
        }
    }
    QStringList Log;
};

struct DispatchRig {
    DispatchRig() { Device.SetActive(true); }
    FakeCommDevice Device;
    QTimer Quiet;
    ReplyDispatcher Dispatcher{Device, Quiet};
    RecordingEffects Effects{Dispatcher};
    void Deliver(const QByteArray& package, int notifyType = EV_PACKAGE) {
        Device.PushPackage(package);
        Dispatcher.OnPackage(notifyType);
    }
};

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
    void replyObserversInTheirOrder();
    void observersRemovedWhileCalled();
    void sentFramesToEveryObserver();
    void receivedPackagesToEveryObserver();
};

void LinkDispatchTest::replies_data() {
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QStringList>("effects");
    QTest::newRow("channel") << Hex("55 AA 03 24 05 00 2C") << QStringList{"channel 5"};
    QTest::newRow("channel behind noise")
        << Hex("00 FF 55 AA 03 24 05 00 2C") << QStringList{"channel 5"};
    QTest::newRow("ok, then power")
        << Hex("55 AA 02 20 00 22 55 AA 03 53 02 00 58") << QStringList{"ok", "power 2"};
    QTest::newRow("air rate") << Hex("55 AA 03 23 19 00 3F") << QStringList{"air rate 19"};
    QTest::newRow("detect") << Hex("55 AA 02 27 00 29") << QStringList{"detect"};
    QTest::newRow("frequency written") << Hex("55 AA 02 58 00 5A") << QStringList{"written"};
    QTest::newRow("frequency") << Hex("55 AA 0B 59 03 43 39 25 00 43 39 25 00 01 A9")
                               << QStringList{"frequency 3: 43 39 25 00 43 39 25 00"};
    QTest::newRow("frequency reply cut short at the package end")
        << Hex("55 AA 03 59 03 00 5F") << QStringList{};
    QTest::newRow("wrong sum") << Hex("55 AA 02 20 00 23") << QStringList{};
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
    QCOMPARE(rig.Effects.Log, (QStringList{"RSSI:16", "RSSI:32", "RSSI:48"}));
    rig.Effects.Log.clear();
    rig.Deliver(Hex("55 AA 02 20 00 22"));
    // The line of the frame's first byte comes before the reply's effect.
    QCOMPARE(rig.Effects.Log,
             (QStringList{"RSSI:85", "ok", "RSSI:170", "RSSI:2", "RSSI:32", "RSSI:0", "RSSI:34"}));
}

void LinkDispatchTest::lineErrorDiscardsUntilQuietTimeout() {
    DispatchRig rig;
    rig.Deliver(Hex("55 AA 03 24 05 00 2C"), EV_PACKAGE | EV_LINE_ERROR);
    QVERIFY(rig.Dispatcher.Discarding());
    QVERIFY(rig.Quiet.isActive());
    QCOMPARE(rig.Quiet.interval(), 1000);
    QCOMPARE(rig.Effects.Log, QStringList());  // the package of the error is dropped too
    rig.Deliver(Hex("55 AA 03 24 06 00 2D"));
    QCOMPARE(rig.Effects.Log, QStringList());
    QVERIFY(rig.Quiet.isActive());  // every event arms it again
    rig.Dispatcher.OnQuietTimeout();
    QVERIFY(!rig.Dispatcher.Discarding());
    QVERIFY(!rig.Quiet.isActive());
    rig.Deliver(Hex("55 AA 03 24 06 00 2D"));
    QCOMPARE(rig.Effects.Log, QStringList{"channel 6"});
}

void LinkDispatchTest::commandRefusedWhilePortClosed() {
    LinkRig rig;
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
    QTest::newRow("255") << "255" << Hex("55 AA 06 07 FF 00 00 00 01 0C");
    // Their low 8 bits would name channels 0, 255 and 44.
    QTest::newRow("256 refused") << "256" << QByteArray();
    QTest::newRow("minus one refused") << "-1" << QByteArray();
    QTest::newRow("300 refused") << "300" << QByteArray();
    QTest::newRow("$FFFFFFFF refused") << "$FFFFFFFF" << QByteArray();
}

void LinkDispatchTest::channelParams() {
    QFETCH(QString, text);
    QFETCH(QByteArray, frame);
    LinkRig rig;
    rig.Device.SetActive(true);
    const QString rangeText = QStringLiteral("out of range: ") + text;
    try {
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
        QFAIL("no conversion error");
    } catch (const EConvertError& e) {
        QCOMPARE(e.Message(), QStringLiteral("'G1' is not a valid integer value"));
    }
    QCOMPARE(rig.Device.Writes, QList<QByteArray>());
    // The head is written before the parameters are converted; nothing behind it is touched.
    QCOMPARE(HexOf(rig.Link.FrameBuf.data(), 5), QStringLiteral("55 AA 06 07 00"));
}

// Each reply goes to every observer, in the order they were added, one reply after the other;
// one removed hears no more.
void LinkDispatchTest::replyObserversInTheirOrder() {
    DispatchRig rig;
    QStringList order;
    const int first = rig.Dispatcher.Replies().Add(
        [&](const RadioReply& r) { order << QStringLiteral("first %1").arg(r.code, 0, 16); });
    rig.Dispatcher.Replies().Add(
        [&](const RadioReply& r) { order << QStringLiteral("second %1").arg(r.code, 0, 16); });
    rig.Deliver(Hex("55 AA 02 20 00 22 55 AA 03 24 05 00 2C"));
    QCOMPARE(order, (QStringList{"first 20", "second 20", "first 24", "second 24"}));
    QCOMPARE(rig.Effects.Log, (QStringList{"ok", "channel 5"}));  // added before both
    order.clear();
    rig.Dispatcher.Replies().Remove(first);
    rig.Deliver(Hex("55 AA 02 27 00 29"));
    QCOMPARE(order, QStringList{"second 27"});
}

// An observer that removes itself and the next one, and adds another, while it is called: the
// removed are not called again, the added hears from the next reply on.
void LinkDispatchTest::observersRemovedWhileCalled() {
    DispatchRig rig;
    Observers<const RadioReply&>& replies = rig.Dispatcher.Replies();
    QStringList heard;
    int self = 0, next = 0;
    self = replies.Add([&](const RadioReply&) {
        heard << "self";
        replies.Remove(self);
        replies.Remove(next);
        replies.Add([&](const RadioReply&) { heard << "added"; });
    });
    next = replies.Add([&](const RadioReply&) { heard << "next"; });
    rig.Deliver(Hex("55 AA 02 20 00 22 55 AA 02 20 00 22"));
    QCOMPARE(heard, (QStringList{"self", "added"}));
    QCOMPARE(replies.Count(), 2);  // the recorder and the one added
}

// Every frame the send path hands to the device goes to each observer, with whether the device
// took it and who sent it; none goes out, and none is told, while the port is closed.
void LinkDispatchTest::sentFramesToEveryObserver() {
    LinkRig rig;
    QStringList first, second;
    auto record = [](QStringList& log) {
        return [&log](const SentFrame& f) {
            log << QStringLiteral("%1 by %2: %3")
                       .arg(f.written ? "written" : "refused",
                            f.by == SentBy::Person ? "person" : "activity",
                            HexOf(f.bytes, f.count));
        };
    };
    rig.Link.Sent().Add(record(first));
    const int secondId = rig.Link.Sent().Add(record(second));
    rig.Link.SendCommand(CMD_READ_CHANNEL, {0x00});
    QVERIFY(first.isEmpty() && second.isEmpty());

    rig.Device.SetActive(true);
    rig.Link.SendCommand(CMD_READ_CHANNEL, {0x00});
    rig.Link.SendCommand(CMD_READ_POWER, {0x00}, SentBy::Person);
    const QStringList both{"written by activity: 55 AA 03 24 00 00 27",
                           "written by person: 55 AA 03 53 00 00 56"};
    QCOMPARE(first, both);
    QCOMPARE(second, both);

    rig.Link.Sent().Remove(secondId);
    const uint8_t empty[] = {0x55};
    rig.Link.SendFrame(empty, 0, SentBy::Person);  // the device refuses an empty write
    QCOMPARE(first.last(), QStringLiteral("refused by person: "));
    QCOMPARE(second, both);
}

// Every package and line error goes to each observer before the discard rule.
void LinkDispatchTest::receivedPackagesToEveryObserver() {
    DispatchRig rig;
    QStringList first, second;
    auto record = [](QStringList& log) {
        return [&log](const ReceivedPackage& p) {
            log << QStringLiteral("%1 type %2%3")
                       .arg(HexOf(p.bytes, p.count))
                       .arg(p.notifyType, 0, 16)
                       .arg(p.discarded ? " discarded" : "");
        };
    };
    rig.Dispatcher.Received().Add(record(first));
    rig.Dispatcher.Received().Add(record(second));
    rig.Deliver(Hex("55 AA 02 20 00 22"));
    rig.Deliver(Hex("01 02"), EV_PACKAGE | EV_LINE_ERROR);
    const QStringList both{"55 AA 02 20 00 22 type 1", "01 02 type 81 discarded"};
    QCOMPARE(first, both);
    QCOMPARE(second, both);
    QCOMPARE(rig.Effects.Log, QStringList{"ok"});
}

QTEST_GUILESS_MAIN(LinkDispatchTest)
#include "link_dispatch.moc"
