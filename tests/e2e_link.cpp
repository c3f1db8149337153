// The window, the real serial device and real timers against the simulated radio.

#include <QTest>

#include "link/codes.h"
#include "tests/e2efixture.h"

// Drives the window's buttons and checks the whole round trip: click, bytes over the
// pseudo-terminal, the radio's answer, text in the window. A click returns before the answer is
// handled, because the radio runs on the same event loop; results are therefore polled with the
// QTRY macros, and silence is checked after a fixed qWait. Some tests change sim.State() directly,
// so that a read must bring a value the window does not yet show.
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
};

void E2eLinkTest::simulatorIsListed() {
    E2eFixture f;
    // E2E_START is not used here, since being listed does not need an open port.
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
    // The plain compare relies on the radio storing the channel before its OK reaches the window.
    QCOMPARE(f.sim.State().channel, uint8_t(5));
    f.Click(7);
    // The click empties the edit before a reply can be handled, so the 5 that follows comes from
    // the radio and not from the typed text.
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
    // Changed behind the window's back: the box still shows 19200bps, so 4800bps can only come
    // from the reply.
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
    // Going back to index 0 makes the mode change at least once, whatever the radio started with.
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
    // Polled, because the radio moves to the new settings only after answering at the old ones.
    QTRY_COMPARE(f.sim.Serial(), (SerialSettings{19200, SimParity::Odd}));
    // At the old settings the radio no longer hears the tool.
    f.Click(7);
    QTest::qWait(300);
    QCOMPARE(f.form->Edit1->text(), QString());
    // The user reopens at the new settings and is answered.
    f.form->ComboBox2->setCurrentIndex(4);
    f.form->ComboBox4->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the test raises it; one emit after both boxes
    // are set reopens the port with both values.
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
    // Neither half is a complete frame, and the window does not join packages, so the edit stays
    // empty.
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
    // Without this check the test would also pass if no noise had been sent.
    QVERIFY(!f.sim.Entries(SimWhat::Noise).isEmpty());
}

void E2eLinkTest::otherSettingsAnswerNothing() {
    E2eFixture f;
    f.sim.SetSerial(19200, SimParity::Even);
    E2E_START(f);
    f.Click(7);
    f.Click(2);
    // Shorter than the scan's 800 ms step, so only its first try, 9600 None, goes out. Stopping
    // Timer1 then keeps the scan from reaching 19200 Even, which the radio would answer.
    QTest::qWait(400);
    f.form->Timer1->stop();
    QCOMPARE(f.form->Edit1->text(), QString());
    QCOMPARE(f.sim.Sent().size(), 0);
    // Shows that bytes did reach the radio and went unheard, rather than never being sent.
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
    // The signal is what reopens the port; the new index alone would leave odd parity in force.
    emit f.form->ComboBox4->activated(0);
    f.Click(7);
    QTRY_COMPARE(f.form->Edit1->text(), QStringLiteral("1"));
}

QTEST_MAIN(E2eLinkTest)
#include "e2e_link.moc"
