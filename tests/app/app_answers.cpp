// Status panels 1 and 3 and the button beside them in the three languages, on in-memory seams:
// a channel read with no answer, the radio's OK to new serial settings, a block read's progress,
// its stop and its end. Every text fits its panel. With RADIOSETUP_SHOT_DIR set, the window is
// also grabbed into that folder. Which commands of the window wait for an answer, and that the
// wait hears a reply before the window acts on it.

#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QTest>

#include "link/codes.h"
#include "tests/testframe.h"
#include "tests/windowfixture.h"

class AppAnswersTest : public QObject {
    Q_OBJECT
  private slots:
    void panelTexts_data();
    void panelTexts();
    void scanAndRepeatRaiseNoNote();
    void commandsOfTheButtonsWait_data();
    void commandsOfTheButtonsWait();
    void watchHearsAReplyBeforeTheWindowActs_data();
    void watchHearsAReplyBeforeTheWindowActs();
};

namespace {
QByteArray FreqReply(int channel) {
    return TestFrame(RPL_FREQ,
                     QByteArray(1, char(channel)) + QByteArray::fromHex("4339250043392500"));
}

// Fits as status panel 0's text is fitted: the framed label indents by half an "x" each end.
bool Fits(const QLabel* panel) {
    const QFontMetrics fm(panel->font());
    return fm.horizontalAdvance(panel->text()) <=
           panel->contentsRect().width() - fm.horizontalAdvance(u'x');
}

bool Fits(const QPushButton* button) {
    const QFontMetrics fm(button->font());
    return fm.horizontalAdvance(button->text()) + 2 * fm.horizontalAdvance(u'x') <= button->width();
}

void Shot(QWidget& window, const QString& name) {
    const QString dir = qEnvironmentVariable("RADIOSETUP_SHOT_DIR");
    if (!dir.isEmpty()) window.grab().save(QDir(dir).filePath(name + ".png"));
}
}  // namespace

void AppAnswersTest::panelTexts_data() {
    QTest::addColumn<int>("langId");
    QTest::addColumn<QStringList>("texts");  // stopped, its tooltip, no answer, detect, moved,
                                             // use, done
    QTest::newRow("zh_CN") << 2052 << QStringList{"停在2",
                                                  "读取频率 1–16：停在第 2 信道",
                                                  "读取工作信道：无应答 (9600 8N1)",
                                                  "检测电台",
                                                  "电台已改为 19200 Even",
                                                  "改用 19200 Even",
                                                  "完成"};
    QTest::newRow("zh_TW") << 1028 << QStringList{"停在2",
                                                  "讀取頻率 1–16：停在第 2 信道",
                                                  "讀取工作信道：無應答 (9600 8N1)",
                                                  "檢測電臺",
                                                  "電臺已改為 19200 Even",
                                                  "改用 19200 Even",
                                                  "完成"};
    QTest::newRow("en") << 1033
                        << QStringList{"stop 2",
                                       "Frequency read 1–16: stopped at channel 2",
                                       "Read channel: no answer (9600 8N1)",
                                       "Detect Radio",
                                       "Radio now at 19200 Even",
                                       "Use 19200 Even",
                                       "done"};
}

void AppAnswersTest::panelTexts() {
    QFETCH(int, langId);
    QFETCH(QStringList, texts);
    WindowFixture f{uint16_t(langId)};
    f.Show();
    TForm1& w = *f.form;
    QLabel* panel1 = w.StatusPanels[1];
    QLabel* panel3 = w.StatusPanels[3];
    auto* action = w.findChild<QPushButton*>("StatusAction");
    QVERIFY(action && !action->isVisible());
    w.PageControl1->setCurrentIndex(1);

    f.Click(1);  // opens the fake port
    QVERIFY(f.device.Active());
    f.Click(13);
    QCOMPARE(panel3->text(), QStringLiteral("1/16"));
    f.device.Deliver(FreqReply(1));
    QCOMPARE(panel3->text(), QStringLiteral("2/16"));
    QVERIFY(!w.Button(13)->isEnabled());
    f.Click(1);  // the port closes: the block ends at its channel
    QCOMPARE(panel3->text(), texts[0]);
    QCOMPARE(panel3->toolTip(), texts[1]);
    QVERIFY(w.Button(13)->isEnabled());
    QVERIFY2(Fits(panel3), qPrintable(panel3->text()));

    f.Click(1);
    w.PageControl1->setCurrentIndex(0);
    f.Click(7);
    QTRY_COMPARE(panel1->text(), texts[2]);
    QVERIFY2(Fits(panel1), qPrintable(panel1->text()));
    QVERIFY(action->isVisible());
    QCOMPARE(action->text(), texts[3]);
    QVERIFY2(Fits(action), qPrintable(action->text()));
    Shot(w, QStringLiteral("panels-noanswer-%1").arg(QTest::currentDataTag()));
    // Every command's note fits, at the widest settings too.
    for (uint8_t code : AnswerWatch::WatchedCodes()) {
        panel1->setText(AnswerWatch::NoAnswerText(code, QStringLiteral("38400 8E2"), w.LangIndex));
        QVERIFY2(Fits(panel1), qPrintable(panel1->text()));
    }

    w.ComboBox6->setCurrentIndex(4);  // "19200bps"
    w.ComboBox8->setCurrentIndex(2);  // "Even"
    f.Click(4);
    QCOMPARE(f.LastWrite(), Hex("55 AA 03 28 36 00 61"));
    f.device.Deliver(Hex("55 AA 02 20 00 22"));
    QCOMPARE(panel1->text(), texts[4]);
    QVERIFY2(Fits(panel1), qPrintable(panel1->text()));
    QCOMPARE(action->text(), texts[5]);
    QVERIFY2(Fits(action), qPrintable(action->text()));
    Shot(w, QStringLiteral("panels-offer-%1").arg(QTest::currentDataTag()));

    w.PageControl1->setCurrentIndex(1);
    f.Click(15);
    for (int ch = 17; ch <= 32; ++ch) f.device.Deliver(FreqReply(ch));
    QCOMPARE(panel3->text(), texts[6]);
    QVERIFY2(Fits(panel3), qPrintable(panel3->text()));
    QVERIFY(w.Button(15)->isEnabled());

    // A language switch says the same in the new language.
    w.English1->trigger();
    QCOMPARE(panel1->text(), QStringLiteral("Radio now at 19200 Even"));
    QCOMPARE(action->text(), QStringLiteral("Use 19200 Even"));
    QCOMPARE(panel3->text(), QStringLiteral("done"));
    QCOMPARE(panel3->toolTip(), QStringLiteral("Frequency read 17–32: done"));
}

// The detection scan's detect commands, and the over-the-air change with the channel read of
// its stop sequence, go unanswered here: they report in their own way, panel 1 stays empty.
void AppAnswersTest::scanAndRepeatRaiseNoNote() {
    WindowFixture f;
    f.Show();
    TForm1& w = *f.form;
    f.Click(1);
    f.Click(2);  // the scan: a detect command every 800 ms
    QTest::qWait(1000);
    QVERIFY(f.device.Writes.count(Hex("55 AA 04 27 00 00 00 2B")) >= 2);
    f.Click(29);  // the over-the-air change, every 200 ms
    QTest::qWait(600);
    f.Click(29);  // stop: the channel read follows 200 ms later
    QTest::qWait(300 + w.Answers().WaitMs(CMD_READ_CHANNEL));
    QVERIFY(f.device.Writes.contains(Hex("55 AA 03 24 00 00 27")));
    QCOMPARE(w.StatusPanels[1]->text(), QString());
    QVERIFY(!w.findChild<QPushButton*>("StatusAction")->isVisible());
}

// Each button whose command the radio answers waits for the answer: unanswered, its note comes
// after the wait; the answer, late, ends it. A command the radio does not answer raises none.
void AppAnswersTest::commandsOfTheButtonsWait_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("note");  // empty: none
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("after");  // panel 1 after the late answer
    const QByteArray ok = Hex("55 AA 02 20 00 22");
    QTest::newRow("set serial") << 4 << Hex("55 AA 03 28 36 00 61")
                                << "Set Com baud: no answer (9600 8N1)" << ok
                                << "Radio now at 19200 Even";
    QTest::newRow("read air rate")
        << 5 << Hex("55 AA 03 23 00 00 26") << "Read RF baud: no answer (9600 8N1)"
        << Hex("55 AA 03 23 96 00 BC") << "";
    QTest::newRow("set air rate") << 6 << Hex("55 AA 04 20 05 96 00 BF")
                                  << "Set RF baud: no answer (9600 8N1)" << ok << "";
    QTest::newRow("read channel") << 7 << Hex("55 AA 03 24 00 00 27")
                                  << "Read channel: no answer (9600 8N1)"
                                  << Hex("55 AA 03 24 05 00 2C") << "";
    QTest::newRow("set channel") << 8 << Hex("55 AA 06 07 05 00 00 00 00 12")
                                 << "Set channel: no answer (9600 8N1)" << ok << "";
    QTest::newRow("set mode") << 12 << Hex("55 AA 03 81 11 00 95")
                              << "Set mode: no answer (9600 8N1)" << ok << "";
    QTest::newRow("read power") << 23 << Hex("55 AA 03 53 00 00 56")
                                << "Read power: no answer (9600 8N1)" << Hex("55 AA 03 53 02 00 58")
                                << "";
    QTest::newRow("set power") << 24 << Hex("55 AA 03 33 04 00 3A")
                               << "Set power: no answer (9600 8N1)" << ok << "";
    QTest::newRow("factory read channel")
        << 26 << Hex("55 AA 03 24 00 00 27") << "Read channel: no answer (9600 8N1)"
        << Hex("55 AA 03 24 05 00 2C") << "";
    QTest::newRow("factory set channel") << 27 << Hex("55 AA 06 07 05 00 00 00 00 12")
                                         << "Set channel: no answer (9600 8N1)" << ok << "";
    QTest::newRow("carrier test") << 9 << Hex("55 AA 03 67 00 00 6A") << "" << ok << "";
    QTest::newRow("frequency up 1 kHz") << 21 << Hex("55 AA 03 51 0A 00 5E") << "" << ok << "";
}

void AppAnswersTest::commandsOfTheButtonsWait() {
    QFETCH(int, button);
    QFETCH(QByteArray, frame);
    QFETCH(QString, note);
    QFETCH(QByteArray, answer);
    QFETCH(QString, after);
    WindowFixture f{1033};
    f.Show();
    TForm1& w = *f.form;
    w.ComboBox6->setCurrentIndex(4);   // "19200bps"
    w.ComboBox8->setCurrentIndex(2);   // "Even"
    w.ComboBox7->setCurrentIndex(3);   // "9600bps"
    w.ComboBox9->setCurrentIndex(0);   // the first mode
    w.ComboBox10->setCurrentIndex(3);  // "15DB"
    w.Edit1->setText("5");
    w.Edit4->setText("5");
    f.Click(1);
    QVERIFY(f.device.Active());
    QElapsedTimer clock;
    clock.start();
    f.Click(button);
    QCOMPARE(f.LastWrite(), frame);
    QLabel* panel = w.StatusPanels[1];
    const int waitMs = 1065;  // 7 + 7 bytes at 9600 8N1, the 50 ms gap and the 1 s margin
    if (note.isEmpty()) {
        QTest::qWait(waitMs + 300);
        QCOMPARE(panel->text(), QString());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(panel->text(), note, waitMs + 3000);
    QVERIFY2(clock.elapsed() >= waitMs, qPrintable(QString::number(clock.elapsed())));
    f.device.Deliver(answer);
    QCOMPARE(panel->text(), after);
}

// The answer watch hears each reply before the window acts on it: here the OK that answers the
// unanswered "set channel" also moves a block write on to channel 2. When the window writes
// channel 2, or shows why it cannot, the note has gone already.
void AppAnswersTest::watchHearsAReplyBeforeTheWindowActs_data() {
    QTest::addColumn<QString>("channel2");  // channel 2's transmit text
    QTest::addColumn<QStringList>("box");
    QTest::newRow("channel 2 written") << "433.12500" << QStringList{};
    QTest::newRow("channel 2 out of range")
        << "50.00000" << QStringList{QStringLiteral("第2信道发射频率超出允许范围！")};
    // The window's effect fails with the conversion error, which ends the package's handling.
    QTest::newRow("channel 2 not a number")
        << "x" << QStringList{QStringLiteral("'x' is not a valid floating point value")};
}

void AppAnswersTest::watchHearsAReplyBeforeTheWindowActs() {
    QFETCH(QString, channel2);
    QFETCH(QStringList, box);
    WindowFixture f;
    f.Show();
    TForm1& w = *f.form;
    QLabel* panel = w.StatusPanels[1];
    f.Click(1);
    w.Edit1->setText("5");
    f.Click(8);
    QTRY_COMPARE_WITH_TIMEOUT(panel->text(), QStringLiteral("设置工作信道：无应答 (9600 8N1)"),
                              w.Answers().WaitMs(CMD_SET_CHANNEL) + 3000);

    w.PageControl1->setCurrentIndex(1);
    for (QLineEdit* e : {w.TxEdits[1], w.RxEdits[1], w.RxEdits[2]}) e->setText("433.12500");
    w.TxEdits[2]->setText(channel2);
    f.Click(14);  // the block write's button is never shown
    QCOMPARE(f.LastWrite(), Hex("55 AA 0B 58 01 43 31 25 00 43 31 25 00 01 96"));
    QStringList panelWhenTheWindowActed;
    f.device.OnWrite = [&](const QByteArray&) { panelWhenTheWindowActed << panel->text(); };
    f.box.OnShow = [&](const QString&) { panelWhenTheWindowActed << panel->text(); };
    f.device.Deliver(Hex("55 AA 02 20 00 22"));
    QCOMPARE(f.box.Texts, box);
    QCOMPARE(panelWhenTheWindowActed, QStringList{QString()});
    if (box.isEmpty()) QCOMPARE(f.LastWrite(), Hex("55 AA 0B 58 02 43 31 25 00 43 31 25 00 01 97"));
    QCOMPARE(panel->text(), QString());
}

QTEST_MAIN(AppAnswersTest)
#include "app_answers.moc"
