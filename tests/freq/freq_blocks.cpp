// Block reads and writes driven by the radio's replies through the reply dispatcher.

#include <QtTest>

#include "link/codes.h"
#include "link/replies.h"
#include "platform/handler.h"
#include "tests/freqfixture.h"
#include "tests/testframe.h"

namespace {
const QString CmdOkText = QStringLiteral("命令响应成功");

enum class Answer { Ok, Written, Both };

// The eight decimal digits of a channel's frequency in the radio's table.
QString TxDigits(int channel) {
    return QString::number(43000000 + channel * 2500);
}
QString RxDigits(int channel) {
    return QString::number(45000000 + channel * 1250 + 7);
}
QString DisplayText(const QString& digits) {
    return digits.left(3) + '.' + digits.mid(3);
}
QByteArray Packed(const QString& digits) {
    return QByteArray::fromHex(digits.toLatin1());
}

QByteArray ReadFrame(int channel) {
    return TestFrame(CMD_READ_FREQ, {uint8_t(channel), 0x00});
}
QByteArray WriteFrame(int channel, const QString& txDigits, const QString& rxDigits) {
    return TestFrame(CMD_WRITE_FREQ,
                     QByteArray(1, char(channel)) + Packed(txDigits) + Packed(rxDigits));
}
QByteArray FreqReply(int channel) {
    return TestFrame(RPL_FREQ, QByteArray(1, char(channel)) + Packed(TxDigits(channel)) +
                                   Packed(RxDigits(channel)));
}

// A radio on the in-memory device: it answers a frequency read with its table (or with another
// channel's entry where told to), and a write with the replies of its answer mode. Replies wait
// until the test delivers them, one package per event.
class TestRadio {
  public:
    explicit TestRadio(FakeCommDevice& device) : device_(device) {
        device.OnWrite = [this](const QByteArray& frame) { Respond(frame); };
    }

    void DeliverNext() { device_.Deliver(Pending.takeFirst()); }
    void DeliverAll() {
        for (int guard = 0; !Pending.isEmpty() && guard < 1000; ++guard) DeliverNext();
        QVERIFY(Pending.isEmpty());
    }

    Answer WriteAnswer = Answer::Ok;
    QMap<int, int> AnswerReadWith;         // channel asked -> channel whose entry is sent
    QMap<int, QByteArray> WrittenEntries;  // channel -> 8 frequency bytes
    QList<QByteArray> Pending;

  private:
    void Respond(const QByteArray& frame) {
        const int channel = uint8_t(frame.at(4));
        if (uint8_t(frame.at(3)) == CMD_READ_FREQ) {
            Pending << FreqReply(AnswerReadWith.value(channel, channel));
        } else if (uint8_t(frame.at(3)) == CMD_WRITE_FREQ) {
            WrittenEntries[channel] = frame.mid(5, 8);
            if (WriteAnswer != Answer::Written) Pending << QByteArray::fromHex("55 AA 02 20 00 22");
            if (WriteAnswer != Answer::Ok) Pending << QByteArray::fromHex("55 AA 02 58 00 5A");
        }
    }

    FakeCommDevice& device_;
};

// The window's effects of the replies that concern the frequency table.
void FreqEffects(FreqRig& rig, const RadioReply& reply) {
    switch (reply.code) {
        case RPL_OK:
            rig.Host.SetMessageLine(CmdOkText);
            rig.Blocks.AdvanceBlockWriteOnOk();
            break;
        case RPL_FREQ_WRITTEN:
            rig.Blocks.AdvanceBlockWriteOnWritten();
            break;
        case RPL_FREQ:
            rig.Table.ShowChannelFrequency(reply.Param(0), reply.Data() + 1);
            rig.Blocks.AdvanceBlockRead(reply.Param(0));  // as the window does
            break;
        default:
            break;
    }
}

// The rig with a radio behind the device and the dispatcher on its package event, each event
// and each click run through the handler guard as in the window.
struct BlockRig : FreqRig {
    BlockRig() {
        QObject::connect(&Device, &ICommDevice::Package, &Context,
                         Guarded(Box, [this](int type) { Dispatcher.OnPackage(type); }));
        Dispatcher.Replies().Add([this](const RadioReply& r) { FreqEffects(*this, r); });
    }
    template <class F>
    void Click(F f) {
        Guarded(Box, f)();
    }
    void FillForWrite(int first) {
        for (int n = first; n < first + 16; ++n) {
            Groups.Tx(n)->setText(DisplayText(TxDigits(n)));
            Groups.Rx(n)->setText(DisplayText(RxDigits(n)));
        }
    }

    QObject Context;
    QTimer Timer2;
    ReplyDispatcher Dispatcher{Device, Timer2};
    TestRadio Radio{Device};
};

QList<QByteArray> ReadFrames(int first, int last) {
    QList<QByteArray> frames;
    for (int n = first; n <= last; ++n) frames << ReadFrame(n);
    return frames;
}

QList<QByteArray> WriteFrames(int first, int last) {
    QList<QByteArray> frames;
    for (int n = first; n <= last; ++n) frames << WriteFrame(n, TxDigits(n), RxDigits(n));
    return frames;
}
}  // namespace

Q_DECLARE_METATYPE(Answer)

class FreqBlocksTest : public QObject {
    Q_OBJECT
  private slots:
    void readFrame_data();
    void readFrame();
    void blockRead_data();
    void blockRead();
    void blockStartWithPortClosed_data();
    void blockStartWithPortClosed();
    void replyCarryingAnotherChannel();
    void secondStartWhileABlockRuns_data();
    void secondStartWhileABlockRuns();
    void silentRadioEndsTheBlock_data();
    void silentRadioEndsTheBlock();
    void lateAnswerOfAChannelAskedTwice();
    void askedAgainWaitsForTheOtherReply_data();
    void askedAgainWaitsForTheOtherReply();
    void askingAgainWithAnEditedTextEndsTheWrite();
    void unaskedRepliesStartNothing_data();
    void unaskedRepliesStartNothing();
    void blockWrite_data();
    void blockWrite();
    void refusedChannelEndsTheWrite_data();
    void refusedChannelEndsTheWrite();
    void replyDuringARefusalBoxSendsNothing();
};

void FreqBlocksTest::readFrame_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("1") << 1 << QByteArray::fromHex("55AA0459010000 5E");
    QTest::newRow("17") << 17 << QByteArray::fromHex("55AA0459110000 6E");
}

void FreqBlocksTest::readFrame() {
    QFETCH(int, channel);
    QFETCH(QByteArray, frame);
    FreqRig rig;
    rig.Blocks.SendReadFrequency(uint8_t(channel));
    QCOMPARE(rig.Device.Writes, QList<QByteArray>{frame});
    QCOMPARE(rig.Host.MessageLine, QStringLiteral(" "));
}

void FreqBlocksTest::blockRead_data() {
    QTest::addColumn<int>("first");
    QTest::newRow("channels 1-16") << 1;
    QTest::newRow("channels 17-32") << 17;
}

void FreqBlocksTest::blockRead() {
    QFETCH(int, first);
    BlockRig rig;
    rig.Groups.FillAll(QStringLiteral("stale"));
    rig.Click([&] { rig.Blocks.StartBlockRead(uint8_t(first)); });
    for (int n = first; n < first + 16; ++n) QCOMPARE(rig.Groups.Tx(n)->text(), QString());
    QVERIFY(rig.Blocks.ReadSeqActive());

    rig.Radio.DeliverAll();
    QCOMPARE(rig.Device.Writes, ReadFrames(first, first + 15));
    QCOMPARE(int(rig.Blocks.ReadSeqChannel()), first + 16);
    QVERIFY(!rig.Blocks.ReadSeqActive());
    for (int n = 1; n <= 32; ++n) {
        const bool inBlock = n >= first && n < first + 16;
        QCOMPARE(rig.Groups.Tx(n)->text(), inBlock ? DisplayText(TxDigits(n)) : "stale");
        QCOMPARE(rig.Groups.Rx(n)->text(), inBlock ? DisplayText(RxDigits(n)) : "stale");
    }

    // A late repeated reply is shown but reads nothing more.
    rig.Device.Deliver(FreqReply(first));
    QCOMPARE(rig.Device.Writes.size(), 16);
    QCOMPARE(int(rig.Blocks.ReadSeqChannel()), first + 16);
    QVERIFY(rig.Box.Texts.isEmpty());
}

// A block started with the port closed says so, keeps what the user typed and is not armed:
// a stray reply after the port has been opened runs no chain.
void FreqBlocksTest::blockStartWithPortClosed_data() {
    QTest::addColumn<bool>("write");
    QTest::addColumn<QByteArray>("strayReply");
    QTest::newRow("read") << false << FreqReply(5);
    QTest::newRow("write, RPL_OK") << true << MakeFrame(RPL_OK, {});
    QTest::newRow("write, RPL_FREQ_WRITTEN") << true << MakeFrame(RPL_FREQ_WRITTEN, {});
}

void FreqBlocksTest::blockStartWithPortClosed() {
    QFETCH(bool, write);
    QFETCH(QByteArray, strayReply);
    BlockRig rig;
    rig.FillForWrite(1);
    rig.FillForWrite(17);
    const QStringList typed = rig.Groups.Texts();
    rig.Device.SetActive(false);
    rig.Click([&] {
        if (write)
            rig.Blocks.StartBlockWrite(1);
        else
            rig.Blocks.StartBlockRead(1);
    });
    QCOMPARE(rig.Box.Texts, QStringList{QStringLiteral("请打开串口")});
    QCOMPARE(rig.Groups.Texts(), typed);
    QVERIFY(!rig.Blocks.ReadSeqActive());
    QVERIFY(!rig.Blocks.WriteSeqActive());

    rig.Device.SetActive(true);
    rig.Device.Deliver(strayReply);
    rig.Radio.DeliverAll();
    QCOMPARE(rig.Device.Writes, QList<QByteArray>());
    if (!write) {  // the stray reply is shown, over the user's text of channel 5 only
        QCOMPARE(rig.Groups.Tx(5)->text(), DisplayText(TxDigits(5)));
        QCOMPARE(rig.Groups.Tx(6)->text(), typed.at(2 * 5));
    }
}

void FreqBlocksTest::replyCarryingAnotherChannel() {
    BlockRig rig;
    rig.Radio.AnswerReadWith[3] = 4;
    rig.Click([&] { rig.Blocks.StartBlockRead(1); });
    rig.Radio.DeliverNext();  // channel 1
    rig.Radio.DeliverNext();  // channel 2
    rig.Radio.DeliverNext();  // asked for 3, carries 4
    QCOMPARE(rig.Groups.Tx(3)->text(), QString());
    QCOMPARE(rig.Groups.Tx(4)->text(), DisplayText(TxDigits(4)));
    QCOMPARE(rig.Groups.Rx(4)->text(), DisplayText(RxDigits(4)));
    QCOMPARE(rig.Device.Writes.last(), ReadFrame(4));

    rig.Radio.DeliverAll();
    QCOMPARE(rig.Device.Writes, ReadFrames(1, 16));
    QCOMPARE(rig.Groups.Tx(3)->text(), QString());
    QVERIFY(!rig.Blocks.ReadSeqActive());
}

// A block start while a block runs is refused with a message and touches nothing: the running
// block goes on to its end.
void FreqBlocksTest::secondStartWhileABlockRuns_data() {
    QTest::addColumn<bool>("firstIsWrite");
    QTest::addColumn<bool>("secondIsWrite");
    QTest::addColumn<int>("second");
    QTest::newRow("read 17-32 during read 1-16") << false << false << 17;
    QTest::newRow("read 1-16 during read 1-16") << false << false << 1;
    QTest::newRow("read 1-16 during write 1-16") << true << false << 1;
    QTest::newRow("write 17-32 during read 1-16") << false << true << 17;
}

void FreqBlocksTest::secondStartWhileABlockRuns() {
    QFETCH(bool, firstIsWrite);
    QFETCH(bool, secondIsWrite);
    QFETCH(int, second);
    BlockRig rig;
    rig.FillForWrite(1);
    rig.FillForWrite(17);
    auto start = [&](bool write, int first) {
        rig.Click([&] {
            if (write)
                rig.Blocks.StartBlockWrite(uint8_t(first));
            else
                rig.Blocks.StartBlockRead(uint8_t(first));
        });
    };
    start(firstIsWrite, 1);
    for (int i = 0; i < 5; ++i) rig.Radio.DeliverNext();
    const QStringList midway = rig.Groups.Texts();
    start(secondIsWrite, second);
    QCOMPARE(rig.Box.Texts, QStringList{QStringLiteral("频率读写尚未完成，请稍候")});
    QCOMPARE(rig.Groups.Texts(), midway);

    rig.Radio.DeliverAll();
    QCOMPARE(rig.Device.Writes, firstIsWrite ? WriteFrames(1, 16) : ReadFrames(1, 16));
    for (int n = 1; n <= 16; ++n)
        QCOMPARE(rig.Groups.Tx(n)->text(), DisplayText(TxDigits(n)));
    QVERIFY(!rig.Blocks.Running());

    // Once it has ended, the same start is accepted.
    rig.Box.Texts.clear();
    rig.Device.Writes.clear();
    start(secondIsWrite, second);
    QVERIFY(rig.Box.Texts.isEmpty());
    QCOMPARE(rig.Device.Writes.size(), 1);
}

// A block whose radio stopped answering asks the silent channel once more after the answer
// wait, then ends with a message naming it; a closed port ends it at once. Until then a new
// start is refused; after it the next start is accepted.
void FreqBlocksTest::silentRadioEndsTheBlock_data() {
    QTest::addColumn<bool>("closePort");
    QTest::newRow("no reply twice") << false;
    QTest::newRow("port closed and opened again") << true;
}

void FreqBlocksTest::silentRadioEndsTheBlock() {
    QFETCH(bool, closePort);
    BlockRig rig;
    rig.Click([&] { rig.Blocks.StartBlockRead(1); });
    rig.Radio.DeliverNext();
    rig.Radio.Pending.clear();  // the radio stops answering after channel 1
    QElapsedTimer sinceSecondRead;
    sinceSecondRead.start();
    rig.Click([&] { rig.Blocks.StartBlockRead(17); });
    QCOMPARE(rig.Box.Texts, QStringList{QStringLiteral("频率读写尚未完成，请稍候")});
    // 8 + 15 bytes at 9600 8N1 (24 ms), the 50 ms idle gap and the 1000 ms margin.
    const int waitMs = 1074;
    QCOMPARE(rig.Blocks.StepWaitMs(false), waitMs);
    if (closePort) {
        rig.Blocks.PortClosed();  // what the window does when the port closes
        QCOMPARE(rig.Device.Writes, (QList<QByteArray>{ReadFrame(1), ReadFrame(2)}));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!rig.Blocks.Running(), 4 * waitMs);
        QVERIFY2(sinceSecondRead.elapsed() >= 2 * waitMs, qPrintable(QString::number(sinceSecondRead.elapsed())));
        QCOMPARE(rig.Device.Writes, (QList<QByteArray>{ReadFrame(1), ReadFrame(2), ReadFrame(2)}));
        QCOMPARE(rig.Box.Texts.last(), QStringLiteral("no answer 2"));
    }
    QVERIFY(!rig.Blocks.Running());
    QCOMPARE(rig.BlockHost.Ended, QList<int>{2});
    QCOMPARE(rig.Groups.Tx(1)->text(), DisplayText(TxDigits(1)));  // what was read stays

    rig.Box.Texts.clear();
    rig.Device.Writes.clear();
    rig.Click([&] { rig.Blocks.StartBlockRead(17); });
    QVERIFY(rig.Box.Texts.isEmpty());
    QCOMPARE(rig.Device.Writes, QList<QByteArray>{ReadFrame(17)});
    rig.Radio.DeliverAll();
    QCOMPARE(rig.Device.Writes, ReadFrames(17, 32));
    QVERIFY(!rig.Blocks.ReadSeqActive());
    QCOMPARE(rig.BlockHost.Ended, (QList<int>{2, 0}));
}

// A slow radio answers channel 2 after the wait, and again to the second ask: the late answer
// moves the block on once, the answer to the second ask is not taken for channel 3's.
void FreqBlocksTest::lateAnswerOfAChannelAskedTwice() {
    BlockRig rig;
    rig.Click([&] { rig.Blocks.StartBlockRead(1); });
    rig.Radio.DeliverNext();
    QTRY_COMPARE_WITH_TIMEOUT(rig.Radio.Pending.size(), 2, 2000);  // channel 2, asked twice
    rig.Radio.DeliverAll();
    QList<QByteArray> expected = {ReadFrame(1), ReadFrame(2), ReadFrame(2)};
    for (int n = 3; n <= 16; ++n) expected << ReadFrame(n);
    QCOMPARE(rig.Device.Writes, expected);
    QVERIFY(!rig.Blocks.Running());
    QCOMPARE(rig.BlockHost.Ended, QList<int>{0});
    QVERIFY(rig.Box.Texts.isEmpty());
}

void FreqBlocksTest::askedAgainWaitsForTheOtherReply_data() {
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("otherComes");
    QTest::newRow("read, both replies come") << false << true;
    QTest::newRow("read, one reply lost") << false << false;
    QTest::newRow("write, both OKs come") << true << true;
    QTest::newRow("write, one OK lost") << true << false;
}

// Channel 5 is answered late, after it was asked again. The first reply is channel 5's; the
// next channel goes out only when the other reply has come (and is dropped) or one more wait
// has passed without it, so it is never taken for channel 6's, and one command is in flight.
void FreqBlocksTest::askedAgainWaitsForTheOtherReply() {
    QFETCH(bool, write);
    QFETCH(bool, otherComes);
    BlockRig rig;
    rig.FillForWrite(1);
    rig.Click([&] { write ? rig.Blocks.StartBlockWrite(1) : rig.Blocks.StartBlockRead(1); });
    for (int n = 1; n <= 4; ++n) rig.Radio.DeliverNext();
    const QByteArray late = rig.Radio.Pending.takeFirst();         // channel 5's reply, held back
    QTRY_COMPARE_WITH_TIMEOUT(rig.Device.Writes.size(), 6, 3000);  // channel 5 asked again
    const QByteArray second = rig.Radio.Pending.takeFirst();
    QElapsedTimer sinceFirstReply;
    sinceFirstReply.start();
    rig.Device.Deliver(late);
    QCOMPARE(rig.Device.Writes.size(), 6);  // still channel 5's turn
    if (otherComes) {
        rig.Device.Deliver(second);
        QCOMPARE(rig.Device.Writes.size(), 7);  // dropped; channel 6 goes out at once
    } else {
        const int waitMs = rig.Blocks.StepWaitMs(write);
        QTRY_COMPARE_WITH_TIMEOUT(rig.Device.Writes.size(), 7, 2 * waitMs + 1000);
        QVERIFY2(sinceFirstReply.elapsed() >= waitMs - 20,
                 qPrintable(QString::number(sinceFirstReply.elapsed())));
    }
    rig.Radio.DeliverAll();

    QList<QByteArray> expected = write ? WriteFrames(1, 5) : ReadFrames(1, 5);
    expected << (write ? WriteFrames(5, 16) : ReadFrames(5, 16));
    QCOMPARE(rig.Device.Writes, expected);
    QVERIFY(!rig.Blocks.Running());
    QCOMPARE(rig.BlockHost.Ended, QList<int>{0});
    QVERIFY(rig.Box.Texts.isEmpty());
    for (int n = 1; n <= 16; ++n) {
        if (write)
            QCOMPARE(rig.Radio.WrittenEntries.value(n), Packed(TxDigits(n)) + Packed(RxDigits(n)));
        else
            QCOMPARE(rig.Groups.Tx(n)->text(), DisplayText(TxDigits(n)));
    }
}

// A write waits for its reply while its edit is changed to a text that is no number: asking
// again shows the conversion error and ends the block; nothing escapes the wait's timer.
void FreqBlocksTest::askingAgainWithAnEditedTextEndsTheWrite() {
    BlockRig rig;
    rig.FillForWrite(1);
    rig.Click([&] { rig.Blocks.StartBlockWrite(1); });
    rig.Radio.Pending.clear();  // the radio does not answer channel 1
    rig.Groups.Tx(1)->setText(QStringLiteral("abc"));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.Blocks.Running(), 2000);
    QCOMPARE(rig.Device.Writes.size(), 1);
    QCOMPARE(rig.BlockHost.Ended, QList<int>{1});
    QCOMPARE(rig.Box.Texts.size(), 1);
    QVERIFY2(rig.Box.Texts.first().contains(QStringLiteral("abc")), qPrintable(rig.Box.Texts.first()));
}

void FreqBlocksTest::unaskedRepliesStartNothing_data() {
    QTest::addColumn<QString>("before");  // "", "read" or "write": a block run to its end first
    QTest::addColumn<QByteArray>("reply");
    const QByteArray freq = FreqReply(3);
    const QByteArray ok = QByteArray::fromHex("55 AA 02 20 00 22");
    const QByteArray written = QByteArray::fromHex("55 AA 02 58 00 5A");
    for (const QString& before : {QString(), QStringLiteral("read"), QStringLiteral("write")}) {
        const QString when = before.isEmpty() ? QStringLiteral("at start-up")
                                              : QStringLiteral("after a %1 block").arg(before);
        QTest::addRow("RPL_FREQ %s", qPrintable(when)) << before << freq;
        QTest::addRow("RPL_OK %s", qPrintable(when)) << before << ok;
        QTest::addRow("RPL_FREQ_WRITTEN %s", qPrintable(when)) << before << written;
    }
}

void FreqBlocksTest::unaskedRepliesStartNothing() {
    QFETCH(QString, before);
    QFETCH(QByteArray, reply);
    BlockRig rig;
    rig.Radio.WriteAnswer = Answer::Written;  // leaves nothing for an RPL_OK to pick up
    rig.FillForWrite(1);
    if (before == "read") rig.Click([&] { rig.Blocks.StartBlockRead(1); });
    if (before == "write") rig.Click([&] { rig.Blocks.StartBlockWrite(1); });
    rig.Radio.DeliverAll();
    const qsizetype sent = rig.Device.Writes.size();
    const int readCounter = rig.Blocks.ReadSeqChannel();
    const int writeCounter = rig.Blocks.WriteSeqChannel();

    for (int i = 0; i < 3; ++i) rig.Device.Deliver(reply);
    rig.Radio.DeliverAll();
    QCOMPARE(rig.Device.Writes.size(), sent);
    QCOMPARE(int(rig.Blocks.ReadSeqChannel()), readCounter);
    QCOMPARE(int(rig.Blocks.WriteSeqChannel()), writeCounter);
    QVERIFY(!rig.Blocks.ReadSeqActive());
    QVERIFY(!rig.Blocks.WriteSeqActive());
    QVERIFY(rig.Box.Texts.isEmpty());
    if (uint8_t(reply.at(3)) == RPL_FREQ)  // shown all the same
        QCOMPARE(rig.Groups.Tx(3)->text(), DisplayText(TxDigits(3)));
}

void FreqBlocksTest::blockWrite_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("first");
    for (int first : {1, 17}) {
        QTest::addRow("RPL_OK, from %d", first) << Answer::Ok << first;
        QTest::addRow("RPL_FREQ_WRITTEN, from %d", first) << Answer::Written << first;
        QTest::addRow("both, from %d", first) << Answer::Both << first;
    }
}

void FreqBlocksTest::blockWrite() {
    QFETCH(Answer, answer);
    QFETCH(int, first);
    BlockRig rig;
    rig.Radio.WriteAnswer = answer;
    rig.FillForWrite(1);
    rig.FillForWrite(17);
    rig.Click([&] { rig.Blocks.StartBlockWrite(uint8_t(first)); });
    QVERIFY(rig.Blocks.WriteSeqActive());
    rig.Radio.DeliverAll();

    QCOMPARE(rig.Device.Writes, WriteFrames(first, first + 15));
    QCOMPARE(rig.Radio.WrittenEntries.size(), 16);
    for (int n = first; n < first + 16; ++n)
        QCOMPARE(rig.Radio.WrittenEntries.value(n), Packed(TxDigits(n)) + Packed(RxDigits(n)));
    QCOMPARE(int(rig.Blocks.WriteSeqChannel()), first + 16);
    QVERIFY(!rig.Blocks.WriteSeqActive());
    QCOMPARE(rig.Host.MessageLine, answer == Answer::Written
                                       ? QStringLiteral("设置第%1信道频率").arg(first + 15)
                                       : CmdOkText);

    // Replies after the end, of either kind, carry nothing on.
    rig.Device.Deliver(QByteArray::fromHex("55 AA 02 20 00 22"));
    rig.Device.Deliver(QByteArray::fromHex("55 AA 02 58 00 5A"));
    rig.Radio.DeliverAll();
    QCOMPARE(rig.Device.Writes.size(), 16);
    QVERIFY(rig.Box.Texts.isEmpty());
}

void FreqBlocksTest::refusedChannelEndsTheWrite_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("transmit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("transmit out of range") << 5 << true << "99.99999"
                                           << "第5信道发射频率超出允许范围！";
    QTest::newRow("receive out of range") << 5 << false << "1000.00001"
                                          << "第5信道接收频率超出允许范围！";
    QTest::newRow("1000.0 does not pack") << 5 << true << "1000.0"
                                          << "第5信道发射频率超出允许范围！";
    QTest::newRow("empty edit") << 5 << true << ""
                                << "'' is not a valid floating point value";
    QTest::newRow("first channel refused") << 1 << false << "abc"
                                           << "'abc' is not a valid floating point value";
    QTest::newRow("last channel refused") << 16 << true << "50"
                                          << "第16信道发射频率超出允许范围！";
}

void FreqBlocksTest::refusedChannelEndsTheWrite() {
    QFETCH(int, channel);
    QFETCH(bool, transmit);
    QFETCH(QString, text);
    QFETCH(QString, message);
    BlockRig rig;
    rig.FillForWrite(1);
    (transmit ? rig.Groups.Tx(channel) : rig.Groups.Rx(channel))->setText(text);
    rig.Click([&] { rig.Blocks.StartBlockWrite(1); });
    rig.Radio.DeliverAll();

    QCOMPARE(rig.Box.Texts, QStringList{message});
    QCOMPARE(rig.Device.Writes, WriteFrames(1, channel - 1));
    QVERIFY(!rig.Blocks.WriteSeqActive());
    QCOMPARE(int(rig.Blocks.WriteSeqChannel()), channel);

    rig.Device.Deliver(QByteArray::fromHex("55 AA 02 20 00 22"));
    rig.Device.Deliver(QByteArray::fromHex("55 AA 02 58 00 5A"));
    rig.Radio.DeliverAll();
    QCOMPARE(rig.Device.Writes.size(), channel - 1);
    QCOMPARE(rig.Box.Texts.size(), 1);
}

// The real message box runs a nested event loop: a reply handled while the range message of a
// refused channel is open must not send the next channel.
void FreqBlocksTest::replyDuringARefusalBoxSendsNothing() {
    BlockRig rig;
    rig.FillForWrite(1);
    rig.Groups.Tx(3)->setText(QStringLiteral("99"));
    rig.Box.OnShow = [&](const QString&) {
        rig.Device.Deliver(QByteArray::fromHex("55 AA 02 20 00 22"));
        rig.Device.Deliver(QByteArray::fromHex("55 AA 02 58 00 5A"));
    };
    rig.Click([&] { rig.Blocks.StartBlockWrite(1); });
    rig.Radio.DeliverAll();
    QCOMPARE(rig.Box.Texts, QStringList{QStringLiteral("第3信道发射频率超出允许范围！")});
    QCOMPARE(rig.Device.Writes, WriteFrames(1, 2));
    QVERIFY(!rig.Blocks.WriteSeqActive());
}

QTEST_MAIN(FreqBlocksTest)
#include "freq_blocks.moc"
