// The detection scan driven step by step on the in-memory device: order of trials, log lines,
// the found and failed ends, and the combination the port is left at.

#include <QTest>

#include "serial/detectscan.h"
#include "tests/windowfixture.h"

// Steps the radio detection through its 18 combinations of bit rate and parity without waiting:
// the tests call Timer1Timer themselves in place of the 800 ms timer. The Detect click clears the
// memo, logs the starting combination and sends the first detect frame; a further tick moves to
// the next combination, reopens the port and sends again. A delivered reply fills the settings
// boxes with the combination in use, and the tick after it stops the timer. The memo lines, the
// device's Writes and the message box texts are what the tests compare.
static const QByteArray kDetect = Hex("55 AA 04 27 00 00 00 2B");
// Command and reply share code 27 and differ in length, 04 against 02. The sums are 04 + 27 = 2B
// and 02 + 27 = 29.
static const QByteArray kDetectReply = Hex("55 AA 02 27 00 29");

// Combinations are numbered bit rate index times 3 plus parity index, with None, Odd and Even as 0
// to 2. Start(w, 3, 1) thus means 9600 Odd, number 10.
class AppDetectTest : public QObject {
    Q_OBJECT
private slots:
    void labels();
    void workedSequence();
    void startAt17WrapsTo0();
    void noAnswerFailsAfter18Steps();
    void answerToFirstSend();
    void twoRepliesLogOnce();
    void lateReplyAfterFailureAccepted();
    void englishLines();
    void portClosedStart();
    void typedSelectionStartsAtZero_data();
    void typedSelectionStartsAtZero();
    void typedSelectionReopenFails();
    void reopenFailureEndsScan();
    void stepsResendDetectFrame();
    void restartWhileRunning();
};

static void Start(WindowFixture& w, int baud, int parity) {
    // The boxes are set first because the port opens with what they show and the scan begins
    // there. Writes is cleared between the two clicks so that its first entry is the first detect
    // frame.
    w.form->ComboBox2->setCurrentIndex(baud);
    w.form->ComboBox4->setCurrentIndex(parity);
    w.Click(1);  // open at the selected combination
    w.device.Writes.clear();
    w.Click(2);
}

void AppDetectTest::labels() {
    const QStringList& l = DetectScan::DetectLabels();
    QCOMPARE(l.size(), 18);
    // The two blanks inside a label and the one at its end belong to it, since the memo lines join
    // it directly to their text. Number 4 is 2400 Odd: 1 * 3 + 1.
    QCOMPARE(l[0], QStringLiteral("1200  None "));
    QCOMPARE(l[4], QStringLiteral("2400  Odd "));
    QCOMPARE(l[11], QStringLiteral("9600  Even "));
    QCOMPARE(l[14], QStringLiteral("19200  Even "));
    QCOMPARE(l[17], QStringLiteral("38400  Even "));
}

void AppDetectTest::workedSequence() {
    WindowFixture w;
    w.Show();
    TForm1& f = *w.form;
    Start(w, 3, 0);
    QCOMPARE(w.device.Writes, QList<QByteArray>{kDetect});
    QVERIFY(f.Timer1->isActive());
    QCOMPARE(f.Timer1->interval(), 800);
    // From number 9, five ticks reach 14, which is 19200 Even. The click has already sent one
    // frame, so six writes and six lines are expected.
    for (int step = 1; step <= 5; ++step) f.Timer1Timer();
    QCOMPARE(f.Memo1->Lines(), (QStringList{"9600  None 检测电台", "9600  Odd 检测电台", "9600  Even 检测电台",
                                            "19200  None 检测电台", "19200  Odd 检测电台", "19200  Even 检测电台"}));
    QCOMPARE(w.device.Writes.size(), 6);
    for (const QByteArray& write : w.device.Writes) QCOMPARE(write, kDetect);
    QCOMPARE(w.device.Baud(), 19200);
    QCOMPARE(w.device.Parity(), ptEvenParity);
    // The package interval follows the bit rate when the port is reopened: 50 at 19200 here, 100
    // at 1200 in startAt17WrapsTo0.
    QCOMPARE(w.device.PackageInterval(), 50);
    w.device.Deliver(kDetectReply);
    QCOMPARE(f.Memo1->Lines().last(), QStringLiteral("检测到电台"));
    QCOMPARE(f.ComboBox6->currentText(), QStringLiteral("19200bps"));
    QCOMPARE(f.ComboBox8->currentText(), QStringLiteral("Even"));
    f.Timer1Timer();  // only stops the timer
    QVERIFY(!f.Timer1->isActive());
    QCOMPARE(w.device.Writes.size(), 6);
    QCOMPARE(f.Memo1->Lines().size(), 7);
    QVERIFY(w.device.Active());
    QCOMPARE(f.ComboBox2->currentText(), QStringLiteral("19200"));
    QCOMPARE(f.ComboBox4->currentText(), QStringLiteral("Even"));
    QCOMPARE(w.box.Texts, QStringList());
}

void AppDetectTest::startAt17WrapsTo0() {
    WindowFixture w;
    w.Show();
    Start(w, 5, 2);
    w.form->Timer1Timer();
    QCOMPARE(w.form->Memo1->Lines(), (QStringList{"38400  Even 检测电台", "1200  None 检测电台"}));
    QCOMPARE(w.device.Baud(), 1200);
    QCOMPARE(w.device.Parity(), ptNoParity);
    QCOMPARE(w.device.PackageInterval(), 100);
}

void AppDetectTest::noAnswerFailsAfter18Steps() {
    WindowFixture w;
    w.Show();
    Start(w, 0, 0);
    // The 18th tick comes back to the starting combination, sends once more and reports the
    // failure in the same call. That makes 1 + 18 = 19 frames and lines, and leaves the port open
    // where the scan began.
    for (int step = 1; step <= 17; ++step) {
        w.form->Timer1Timer();
        QCOMPARE(w.box.Texts, QStringList());
    }
    w.form->Timer1Timer();
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("检测失败")});
    QVERIFY(!w.form->Timer1->isActive());
    QCOMPARE(w.device.Writes.size(), 19);
    const QStringList lines = w.form->Memo1->Lines();
    QCOMPARE(lines.size(), 19);
    QCOMPARE(lines.first(), lines.last());  // the start combination is tried twice
    QCOMPARE(lines.last(), QStringLiteral("1200  None 检测电台"));
    QVERIFY(w.device.Active());
    QCOMPARE(w.device.Baud(), 1200);
    QCOMPARE(w.device.Parity(), ptNoParity);
}

void AppDetectTest::answerToFirstSend() {
    WindowFixture w;
    w.Show();
    Start(w, 3, 1);
    w.device.Deliver(kDetectReply);
    // The answer came before the first tick, so this one stops the timer without moving on: one
    // write, and no line for 9600 Even.
    w.form->Timer1Timer();
    QCOMPARE(w.form->Memo1->Lines(), (QStringList{"9600  Odd 检测电台", "检测到电台"}));
    QVERIFY(!w.form->Timer1->isActive());
    QCOMPARE(w.device.Writes.size(), 1);
    QCOMPARE(w.form->ComboBox6->currentText(), QStringLiteral("9600bps"));
    QCOMPARE(w.form->ComboBox8->currentText(), QStringLiteral("Odd"));
}

void AppDetectTest::twoRepliesLogOnce() {
    WindowFixture w;
    w.Show();
    Start(w, 3, 0);
    // Two replies in one package and a third on its own may log the line just once between them.
    w.device.Deliver(kDetectReply + kDetectReply);
    w.device.Deliver(kDetectReply);
    QCOMPARE(w.form->Memo1->Lines().count(QStringLiteral("检测到电台")), 1);
}

void AppDetectTest::lateReplyAfterFailureAccepted() {
    WindowFixture w;
    w.Show();
    Start(w, 2, 2);
    // Eighteen ticks from number 8 end at number 8 again, so the late reply is credited to 4800
    // Even.
    for (int step = 0; step < 18; ++step) w.form->Timer1Timer();
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("检测失败")});
    w.device.Deliver(kDetectReply);
    QCOMPARE(w.form->Memo1->Lines().last(), QStringLiteral("检测到电台"));
    QCOMPARE(w.form->ComboBox6->currentText(), QStringLiteral("4800bps"));
    QCOMPARE(w.form->ComboBox8->currentText(), QStringLiteral("Even"));
}

void AppDetectTest::englishLines() {
    WindowFixture w(1033);
    w.Show();
    Start(w, 3, 0);
    w.form->Timer1Timer();
    w.device.Deliver(kDetectReply);
    QCOMPARE(w.form->Memo1->Lines(), (QStringList{"9600  None Detect Radio", "9600  Odd Detect Radio", "Connect ok"}));
    WindowFixture failing(1033);
    failing.Show();
    Start(failing, 0, 0);
    for (int step = 0; step < 18; ++step) failing.form->Timer1Timer();
    QCOMPARE(failing.box.Texts, QStringList{QStringLiteral("Connect err")});
}

void AppDetectTest::portClosedStart() {
    WindowFixture w;
    w.Show();
    // A scan that starts clears the memo. This line has to survive, which shows that the port is
    // checked first.
    w.form->Memo1->AddLine("earlier");
    w.Click(2);
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("请打开串口")});
    QCOMPARE(w.form->Memo1->Lines(), QStringList{"earlier"});
    QVERIFY(!w.form->Timer1->isActive());
    QCOMPARE(w.device.Writes.size() + w.device.RefusedWrites.size(), 0);
}

// Typed text in the bit-rate or parity box: the boxes are set to 1200 and None and the port is
// reopened there before the first detect frame goes out.
void AppDetectTest::typedSelectionStartsAtZero_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("parity typed") << "ComboBox4";
    QTest::newRow("bit rate typed") << "ComboBox2";
}

void AppDetectTest::typedSelectionStartsAtZero() {
    QFETCH(QString, box);
    WindowFixture w;
    w.Show();
    w.form->ComboBox2->setCurrentIndex(4);  // 19200
    w.form->ComboBox4->setCurrentIndex(2);  // Even
    w.Click(1);
    w.form->findChild<QComboBox*>(box)->setEditText("Mark");  // no item selected
    QList<QPair<int, TParity>> sentAt;
    // Records the port settings at the moment of each write. Reading the device afterwards would
    // not show whether the reopening came before the frame.
    w.device.OnWrite = [&](const QByteArray&) { sentAt << qMakePair(w.device.Baud(), w.device.Parity()); };
    w.Click(2);
    QCOMPARE(sentAt, (QList<QPair<int, TParity>>{{1200, ptNoParity}}));
    QCOMPARE(w.device.PackageInterval(), 100);
    QCOMPARE(w.form->ComboBox2->currentText(), QStringLiteral("1200"));
    QCOMPARE(w.form->ComboBox4->currentText(), QStringLiteral("None"));
    QCOMPARE(w.form->Detect().Index(), 0);
    QCOMPARE(w.form->Memo1->Lines(), QStringList{"1200  None 检测电台"});
    w.form->Timer1Timer();
    QCOMPARE(w.form->Memo1->Lines().last(), QStringLiteral("1200  Odd 检测电台"));
    QCOMPARE(sentAt.last(), qMakePair(1200, ptOddParity));
    QCOMPARE(w.box.Texts, QStringList());
}

// The port cannot be reopened there: the scan does not start, with the open error only.
void AppDetectTest::typedSelectionReopenFails() {
    WindowFixture w;
    w.Show();
    w.Click(1);
    w.form->ComboBox2->setEditText("57600");
    // Set after the port was opened, so it is the reopening for the scan that fails. The caption
    // of button 1 then offers to open, as the port is left closed.
    w.device.OpenError = QStringLiteral("port ttyS0 not found");
    w.Click(2);
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("错误类型: port ttyS0 not found")});
    QVERIFY(!w.form->Timer1->isActive());
    QCOMPARE(w.device.Writes.size() + w.device.RefusedWrites.size(), 0);
    QCOMPARE(w.form->Button(1)->text(), QStringLiteral("打开"));
}

// A step whose port cannot be reopened (the device gone) ends the scan with that one message:
// no "请打开串口" for the frame, no further steps.
void AppDetectTest::reopenFailureEndsScan() {
    WindowFixture w;
    w.Show();
    Start(w, 3, 0);
    w.form->Timer1Timer();
    w.device.OpenError = QStringLiteral("port ttyS0 not found");
    w.form->Timer1Timer();
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("错误类型: port ttyS0 not found")});
    QVERIFY(!w.form->Timer1->isActive());
    // The click and the first tick sent one frame each, the failing tick none. Its memo line is
    // logged before the port is reopened, so 9600 Even still appears.
    QCOMPARE(w.device.Writes.size(), 2);
    QCOMPARE(w.form->Memo1->Lines(), (QStringList{"9600  None 检测电台", "9600  Odd 检测电台",
                                                  "9600  Even 检测电台"}));
    QCOMPARE(w.form->Button(1)->text(), QStringLiteral("打开"));
}

// Another command sent while the scan runs does not go out again at every bit rate.
void AppDetectTest::stepsResendDetectFrame() {
    WindowFixture w;
    w.Show();
    Start(w, 3, 0);
    w.form->Edit1->setText("5");
    // This builds another frame in the link's shared buffer. A step must therefore build the
    // detect frame anew and not send what was built last.
    w.Click(8);
    w.device.Writes.clear();
    w.form->Timer1Timer();
    QCOMPARE(w.device.Writes, QList<QByteArray>{kDetect});
}

void AppDetectTest::restartWhileRunning() {
    WindowFixture w;
    w.Show();
    Start(w, 3, 0);
    w.form->Timer1Timer();
    w.form->Timer1Timer();
    w.Click(2);  // from the combination tried last: 9600 Even
    QCOMPARE(w.form->Memo1->Lines(), QStringList{"9600  Even 检测电台"});
    // The restart takes number 11, where the two ticks had led, and not the 9 of the first start.
    // The count of tries begins again from zero.
    QCOMPARE(w.form->Detect().Tries(), 0);
}

QTEST_MAIN(AppDetectTest)
#include "app_detect.moc"
