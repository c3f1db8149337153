// The request that waits for its answer: the frame it sends through the send path, the replies
// that answer it (through the real reply dispatcher), its deadline, and the frames gathered
// from the bytes as they are read, with the count of bytes still to come of a frame begun.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "link/codes.h"
#include "link/radiolink.h"
#include "link/replies.h"
#include "link/request.h"
#include "platform/messagebox.h"
#include "tests/fakedevice.h"

namespace {
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Stands in for the window: it keeps only the latest message line, so a test sees the last text
// set and not the ones before it.
class NullHost : public ILinkHost {
  public:
    void SetMessageLine(const QString& text) override { Line = text; }
    QString PortNotOpenText() const override { return QStringLiteral("请打开串口"); }
    QString Line;
};
// Gathers each text instead of opening a window, so an empty list proves that no box was shown.
class Box : public IMessageBox {
  public:
    void Show(const QString& text) override { Texts << text; }
    QStringList Texts;
};

// A request over an in-memory device, with received packages passed through the dispatcher.
struct Rig {
    Rig() {
        Device.SetActive(true);
        // Both lambdas capture this and use members declared further down; that works because the
        // constructor body runs only after every member is built.
        QObject::connect(&Device, &ICommDevice::Package,
                         [this](int type) { Dispatcher.OnPackage(type); });
        Dispatcher.Replies().Add([this](const RadioReply& r) { Request.OnReply(r); });
    }
    // The order of these members matters: Link binds references to Device, MessageBox and Host,
    // Request to Link, and Dispatcher to Device and Quiet, so each must be declared after what it
    // refers to.
    FakeCommDevice Device;
    Box MessageBox;
    NullHost Host;
    RadioLink Link{Device, MessageBox, Host};
    QTimer Quiet;
    RadioRequest Request{Link};
    ReplyDispatcher Dispatcher{Device, Quiet};
};
}  // namespace

class CliRequestTest : public QObject {
    Q_OBJECT
  private slots:
    void sendsTheCommandFrame_data();
    void sendsTheCommandFrame();
    void answeredByTheFirstAnsweringReply_data();
    void answeredByTheFirstAnsweringReply();
    void timesOutAtItsDeadline();
    void refusedWhileClosedOrPending();
    void collectorFindsFramesAndTheBytesToCome_data();
    void collectorFindsFramesAndTheBytesToCome();
};

void CliRequestTest::sendsTheCommandFrame_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QByteArray>("frame");
    // A frame is 55 AA, a length, the code, the params and a two-byte sum, high byte first. The
    // length counts itself, the code and the params; the sum starts at the length. Here the length
    // is 1+1+1 = 03, and 03+24+00 gives 00 27.
    QTest::newRow("read channel") << int(CMD_READ_CHANNEL) << Hex("00") << Hex("55AA0324000027");
    QTest::newRow("detect") << int(CMD_DETECT) << Hex("0000") << Hex("55AA04270000002B");
    QTest::newRow("set channel 5")
        << int(CMD_SET_CHANNEL) << Hex("05000000") << Hex("55AA0607050000000012");
    QTest::newRow("read freq 17") << int(CMD_READ_FREQ) << Hex("1100") << Hex("55AA04591100006E");
    // The bytes from 0B to the last param add up to hex 196, past one byte, so this row shows the
    // high byte of the sum in use and its place before the low one.
    QTest::newRow("write freq 1") << int(CMD_WRITE_FREQ) << Hex("014331250043312500")
                                  << Hex("55AA0B58014331250043312500"
                                         "0196");
}

// The frame goes through the send path (which blanks the message line) exactly once.
void CliRequestTest::sendsTheCommandFrame() {
    QFETCH(int, code);
    QFETCH(QByteArray, params);
    QFETCH(QByteArray, frame);
    Rig rig;
    const CommandRequest command{uint8_t(code), params, {RPL_OK}, std::nullopt, 1000};
    QCOMPARE(RadioRequest::Frame(command), frame);
    QVERIFY(rig.Request.Start(command));
    // Comparing the whole list, not just its last entry, also catches a frame sent twice.
    QCOMPARE(rig.Device.Writes, QList<QByteArray>{frame});
    QCOMPARE(rig.Host.Line, QStringLiteral(" "));
    QVERIFY(rig.Request.Pending());
}

void CliRequestTest::answeredByTheFirstAnsweringReply_data() {
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("firstParam");  // -1: any
    QTest::addColumn<QList<QByteArray>>("packages");
    // An empty value means an answer that carries no params, so a missing answer needs its own
    // word.
    QTest::addColumn<QByteArray>("answer");  // the params of the answer; "none" for no answer
    QTest::newRow("channel reply")
        << QList<int>{RPL_CHANNEL} << -1 << QList<QByteArray>{Hex("55AA032405002C")} << Hex("05");
    QTest::newRow("other codes ignored")
        << QList<int>{RPL_CHANNEL} << -1
        << QList<QByteArray>{Hex("55AA02200022"), Hex("55AA032407002E")} << Hex("07");
    // Both codes may answer here, so the first reply must end the request and the second find
    // nothing pending; the count of one signal checks this.
    QTest::newRow("two in one package: the first")
        << QList<int>{RPL_FREQ_WRITTEN, RPL_OK} << -1
        << QList<QByteArray>{Hex("55AA0258005A55AA02200022")} << QByteArray();
    // 02+20 is 22, but the frame ends in 23, so it must not count as the OK.
    QTest::newRow("bad sum ignored")
        << QList<int>{RPL_OK} << -1 << QList<QByteArray>{Hex("55AA02200023")} << QByteArray("none");
    // Both replies have the right code; only their first param, 01 against the wanted 02, tells
    // them apart.
    QTest::newRow("late reply of another channel")
        << QList<int>{RPL_FREQ} << 2
        << QList<QByteArray>{Hex("55AA0B590143312500443125000198"),
                             Hex("55AA0B590243312500443125000199")}
        << Hex("024331250044312500");
    QTest::newRow("behind noise") << QList<int>{RPL_DETECT} << -1
                                  << QList<QByteArray>{Hex("00FF55AA02270029")} << QByteArray();
}

void CliRequestTest::answeredByTheFirstAnsweringReply() {
    QFETCH(QList<int>, answers);
    QFETCH(int, firstParam);
    QFETCH(QList<QByteArray>, packages);
    QFETCH(QByteArray, answer);
    Rig rig;
    // The command is the same in every row: the codes and first param set below decide what
    // answers it, not the code that was sent.
    CommandRequest command{CMD_READ_CHANNEL, Hex("00"), {}, std::nullopt, 5000};
    for (int code : answers) command.answeredBy << uint8_t(code);
    if (firstParam >= 0) command.firstParam = uint8_t(firstParam);
    QSignalSpy answered(&rig.Request, &RadioRequest::Answered);
    QVERIFY(rig.Request.Start(command));
    // Nothing waits between this loop and the checks, so a reply must get from the device to the
    // Answered signal within the call.
    for (const QByteArray& p : packages) rig.Device.Deliver(p);
    if (answer == "none") {
        QCOMPARE(answered.count(), 0);
        QVERIFY(rig.Request.Pending());
        return;
    }
    QCOMPARE(answered.count(), 1);
    const auto reply = answered.first().first().value<RadioReply>();
    QCOMPARE(reply.params, answer);
    QVERIFY(!rig.Request.Pending());
}

// No answer: TimedOut once, at the deadline (never before it), and a late reply does nothing.
void CliRequestTest::timesOutAtItsDeadline() {
    Rig rig;
    QSignalSpy timedOut(&rig.Request, &RadioRequest::TimedOut);
    QSignalSpy answered(&rig.Request, &RadioRequest::Answered);
    QElapsedTimer clock;
    // Started before the request, so the measured time can't come out shorter than the request's
    // own wait.
    clock.start();
    QVERIFY(rig.Request.Start({CMD_READ_POWER, Hex("00"), {RPL_POWER}, std::nullopt, 150}));
    QVERIFY(timedOut.wait(5000));
    QVERIFY2(clock.elapsed() >= 150, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!rig.Request.Pending());
    rig.Device.Deliver(Hex("55AA0353020058"));
    // Longer than the 150 ms deadline, so a timer that fired again would show up in the count.
    QTest::qWait(200);
    QCOMPARE(timedOut.count(), 1);
    QCOMPARE(answered.count(), 0);
}

// With the port closed nothing is sent and no message box opens; one request at a time.
void CliRequestTest::refusedWhileClosedOrPending() {
    Rig rig;
    rig.Device.SetActive(false);
    QVERIFY(!rig.Request.Start({CMD_READ_CHANNEL, Hex("00"), {RPL_CHANNEL}, std::nullopt, 100}));
    QVERIFY(rig.Device.Writes.isEmpty() && rig.Device.RefusedWrites.isEmpty());
    QVERIFY(rig.MessageBox.Texts.isEmpty());
    rig.Device.SetActive(true);
    // This start succeeds only if the refused one above left nothing pending.
    QVERIFY(rig.Request.Start({CMD_READ_CHANNEL, Hex("00"), {RPL_CHANNEL}, std::nullopt, 1000}));
    QVERIFY(!rig.Request.Start({CMD_READ_POWER, Hex("00"), {RPL_POWER}, std::nullopt, 1000}));
    QCOMPARE(rig.Device.Writes.size(), 1);
    rig.Request.Cancel();
    QVERIFY(!rig.Request.Pending());
}

// pieces: the reads, in hex; toCome: BytesToCome() after each; frames: every frame found, in
// hex, joined by spaces.
void CliRequestTest::collectorFindsFramesAndTheBytesToCome_data() {
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QList<int>>("toCome");
    QTest::addColumn<QString>("frames");
    // Before the length is known, the count runs up to the length byte: 2 after 55, 1 after AA.
    // Length 02 then makes a frame of 2+2+2 = 6 bytes, of which 4 are in, so 2 remain.
    QTest::newRow("a reply a few bytes at a time")
        << QStringList{"55", "AA", "0227", "0029"} << QList<int>{2, 1, 2, 0} << "55aa02270029";
    QTest::newRow("noise, then a reply")
        << QStringList{"00FF13", "55AA0324", "07002E"} << QList<int>{0, 3, 0} << "55aa032407002e";
    // Length 7E (126) promises 130 bytes and 6 are in, hence 124. The reply inside is still found
    // once it is whole, and the outer candidate is then given up, so nothing is to come.
    QTest::newRow("a header whose length runs far past the reply in it")
        << QStringList{"55AA7E55AA02", "270029"} << QList<int>{124, 0} << "55aa02270029";
    QTest::newRow("a whole candidate with a wrong sum")
        << QStringList{"55AA02270028"} << QList<int>{0} << "";
    // A final 55 may open a header, so it is kept, with AA and the length still to come.
    QTest::newRow("a header byte last") << QStringList{"0055"} << QList<int>{2} << "";
    // The third frame's length 03 makes 7 bytes, of which 3 are in.
    QTest::newRow("two replies in one read, a third begun")
        << QStringList{"55AA0227002955AA0220002255AA03"} << QList<int>{4}
        << "55aa02270029 55aa02200022";
}

void CliRequestTest::collectorFindsFramesAndTheBytesToCome() {
    QFETCH(QStringList, pieces);
    QFETCH(QList<int>, toCome);
    QFETCH(QString, frames);
    // One collector serves all the pieces of a row, since it has to hold a begun frame from one
    // read to the next.
    FrameCollector collector;
    QStringList found;
    QList<int> counts;
    for (const QString& piece : pieces) {
        for (const QByteArray& frame : collector.Add(QByteArray::fromHex(piece.toLatin1())))
            found << QString::fromLatin1(frame.toHex());
        counts << collector.BytesToCome();
    }
    QCOMPARE(counts, toCome);
    QCOMPARE(found.join(u' '), frames);
}

// The deadline test needs an event loop for its timer, but no display.
QTEST_GUILESS_MAIN(CliRequestTest)
#include "cli_request.moc"
