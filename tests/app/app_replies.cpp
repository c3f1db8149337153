// Received packages through the window's dispatcher: which replies are recognised and what
// each does, the signal-strength log, and the quiet second after a line error.

#include <QElapsedTimer>
#include <QTest>

#include "tests/windowfixture.h"

// Feeds raw byte packages to a window on an in-memory device and checks which edits, combo boxes,
// log lines and messages change. Each test that delivers makes its own WindowFixture, shows the
// window and opens the port first, because showing the window clears Edit1. A frame is 55 AA, a
// length L, L - 1 bytes of code and data and a two-byte sum, L + 4 bytes in all. The line-error
// tests also watch Timer2, which further events restart while packages are being discarded.
class AppRepliesTest : public QObject {
    Q_OBJECT
private slots:
    void packages_data();
    void packages();
    void rssiLines();
    void discardingEndsAfterQuietSecond();
    void discardingLastsWhileEventsKeepComing();
    void emptyEventOnlyRearmsTimer2();
    void nestedPackageDuringMessageBox();
    void truncatedFrequencyReplyIgnored();
    void shortFrequencyReplyEndingThePackage_data();
    void shortFrequencyReplyEndingThePackage();
    void longPackageParsedInFirst1000Bytes();
};

struct Effects {
    QString edit1, edit4, comboBox7, comboBox10, messageLine;
};

// The braces fill Effects by position. All five members are QString, so a swapped pair would still
// compile and the wrong controls would be compared.
static Effects Read(TForm1& f) {
    return {f.Edit1->text(), f.Edit4->text(), f.ComboBox7->currentText(), f.ComboBox10->currentText(),
            f.MessageLine()};
}

// The sum covers L, code and data, high byte first: for channel 255, 03 + 24 + FF = 126 hex, sent
// as 01 26.
void AppRepliesTest::packages_data() {
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("edit1");  // Edit1 and Edit4
    QTest::addColumn<QString>("comboBox7");
    QTest::addColumn<QString>("comboBox10");
    QTest::addColumn<QString>("messageLine");
    // Before each package: Edit1/Edit4 "x", ComboBox7 "2400bps", ComboBox10 "10DB", message "-".
    QTest::newRow("channel at 0") << Hex("55 AA 03 24 05 00 2C") << "5" << "2400bps" << "10DB" << "-";
    QTest::newRow("channel at 2") << Hex("00 FF 55 AA 03 24 05 00 2C") << "5" << "2400bps" << "10DB" << "-";
    QTest::newRow("channel 255") << Hex("55 AA 03 24 FF 01 26") << "255" << "2400bps" << "10DB" << "-";
    // One package may hold several frames: the first sets the message line, the second, with power
    // byte 02, selects 5DB.
    QTest::newRow("ok and power") << Hex("55 AA 02 20 00 22 55 AA 03 53 02 00 58") << "x" << "2400bps"
                                  << "5DB" << "命令响应成功";
    QTest::newRow("wrong sum") << Hex("55 AA 02 20 00 23") << "x" << "2400bps" << "10DB" << "-";
    // L = 3 calls for 7 bytes and only 6 are here, so the channel byte 05 must not be used.
    QTest::newRow("cut short") << Hex("55 AA 03 24 05 00") << "x" << "2400bps" << "10DB" << "-";
    QTest::newRow("air rate 19200") << Hex("55 AA 03 23 19 00 3F") << "x" << "19200bps" << "10DB" << "-";
    // The sum is right (03 + 23 + 57 = 7D), so it is the value that is turned down and the old
    // selection stays. Power differs: bytes 00 and 05 blank ComboBox10 instead.
    QTest::newRow("air rate outside table") << Hex("55 AA 03 23 57 00 7D") << "x" << "2400bps" << "10DB" << "-";
    QTest::newRow("power 0") << Hex("55 AA 03 53 00 00 56") << "x" << "2400bps" << "" << "-";
    QTest::newRow("power 5") << Hex("55 AA 03 53 05 00 5B") << "x" << "2400bps" << "" << "-";
    QTest::newRow("power 4") << Hex("55 AA 03 53 04 00 5A") << "x" << "2400bps" << "15DB" << "-";
    QTest::newRow("echoed air-rate set") << Hex("55 AA 04 20 05 96 00 BF") << "x" << "2400bps" << "10DB"
                                         << "命令响应成功";
    QTest::newRow("echoed channel read") << Hex("55 AA 03 24 00 00 27") << "0" << "2400bps" << "10DB" << "-";
    QTest::newRow("frame inside a frame") << Hex("55 AA 0B 58 55 AA 03 24 07 00 2E 00 00 00 00 02 B5")
                                          << "7" << "2400bps" << "10DB" << "-";
    QTest::newRow("unknown code") << Hex("55 AA 02 44 00 46") << "x" << "2400bps" << "10DB" << "-";
}

void AppRepliesTest::packages() {
    QFETCH(QByteArray, package);
    QFETCH(QString, edit1);
    QFETCH(QString, comboBox7);
    QFETCH(QString, comboBox10);
    QFETCH(QString, messageLine);
    WindowFixture w;
    w.Show();
    w.OpenPort();
    TForm1& f = *w.form;
    // Set after Show, to values no row's reply gives, so a control left alone can be told from one
    // that was written.
    f.Edit1->setText("x");
    f.Edit4->setText("x");
    f.ComboBox7->setCurrentIndex(1);
    f.ComboBox10->setCurrentIndex(2);
    f.StatusPanels[2]->setText("-");
    w.device.Deliver(package);
    const Effects e = Read(f);
    QCOMPARE(e.edit1, edit1);
    QCOMPARE(e.edit4, edit1);
    QCOMPARE(e.comboBox7, comboBox7);
    QCOMPARE(e.comboBox10, comboBox10);
    QCOMPARE(e.messageLine, messageLine);
    QCOMPARE(w.box.Texts, QStringList());
    QCOMPARE(f.Memo1->toPlainText(), QString());  // no RSSI lines without the receive test
}

// With the receive test on, bytes are logged in decimal whether or not they belong to a frame: the
// seven bytes of a channel reply make seven lines and still set Edit1.
void AppRepliesTest::rssiLines() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    w.Click(17);
    w.device.Deliver(Hex("10 20 30"));
    QCOMPARE(w.form->Memo1->Lines(), (QStringList{"RSSI:16", "RSSI:32", "RSSI:48"}));
    w.form->Memo1->clear();
    w.device.Deliver(Hex("55 AA 03 24 05 00 2C"));
    QCOMPARE(w.form->Memo1->Lines(),
             (QStringList{"RSSI:85", "RSSI:170", "RSSI:3", "RSSI:36", "RSSI:5", "RSSI:0", "RSSI:44"}));
    QCOMPARE(w.form->Edit1->text(), QStringLiteral("5"));
}

void AppRepliesTest::discardingEndsAfterQuietSecond() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    w.Click(17);
    // Waiting here keeps the start-up run of Timer2 from being taken for the one the line error
    // starts.
    QTRY_VERIFY(!w.form->Timer2->isActive());  // start-up tick
    QElapsedTimer clock;
    clock.start();
    w.device.Deliver(Hex("55 AA 03 24 05 00 2C"));
    w.device.EmitPackage(EV_LINE_ERROR);
    QVERIFY(w.form->Dispatcher().Discarding());
    QCOMPARE(w.form->Timer2->interval(), 1000);
    w.device.Deliver(Hex("55 AA 03 24 06 00 2D"));  // dropped: neither parsed nor logged
    QCOMPARE(w.form->Edit1->text(), QStringLiteral("5"));
    // The seven lines come from the first reply; had the dropped one been logged, there would be
    // 14.
    QCOMPARE(w.form->Memo1->Lines().size(), 7);
    QTRY_VERIFY_WITH_TIMEOUT(!w.form->Dispatcher().Discarding(), 2000);
    // 990 instead of 1000 leaves 10 ms for a timer that fires a little early.
    QVERIFY2(clock.elapsed() >= 990, qPrintable(QString::number(clock.elapsed())));
    w.device.Deliver(Hex("55 AA 03 24 06 00 2D"));
    QCOMPARE(w.form->Edit1->text(), QStringLiteral("6"));
}

void AppRepliesTest::discardingLastsWhileEventsKeepComing() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    w.device.EmitPackage(EV_LINE_ERROR);
    QElapsedTimer clock;
    clock.start();
    // The replies come at about 500, 1000, 1500, 2000 and 2500 ms and each restarts the second, so
    // discarding ends near 3500 ms. A second counted from the error alone would run out inside the
    // loop.
    for (int i = 0; i < 5; ++i) {  // a reply every half second for 2.5 s
        QTest::qWait(500);
        QVERIFY(w.form->Dispatcher().Discarding());
        w.device.Deliver(Hex("55 AA 03 24 09 00 30"));
    }
    QCOMPARE(w.form->Edit1->text(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!w.form->Dispatcher().Discarding(), 2000);
    QVERIFY(clock.elapsed() >= 2500 + 990);
}

void AppRepliesTest::emptyEventOnlyRearmsTimer2() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    QTRY_VERIFY(!w.form->Timer2->isActive());
    // No bytes come with this event and it is not a line error, so the timer starts but discarding
    // does not.
    w.device.EmitPackage(0x04);
    QVERIFY(w.form->Timer2->isActive());
    QCOMPARE(w.form->Timer2->interval(), 1000);
    QVERIFY(!w.form->Dispatcher().Discarding());
}

// A message box opened by an effect runs a nested loop in which another package is handled;
// the outer scan then goes on with its own bytes.
void AppRepliesTest::nestedPackageDuringMessageBox() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    TForm1& f = *w.form;
    f.TxEdits[1]->setText("433.92500");
    f.RxEdits[1]->setText("433.92500");
    f.TxEdits[2]->setText("50.00000");  // out of range: the block's second step shows a box
    f.RxEdits[2]->setText("433.92500");
    w.Click(14);
    // Channel 1 has been sent. The OK delivered below leads on to channel 2, whose 50.00000 opens
    // the box.
    QCOMPARE(w.device.Writes.size(), 1);
    bool nested = false;
    w.box.OnShow = [&](const QString&) {
        // Delivers once only, so a further box cannot start another nested package.
        if (nested) return;
        nested = true;
        w.device.Deliver(Hex("55 AA 03 53 01 00 57"));  // power 0DB, handled inside the box
    };
    w.device.Deliver(Hex("55 AA 02 20 00 22") + Hex("55 AA 03 24 05 00 2C"));
    QVERIFY(nested);
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("第2信道发射频率超出允许范围！")});
    QCOMPARE(f.ComboBox10->currentText(), QStringLiteral("0DB"));
    QCOMPARE(f.Edit1->text(), QStringLiteral("5"));  // the outer scan went on
}

void AppRepliesTest::truncatedFrequencyReplyIgnored() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    // L = 2: the frame is valid, but its frequency bytes would lie beyond the package.
    w.device.Deliver(Hex("55 AA 02 59 00 5B"));
    // Neither a further command nor a message may come of the ignored reply.
    QCOMPARE(w.device.Writes.size(), 0);
    QCOMPARE(w.box.Texts, QStringList());
}

// An RPL_FREQ with L = 9 is 13 bytes, offsets 0..12, just what the channel and both frequency
// fields need (the receive field ends in the two sum bytes). Ending the package, it is shown;
// one byte short of that, it is not.
void AppRepliesTest::shortFrequencyReplyEndingThePackage_data() {
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("tx");
    QTest::addColumn<QString>("rx");
    // Channel 3, then 43 39 25 00 for 433.92500 and 43 39 01 82 for 433.90182. The sum is 0182
    // hex, so the last two bytes serve as digits and as a valid sum at once.
    const QByteArray reply = Hex("55 AA 09 59 03 43 39 25 00 43 39 01 82");
    QTest::newRow("alone") << reply << "433.92500"
                           << "433.90182";
    QTest::newRow("after other bytes") << Hex("00 FF") + reply << "433.92500"
                                       << "433.90182";
    QTest::newRow("after a channel reply") << Hex("55 AA 03 24 05 00 2C") + reply << "433.92500"
                                           << "433.90182";
    // The frame has 12 bytes and a right sum, 148 hex. The leading 00 makes the package 13 bytes,
    // so a test of the package length alone would pass, yet the receive field would run to offset
    // 13 and the last byte is at 12.
    QTest::newRow("L = 8, receive field past the end")
        << Hex("00 55 AA 08 59 03 43 39 25 00 43 01 48") << ""
        << "";
}

void AppRepliesTest::shortFrequencyReplyEndingThePackage() {
    QFETCH(QByteArray, package);
    QFETCH(QString, tx);
    QFETCH(QString, rx);
    WindowFixture w;
    w.Show();
    w.OpenPort();
    w.device.Deliver(package);
    // The index is the channel byte of the reply, 03.
    QCOMPARE(w.form->TxEdits[3]->text(), tx);
    QCOMPARE(w.form->RxEdits[3]->text(), rx);
    QCOMPARE(w.box.Texts, QStringList());
}

void AppRepliesTest::longPackageParsedInFirst1000Bytes() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    // This reply fills offsets 993 to 999 and the next starts at 1000. A later reply would
    // overwrite Edit1, so 7 shows that the first was read and the second was not.
    const QByteArray channel7 = Hex("55 AA 03 24 07 00 2E");
    QByteArray package(993, '\0');
    package += channel7;  // ends exactly at byte 1000
    package += Hex("55 AA 03 24 08 00 2F");
    w.device.Deliver(package);
    QCOMPARE(w.form->Edit1->text(), QStringLiteral("7"));
}

QTEST_MAIN(AppRepliesTest)
#include "app_replies.moc"
