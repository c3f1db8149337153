// Status panels 1 and 3 and the button beside them in the three languages, on in-memory seams:
// a channel read with no answer, the radio's OK to new serial settings, a block read's progress,
// its stop and its end. Every text fits its panel. With RADIOSETUP_SHOT_DIR set, the window is
// also grabbed into that folder.

#include <QDir>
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

QTEST_MAIN(AppAnswersTest)
#include "app_answers.moc"
