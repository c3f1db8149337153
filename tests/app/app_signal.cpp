// The signal window on the in-memory device: opened by clicks on the Tools menu, it sends the
// receive test and draws the levels of the last five minutes; closing it sends the stop. Its
// levels are the bytes outside frames, so the radio's OK is none, and the hidden factory tab's
// RSSI lines stay as they were.
#include <QChartView>
#include <QDateTimeAxis>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QValueAxis>

#include "app/signalwindow.h"
#include "tests/windowfixture.h"

namespace {

const QByteArray kTestRx = QByteArray::fromHex("55AA0366000069");
const QByteArray kTestStop = QByteArray::fromHex("55AA036800006B");

QString OutputDir() {
    const QString dir = qEnvironmentVariable("RADIOSETUP_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir;
}

// 26 December 2026, 08:00 at UTC+8, plus ms.
QDateTime At(qint64 ms) {
    return QDateTime(QDate(2026, 12, 26), QTime(8, 0), QTimeZone(8 * 3600)).addMSecs(ms);
}

// Opens the port with the mouse and the signal window from the Tools menu, as a person does.
SignalWindow* OpenSignal(WindowFixture& w) {
    QTest::mouseClick(w.form->Button(1), Qt::LeftButton);
    ClickMenuItem(*w.form, w.form->ToolsMenu, w.form->SignalItem);
    auto* s = qobject_cast<SignalWindow*>(w.form->Tool("signal"));
    return s && s->isVisible() ? s : nullptr;
}

QList<QPointF> Points(const SignalWindow& s) {
    return s.Series()->points();
}

}  // namespace

class AppSignalTest : public QObject {
    Q_OBJECT
  private slots:
    void opensAndClosesTheTest();
    void opensOnAClosedPort();
    void drawsKnownLevels_data();
    void drawsKnownLevels();
    void keepsFiveMinutes();
    void levelsFromPackages();
    void pauseAndClear();
    void savesCsvAndPicture();
    void portClosedDuringTheTest();
    void languages_data();
    void languages();
};

// The test command goes out when the window opens on the open port, the stop when Escape
// closes it; opened again, the test starts again.
void AppSignalTest::opensAndClosesTheTest() {
    WindowFixture w;
    w.Show();
    SignalWindow* s = OpenSignal(w);
    QVERIFY(s);
    QCOMPARE(w.device.Writes.last(), kTestRx);
    QVERIFY(s->Testing());
    QTest::keyClick(s, Qt::Key_Escape);
    QTRY_VERIFY(!s->isVisible());
    QCOMPARE(w.device.Writes.last(), kTestStop);
    QVERIFY(!s->Testing());
    ClickMenuItem(*w.form, w.form->ToolsMenu, w.form->SignalItem);
    QTRY_VERIFY(s->isVisible());
    QCOMPARE(w.device.Writes.last(), kTestRx);
    // The window closed with the main window: the stop still goes out.
    const int before = int(w.device.Writes.size());
    w.form.reset();
    QCOMPARE(w.device.Writes.size(), before + 1);
    QCOMPARE(w.device.Writes.last(), kTestStop);
}

// Opened on a closed port the window sends nothing and says the test starts with the port;
// the port opened by its button, the test command goes out.
void AppSignalTest::opensOnAClosedPort() {
    WindowFixture w(1033);
    w.Show();
    ClickMenuItem(*w.form, w.form->ToolsMenu, w.form->SignalItem);
    auto* s = qobject_cast<SignalWindow*>(w.form->Tool("signal"));
    QVERIFY(s && s->isVisible());
    QVERIFY(w.device.Writes.isEmpty());
    QVERIFY(w.box.Texts.isEmpty());
    QCOMPARE(s->State->text(),
             QStringLiteral("The port is not open: the receive test starts when it is opened"));
    QTest::mouseClick(w.form->Button(1), Qt::LeftButton);
    QCOMPARE(w.device.Writes, QList<QByteArray>{kTestRx});
    QVERIFY(s->Testing());
}

void AppSignalTest::drawsKnownLevels_data() {
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<QString>("stats");
    QTest::newRow("three") << QList<int>{10, 30, 20}
                           << "count 3  minimum 10  mean 20.0  maximum 30";
    QTest::newRow("edges") << QList<int>{0, 255} << "count 2  minimum 0  mean 127.5  maximum 255";
    QTest::newRow("one") << QList<int>{85} << "count 1  minimum 85  mean 85.0  maximum 85";
}

// Each level is drawn at its time, in the order given, on an axis of raw values 0-255.
void AppSignalTest::drawsKnownLevels() {
    QFETCH(QList<int>, levels);
    QFETCH(QString, stats);
    WindowFixture w(1033);
    w.Show();
    SignalWindow* s = OpenSignal(w);
    QVERIFY(s);
    QCOMPARE(s->Stats->text(), QStringLiteral("no values yet"));
    QList<QPointF> expected;
    for (int i = 0; i < levels.size(); ++i) {
        s->AddLevel(At(100 * i), uint8_t(levels[i]));
        expected << QPointF(double(At(100 * i).toMSecsSinceEpoch()), levels[i]);
    }
    QCOMPARE(Points(*s), expected);
    QCOMPARE(s->Stats->text(), stats);
    QCOMPARE(s->LevelAxis()->min(), 0.0);
    QCOMPARE(s->LevelAxis()->max(), 255.0);
    QCOMPARE(s->LevelAxis()->titleText(), QStringLiteral("RSSI (raw value 0–255)"));
}

// A level more than five minutes older than the newest is no longer drawn nor counted.
void AppSignalTest::keepsFiveMinutes() {
    WindowFixture w(1033);
    w.Show();
    SignalWindow* s = OpenSignal(w);
    QVERIFY(s);
    s->AddLevel(At(0), 40);
    s->AddLevel(At(60'000), 50);
    s->AddLevel(At(300'000), 60);  // exactly five minutes after the first: still shown
    QCOMPARE(Points(*s).size(), 3);
    s->AddLevel(At(300'001), 70);
    QCOMPARE(Points(*s), (QList<QPointF>{{double(At(60'000).toMSecsSinceEpoch()), 50},
                                         {double(At(300'000).toMSecsSinceEpoch()), 60},
                                         {double(At(300'001).toMSecsSinceEpoch()), 70}}));
    QCOMPARE(s->Stats->text(), QStringLiteral("count 3  minimum 50  mean 60.0  maximum 70"));
}

// Packages from the radio: the bytes outside frames are levels, the OK between them is not.
// The factory tab's log gets no RSSI line from the window; with its own receive test clicked
// it logs every byte once, the window open or not.
void AppSignalTest::levelsFromPackages() {
    WindowFixture w;
    w.Show();
    SignalWindow* s = OpenSignal(w);
    QVERIFY(s);
    w.device.Deliver(QByteArray::fromHex("48"));
    w.device.Deliver(QByteArray::fromHex("55AA02200022"));  // the OK to the test command
    w.device.Deliver(QByteArray::fromHex("4B55AA022000224755"));
    QList<double> drawn;
    for (const QPointF& p : Points(*s)) drawn << p.y();
    QCOMPARE(drawn, (QList<double>{72, 75, 71, 85}));
    QCOMPARE(w.form->MessageLine(), QStringLiteral("命令响应成功"));  // the OK still answers
    QVERIFY(!w.form->Memo1->toPlainText().contains("RSSI"));

    w.form->Button17Click();  // the hidden tab's receive test
    w.device.Deliver(QByteArray::fromHex("4E55AA02200022"));
    QCOMPARE(w.form->Memo1->Lines().filter("RSSI:").size(), 7);
    QCOMPARE(Points(*s).size(), 5);
    QCOMPARE(Points(*s).last().y(), 78.0);
}

// Paused, the window draws nothing new; Clear empties the chart and its figures.
void AppSignalTest::pauseAndClear() {
    WindowFixture w(1033);
    w.Show();
    SignalWindow* s = OpenSignal(w);
    QVERIFY(s);
    w.device.Deliver(QByteArray::fromHex("48"));
    QTest::mouseClick(s->PauseButton, Qt::LeftButton);
    w.device.Deliver(QByteArray::fromHex("4B"));
    QCOMPARE(Points(*s).size(), 1);
    QTest::mouseClick(s->PauseButton, Qt::LeftButton);
    w.device.Deliver(QByteArray::fromHex("47"));
    QCOMPARE(Points(*s).size(), 2);
    QTest::mouseClick(s->ClearButton, Qt::LeftButton);
    QVERIFY(Points(*s).isEmpty());
    QCOMPARE(s->Stats->text(), QStringLiteral("no values yet"));
}

// Save CSV writes each level shown with its time; Save picture a PNG of the chart. A file
// that cannot be written is said in a message.
void AppSignalTest::savesCsvAndPicture() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WindowFixture w(1033);
    w.Show();
    SignalWindow* s = OpenSignal(w);
    QVERIFY(s);
    s->AddLevel(At(100), 72);
    s->AddLevel(At(250), 0);
    w.dialogs.SavePath = dir.filePath("signal.csv");
    QTest::mouseClick(s->SaveCsvButton, Qt::LeftButton);
    QCOMPARE(w.dialogs.Filters.last(), QStringLiteral("CSV file|*.csv"));
    QFile csv(w.dialogs.SavePath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll(), QByteArray("time,rssi\r\n"
                                       "2026-12-26T08:00:00.100+08:00,72\r\n"
                                       "2026-12-26T08:00:00.250+08:00,0\r\n"));
    w.dialogs.SavePath = dir.filePath("signal.png");
    QTest::mouseClick(s->SavePictureButton, Qt::LeftButton);
    QCOMPARE(w.dialogs.Filters.last(), QStringLiteral("PNG picture|*.png"));
    QFile png(w.dialogs.SavePath);
    QVERIFY(png.open(QIODevice::ReadOnly));
    QVERIFY(png.readAll().startsWith("\x89PNG\r\n\x1a\n"));
    QVERIFY(w.box.Texts.isEmpty());
    w.dialogs.SavePath = dir.filePath("no such folder/signal.csv");
    QTest::mouseClick(s->SaveCsvButton, Qt::LeftButton);
    QCOMPARE(w.box.Texts, QStringList{"Cannot write " + w.dialogs.SavePath});
}

// The port closed while the radio tests: the window says it may still be testing; opened
// again with the window shown, the test starts again; opened with the window closed, the stop
// goes out.
void AppSignalTest::portClosedDuringTheTest() {
    WindowFixture w(1033);
    w.Show();
    SignalWindow* s = OpenSignal(w);
    QVERIFY(s);
    QTest::mouseClick(w.form->Button(1), Qt::LeftButton);  // closed
    QVERIFY(!w.device.Active());
    QVERIFY(s->State->text().startsWith("The port closed during the test"));
    QTest::mouseClick(w.form->Button(1), Qt::LeftButton);  // open again
    QCOMPARE(w.device.Writes.last(), kTestRx);
    QCOMPARE(s->State->text(), QStringLiteral("receive test on ttyS0"));

    QTest::mouseClick(w.form->Button(1), Qt::LeftButton);  // closed during the test
    QTest::keyClick(s, Qt::Key_Escape);
    QTRY_VERIFY(!s->isVisible());
    QCOMPARE(w.device.Writes.last(), kTestRx);  // nothing could be sent
    QTest::mouseClick(w.form->Button(1), Qt::LeftButton);
    QCOMPARE(w.device.Writes.last(), kTestStop);
    // With the window closed and the radio stopped, opening the port sends nothing.
    const int before = int(w.device.Writes.size());
    QTest::mouseClick(w.form->Button(1), Qt::LeftButton);
    QTest::mouseClick(w.form->Button(1), Qt::LeftButton);
    QCOMPARE(w.device.Writes.size(), before);
}

void AppSignalTest::languages_data() {
    QTest::addColumn<int>("lang");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("zh_CN") << 0
                           << QStringList{"信号强度(&G)...",
                                          "信号强度",
                                          "暂停",
                                          "清除",
                                          "保存 CSV...",
                                          "保存图片...",
                                          "RSSI（原始值 0–255）",
                                          "时间（最近 5 分钟）",
                                          "3 个值  最小 69  平均 72.0  最大 75",
                                          "ttyS0 上的电台正在接收测试"};
    QTest::newRow("zh_TW") << 1
                           << QStringList{"信號強度(&G)...",
                                          "信號強度",
                                          "暫停",
                                          "清除",
                                          "保存 CSV...",
                                          "保存圖片...",
                                          "RSSI（原始值 0–255）",
                                          "時間（最近 5 分鐘）",
                                          "3 個值  最小 69  平均 72.0  最大 75",
                                          "ttyS0 上的電臺正在接收測試"};
    QTest::newRow("en") << 2
                        << QStringList{"Si&gnal strength...",
                                       "Signal strength",
                                       "Pause",
                                       "Clear",
                                       "Save CSV...",
                                       "Save picture...",
                                       "RSSI (raw value 0–255)",
                                       "Time (last 5 minutes)",
                                       "count 3  minimum 69  mean 72.0  maximum 75",
                                       "receive test on ttyS0"};
}

// The window's captions in each language, switched from the Language menu while it is open;
// rendered for a look (test-output/signal-*.png).
void AppSignalTest::languages() {
    QFETCH(int, lang);
    QFETCH(QStringList, texts);
    WindowFixture w;
    w.Show();
    SignalWindow* s = OpenSignal(w);
    QVERIFY(s);
    for (int i = 0; i < 3; ++i) s->AddLevel(At(60'000 * i), uint8_t(69 + 3 * i));
    QAction* item = std::array{w.form->N2, w.form->N3, w.form->English1}[size_t(lang)];
    ClickMenuItem(*w.form, w.form->N1, item);
    QCOMPARE(w.form->SignalItem->text(), texts[0]);
    QCOMPARE(s->windowTitle(), texts[1]);
    QCOMPARE(s->PauseButton->text(), texts[2]);
    QCOMPARE(s->ClearButton->text(), texts[3]);
    QCOMPARE(s->SaveCsvButton->text(), texts[4]);
    QCOMPARE(s->SavePictureButton->text(), texts[5]);
    QCOMPARE(s->LevelAxis()->titleText(), texts[6]);
    QCOMPARE(s->TimeAxis()->titleText(), texts[7]);
    QCOMPARE(s->Stats->text(), texts[8]);
    QCOMPARE(s->State->text(), texts[9]);
    QTest::qWait(50);  // laid out again for the new captions
    for (QPushButton* b : {s->PauseButton, s->ClearButton, s->SaveCsvButton, s->SavePictureButton})
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
    QVERIFY(s->grab().save(
        QStringLiteral("%1/signal-%2.png").arg(OutputDir(), QTest::currentDataTag())));
}

QTEST_MAIN(AppSignalTest)
#include "app_signal.moc"
