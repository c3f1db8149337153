// What the window says when the radio does not answer, when it accepts new serial settings,
// and how a block read goes on through lost and missing answers: the real window and serial
// device against the simulated radio on a pseudo-terminal, with real clicks.

#define QTEST_QPA_MOUSE_HANDLING  // clicks go through the window system, which a modal box blocks
#include <QElapsedTimer>
#include <QTabBar>
#include <QTest>

#include "tests/boxreader.h"
#include "link/codes.h"
#include "tests/e2efixture.h"
#include "app/frequencywiring.h"

class E2eAnswersTest : public QObject {
    Q_OBJECT
  private slots:
    void noAnswerThenAnswer();
    void newSerialSettingsOfferAccepted();
    void blockReadAsksADroppedChannelAgain();
    void blockReadEndsWhenTheRadioStops();
};

namespace {
QPushButton* Action(TForm1& w) {
    return w.findChild<QPushButton*>("StatusAction");
}

void ShowFrequencyTab(TForm1& w) {
    QTabBar* tabs = w.PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
}

QList<int> AskedChannels(const RadioSim& sim) {
    QList<int> channels;
    for (const SimRecord& r : sim.Received(CMD_READ_FREQ)) channels << uint8_t(r.bytes.at(4));
    return channels;
}
}  // namespace

// The radio listens at 19200: a channel read at 9600 gets no answer. The note comes once the
// wait has passed (7 + 7 bytes at 9600 8N1 take 15 ms, the idle gap 50 ms, the margin 1000 ms),
// not before; with the radio back at 9600 the next read is answered and the note goes.
void E2eAnswersTest::noAnswerThenAnswer() {
    E2eFixture f;
    f.sim.SetSerial(19200, SimParity::None);
    E2E_START(f);
    TForm1& w = *f.form;
    QLabel* panel = w.StatusPanels[1];
    const int floorMs = 1065;
    QCOMPARE(w.Answers().WaitMs(CMD_READ_CHANNEL), floorMs);

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w.Button(7), Qt::LeftButton);
    const QString note = QStringLiteral("读取工作信道：无应答 (9600 8N1)");
    while (panel->text() != note && clock.elapsed() < floorMs + 2000) QTest::qWait(5);
    const qint64 shownAfter = clock.elapsed();
    QCOMPARE(panel->text(), note);
    QVERIFY2(shownAfter >= floorMs, qPrintable(QString::number(shownAfter)));
    QVERIFY2(shownAfter <= floorMs + 400, qPrintable(QString::number(shownAfter)));
    QVERIFY(Action(w)->isVisible());
    QCOMPARE(Action(w)->text(), QStringLiteral("检测电台"));
    QCOMPARE(panel->toolTip(), QStringLiteral("“读取工作信道”在 1065 ms 内没有应答 (9600 8N1)。"
                                              "电台的串口速率或校验可能不同，请检测电台。"));
    QCOMPARE(w.MessageLine(), QStringLiteral(" "));  // the message line is left as it was

    f.sim.SetSerial(9600, SimParity::None);
    f.sim.State().channel = 9;
    QTest::mouseClick(w.Button(7), Qt::LeftButton);
    QTRY_COMPARE(w.Edit1->text(), QStringLiteral("9"));
    QCOMPARE(panel->text(), QString());
    QVERIFY(!Action(w)->isVisible());
    QCOMPARE(f.box.Texts, QStringList());
}

// "19200bps" with "Even" set and accepted by the radio: the port stays at 9600 None until the
// person clicks the offer; then the port is at the radio's settings and the next read answered.
void E2eAnswersTest::newSerialSettingsOfferAccepted() {
    E2eFixture f;
    E2E_START(f);
    TForm1& w = *f.form;
    w.ComboBox6->setCurrentIndex(4);  // "19200bps"
    w.ComboBox8->setCurrentIndex(2);  // "Even"
    QTest::mouseClick(w.Button(4), Qt::LeftButton);
    QTRY_COMPARE(w.StatusPanels[1]->text(), QStringLiteral("电台已改为 19200 Even"));
    QCOMPARE(f.sim.Received(CMD_SET_SERIAL).first().bytes, QByteArray::fromHex("55AA03283600 61"));
    QCOMPARE(f.sim.Serial().baud, 19200);
    QCOMPARE(w.StatusPanels[1]->toolTip(),
             QStringLiteral(
                 "电台已接受串口设置 19200 Even，此后按 19200 Even 收发；本机串口仍为 9600 8N1。"));
    QPushButton* offer = Action(w);
    QVERIFY(offer->isVisible());
    QCOMPARE(offer->text(), QStringLiteral("改用 19200 Even"));
    QTest::qWait(300);  // nothing reopens by itself
    QCOMPARE(f.device.Baud(), 9600);
    QCOMPARE(f.device.Parity(), ptNoParity);

    QTest::mouseClick(offer, Qt::LeftButton);
    QVERIFY(f.device.Active());
    QCOMPARE(f.device.Baud(), 19200);
    QCOMPARE(f.device.Parity(), ptEvenParity);
    QCOMPARE(w.ComboBox2->currentText(), QStringLiteral("19200"));
    QCOMPARE(w.ComboBox4->currentText(), QStringLiteral("Even"));
    QVERIFY2(w.StatusPanels[0]->text().endsWith(QStringLiteral(" 19200 8E1")),
             qPrintable(w.StatusPanels[0]->text()));
    QCOMPARE(w.StatusPanels[1]->text(), QString());
    QVERIFY(!offer->isVisible());

    f.sim.State().channel = 12;
    QTest::mouseClick(w.Button(7), Qt::LeftButton);
    QTRY_COMPARE(w.Edit1->text(), QStringLiteral("12"));
    QTest::qWait(w.Answers().WaitMs(CMD_READ_CHANNEL) + 100);
    QCOMPARE(w.StatusPanels[1]->text(), QString());
    QCOMPARE(f.box.Texts, QStringList());
}

// The radio drops every 5th answer: each channel whose answer was dropped is asked once more
// (and its block waits one more answer wait for the lost one) and the block completes with all
// 16 channels shown.
void E2eAnswersTest::blockReadAsksADroppedChannelAgain() {
    E2eFixture f;
    f.sim.SetDropEvery(5);
    E2E_START(f);
    TForm1& w = *f.form;
    ShowFrequencyTab(w);
    QTest::mouseClick(w.Button(13), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.StatusPanels[3]->text(), QStringLiteral("完成"), 20000);
    // Answers 5, 10 and 15 dropped: those of channels 5, 9 and 13.
    const QList<int> asked = {1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13, 13, 14, 15, 16};
    QCOMPARE(AskedChannels(f.sim), asked);
    for (int ch = 1; ch <= 16; ++ch) {
        QCOMPARE(w.TxEdits[ch]->text(), FreqText(f.sim.State().Freq(ch).tx));
        QCOMPARE(w.RxEdits[ch]->text(), FreqText(f.sim.State().Freq(ch).rx));
    }
    QCOMPARE(f.box.Texts, QStringList());
}

// The radio stops answering after channel 5: channel 6 is asked twice, then a message names it
// (read and dismissed by the person with Return); channels 1 to 5 stay shown.
void E2eAnswersTest::blockReadEndsWhenTheRadioStops() {
    E2eFixture f(2052, true);
    int replies = 0;
    QObject::connect(&f.sim, &RadioSim::ReplySent, &f.sim, [&] {
        if (++replies == 5) f.sim.SetDropEvery(1);
    });
    E2E_START(f);
    TForm1& w = *f.form;
    BoxReader person;
    ShowFrequencyTab(w);
    QTest::mouseClick(w.Button(13), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(person.Dismissed, 1, 5000);
    QCOMPARE(person.Seen, QStringList{QStringLiteral("第 6 信道无应答，频率读写已停止")});
    QCOMPARE(AskedChannels(f.sim), (QList<int>{1, 2, 3, 4, 5, 6, 6}));
    QCOMPARE(w.StatusPanels[3]->text(), QStringLiteral("停在6"));
    QCOMPARE(w.StatusPanels[3]->toolTip(), QStringLiteral("读取频率 1–16：停在第 6 信道"));
    for (int ch = 1; ch <= 16; ++ch) {
        QCOMPARE(w.TxEdits[ch]->text(), ch <= 5 ? FreqText(f.sim.State().Freq(ch).tx) : QString());
        QCOMPARE(w.RxEdits[ch]->text(), ch <= 5 ? FreqText(f.sim.State().Freq(ch).rx) : QString());
    }
    QVERIFY(w.Button(13)->isEnabled());
    QVERIFY(w.Button(15)->isEnabled());
    QVERIFY(!w.Frequencies().Blocks().Running());
}

QTEST_MAIN(E2eAnswersTest)
#include "e2e_answers.moc"
