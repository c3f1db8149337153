// The window, the real serial device and real timers against the simulated radio.

#define QTEST_QPA_MOUSE_HANDLING  // clicks go through the window system, which a modal box blocks
#include <QTest>

#include "link/codes.h"
#include "tests/boxreader.h"
#include "tests/e2efixture.h"

class E2eLinkTest : public QObject {
    Q_OBJECT
private slots:
    void simulatorIsListed();
    void openAtMatchingSettings();
    void channelSetAndRead();
    void airRateAndPower();
    void modeSet();
    void serialSettingsSetThenReopen();
    void splitReplyLostNextWorks();
    void garbageBetweenReplies();
    void otherSettingsAnswerNothing();
    void parityBackToNone();
    void typedChannelOutOfRangeIsRefused_data();
    void typedChannelOutOfRangeIsRefused();
};

void E2eLinkTest::simulatorIsListed() {
    E2eFixture f;
    QVERIFY(f.started);
    QVERIFY(f.form->ComboBox1->findText(f.name) >= 0);
    QVERIFY(TCommSerialPortInfo().Names().contains(f.name));
}

void E2eLinkTest::openAtMatchingSettings() {
    E2eFixture f;
    E2E_START(f);
    QCOMPARE(f.form->Button(1)->text(), QStringLiteral("关闭"));
    QCOMPARE(f.device.Baud(), 9600);
    QCOMPARE(f.device.PackageInterval(), 50);
    QCOMPARE(f.box.Texts, QStringList());
}

void E2eLinkTest::channelSetAndRead() {
    E2eFixture f;
    E2E_START(f);
    f.form->Edit1->setText("5");
    f.Click(8);
    QTRY_COMPARE(f.form->MessageLine(), QStringLiteral("命令响应成功"));
    QCOMPARE(f.sim.State().channel, uint8_t(5));
    f.Click(7);
    QCOMPARE(f.form->Edit1->text(), QString());
    QTRY_COMPARE(f.form->Edit1->text(), QStringLiteral("5"));
    QCOMPARE(f.form->Edit4->text(), QStringLiteral("5"));
    QCOMPARE(f.box.Texts, QStringList());
}

void E2eLinkTest::airRateAndPower() {
    E2eFixture f;
    E2E_START(f);
    f.form->ComboBox7->setCurrentIndex(4);  // 19200bps
    f.Click(6);
    QTRY_COMPARE(f.sim.State().airRate, uint8_t(0x19));
    f.form->ComboBox10->setCurrentIndex(1);  // 5DB
    f.Click(24);
    QTRY_COMPARE(f.sim.State().power, uint8_t(2));
    f.sim.State().airRate = 0x48;
    f.Click(5);
    QTRY_COMPARE(f.form->ComboBox7->currentText(), QStringLiteral("4800bps"));
    f.sim.State().power = 3;
    f.Click(23);
    QTRY_COMPARE(f.form->ComboBox10->currentText(), QStringLiteral("10DB"));
}

void E2eLinkTest::modeSet() {
    E2eFixture f;
    E2E_START(f);
    f.form->ComboBox9->setCurrentIndex(1);
    f.Click(12);
    QTRY_COMPARE(f.sim.State().mode, uint8_t(0x22));
    f.form->ComboBox9->setCurrentIndex(0);
    f.Click(12);
    QTRY_COMPARE(f.sim.State().mode, uint8_t(0x11));
}

void E2eLinkTest::serialSettingsSetThenReopen() {
    E2eFixture f;
    E2E_START(f);
    f.form->ComboBox6->setCurrentIndex(4);  // 19200bps
    f.form->ComboBox8->setCurrentIndex(1);  // Odd
    f.Click(4);
    QTRY_COMPARE(f.form->MessageLine(), QStringLiteral("命令响应成功"));  // answered at 9600
    QTRY_COMPARE(f.sim.Serial(), (SerialSettings{19200, SimParity::Odd}));
    // At the old settings the radio no longer hears the tool.
    f.Click(7);
    QTest::qWait(300);
    QCOMPARE(f.form->Edit1->text(), QString());
    // The user reopens at the new settings and is answered.
    f.form->ComboBox2->setCurrentIndex(4);
    f.form->ComboBox4->setCurrentIndex(1);
    emit f.form->ComboBox4->activated(1);
    QVERIFY(f.device.Active());
    QCOMPARE(f.device.Baud(), 19200);
    f.Click(7);
    QTRY_COMPARE(f.form->Edit1->text(), QStringLiteral("1"));
}

void E2eLinkTest::splitReplyLostNextWorks() {
    E2eFixture f;
    E2E_START(f);
    f.sim.SetSplitReplies(true);
    f.Click(7);
    QTRY_VERIFY(!f.sim.Entries(SimWhat::ReplyPart).isEmpty());
    QTest::qWait(400);  // both halves delivered, each as a package of its own
    QCOMPARE(f.form->Edit1->text(), QString());
    f.sim.SetSplitReplies(false);
    f.sim.State().channel = 9;
    f.Click(7);
    QTRY_COMPARE(f.form->Edit1->text(), QStringLiteral("9"));
}

void E2eLinkTest::garbageBetweenReplies() {
    E2eFixture f;
    E2E_START(f);
    f.sim.SetGarbage(RadioSim::DefaultGarbage());
    f.sim.State().channel = 12;
    f.Click(7);
    QTRY_COMPARE(f.form->Edit1->text(), QStringLiteral("12"));
    f.sim.State().power = 1;
    f.Click(23);
    QTRY_COMPARE(f.form->ComboBox10->currentText(), QStringLiteral("0DB"));
    QVERIFY(!f.sim.Entries(SimWhat::Noise).isEmpty());
}

void E2eLinkTest::otherSettingsAnswerNothing() {
    E2eFixture f;
    f.sim.SetSerial(19200, SimParity::Even);
    E2E_START(f);
    f.Click(7);
    f.Click(2);
    QTest::qWait(400);
    f.form->Timer1->stop();
    QCOMPARE(f.form->Edit1->text(), QString());
    QCOMPARE(f.sim.Sent().size(), 0);
    QVERIFY(!f.sim.Entries(SimWhat::Unheard).isEmpty());
}

// After odd parity, a reopen at no parity must leave no odd flag on the line.
void E2eLinkTest::parityBackToNone() {
    E2eFixture f;
    E2E_START(f);
    f.form->ComboBox4->setCurrentIndex(1);
    emit f.form->ComboBox4->activated(1);
    f.Click(7);
    QTest::qWait(200);
    QCOMPARE(f.form->Edit1->text(), QString());  // the radio at no parity does not hear odd
    f.form->ComboBox4->setCurrentIndex(0);
    emit f.form->ComboBox4->activated(0);
    f.Click(7);
    QTRY_COMPARE(f.form->Edit1->text(), QStringLiteral("1"));
}

void E2eLinkTest::typedChannelOutOfRangeIsRefused_data() {
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("Set 300, Simplified Chinese")
        << 2052 << "Edit1" << 8 << "300" << QStringLiteral("“300”超出 0–255 的范围，未发送");
    QTest::newRow("Set -1, Traditional Chinese")
        << 1028 << "Edit1" << 8 << "-1" << QStringLiteral("「-1」超出 0–255 的範圍，未發送");
    QTest::newRow("Set 256, English") << 1033 << "Edit1" << 8 << "256"
                                      << QStringLiteral("'256' is outside 0–255: nothing was sent");
    QTest::newRow("over the air 300, English")
        << 1033 << "Edit5" << 29 << "300"
        << QStringLiteral("'300' is outside 0–255: nothing was sent");
    QTest::newRow("over the air 256, Simplified Chinese")
        << 2052 << "Edit5" << 29 << "256" << QStringLiteral("“256”超出 0–255 的范围，未发送");
}

// A typed channel whose low 8 bits would name another channel (300 would go out as 44) is
// refused: the person reads the message and dismisses it with Return, and nothing reaches the
// radio. The next channel typed in range goes out as typed.
void E2eLinkTest::typedChannelOutOfRangeIsRefused() {
    QFETCH(int, langId);
    QFETCH(QString, edit);
    QFETCH(int, button);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    E2eFixture f(uint16_t(langId), true);
    E2E_START(f);
    TForm1& w = *f.form;
    auto* field = w.findChild<QLineEdit*>(edit);
    QVERIFY(field);
    BoxReader person;
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), typed);
    const QString idle = w.Button(button)->text();
    QTest::mouseClick(w.Button(button), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(person.Dismissed, 1, 3000);
    QCOMPARE(person.Seen, QStringList{message});
    QTest::qWait(300);  // a frame would have reached the radio by now
    QCOMPARE(f.sim.Received().size(), 0);
    QCOMPARE(w.Button(button)->text(), idle);  // the over-the-air change did not start
    QVERIFY(!w.Timer3->isActive());
    QCOMPARE(field->text(), typed);

    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("0x1F"));
    QTest::mouseClick(w.Button(button), Qt::LeftButton);
    QTRY_VERIFY(!f.sim.Received().isEmpty());
    const QByteArray frame = button == 8 ? QByteArray::fromHex("55 AA 06 07 1F 00 00 00 00 2C")
                                         : QByteArray::fromHex("55 AA 06 96 1F 00 00 00 00 BB");
    QCOMPARE(f.sim.Received().first().bytes.toHex(' '), frame.toHex(' '));
    if (button == 29) QTest::mouseClick(w.Button(29), Qt::LeftButton);  // stop the repeat
    QCOMPARE(person.Dismissed, 1);
}

QTEST_MAIN(E2eLinkTest)
#include "e2e_link.moc"
