// What the window tells beyond the original: the link state in status panel 0, the traffic
// monitor (its decoding, bound and save files), the port list's details, the folder the file
// dialogs open in and the configuration file in the title. In-memory seams.

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/portitemdelegate.h"
#include "app/trafficmonitor.h"
#include "tests/windowfixture.h"

// Drives the main window and its traffic log through Qt Test, with a fake device, port lister,
// message box and file dialogs supplied by WindowFixture. Tests that need the window build their
// own fixture, act through clicks, menu picks or emitted signals, then read back captions, panel
// texts and log rows. The decoding, echo and bound tests need no window and feed a TrafficLog
// directly. Bytes travel out through button clicks and in through the device's Deliver. Saved
// settings are the one state that outlives a fixture, so they are cleared before each run of a
// test.
class AppFeedbackTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row,
    // so the two names must stay in step.
    void linkPanel_data();
    void linkPanel();
    void linkPanelLongNameFits();
    void decode_data();
    void decode();
    void echoOfLastFrameMarked();
    void boundDropsOldest();
    void monitorFromMenuTapsOnlyWhileOpen();
    void monitorSaves_data();
    void monitorSaves();
    void monitorLanguages_data();
    void monitorLanguages();
    void portDetailsBesideName();
    void dialogsOpenInLastFolderAndTitleNamesFile();
};

// Indexed by the language number that ApplyLanguage takes (0, 1, 2), so the order must match the
// rows of monitorLanguages_data. It only forms picture file names.
static const QStringList kLangNames = {"zh_CN", "zh_TW", "en"};

// Gives the folder for the rendered pictures: the environment variable if it is set, else the
// system's temporary folder. The folder is created here because saving a picture does not create
// missing folders.
static QString OutputDir() {
    const QString dir = qEnvironmentVariable("RADIOSETUP_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir;
}

// A person opens a menu item: a click on the menu's title, then on the item.
static TrafficMonitor* OpenMonitor(WindowFixture& w) {
    // Returns null both when no monitor exists and when it exists but is hidden, so a caller's
    // single QVERIFY covers the two cases. The check is left to the caller because QVERIFY returns
    // without a value and cannot be used in a function that returns a pointer.
    ClickMenuItem(*w.form, w.form->ToolsMenu, w.form->TrafficMonitorItem);
    TrafficMonitor* m = w.form->Monitor();
    return m && m->isVisible() ? m : nullptr;
}

// Qt Test calls this before each test function and each data row. Without it, a folder remembered
// by an earlier run would break the check that the first save dialog gets an empty start folder.
void AppFeedbackTest::init() {
    QSettings().clear();
}

// The closed word is looked for in both the panel and its tooltip. The open word is looked for in
// the tooltip only, since an open port's panel shows the line settings instead.
void AppFeedbackTest::linkPanel_data() {
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("closed");
    QTest::addColumn<QString>("openWord");
    QTest::newRow("zh_CN") << 0 << QStringLiteral("已关闭") << QStringLiteral("已打开");
    QTest::newRow("zh_TW") << 1 << QStringLiteral("已關閉") << QStringLiteral("已打開");
    QTest::newRow("en") << 2 << QStringLiteral("closed") << QStringLiteral("open");
}

// Panel 0 follows the port through open, a line-setting change, close, a failed open and a
// vanished device, in each language.
void AppFeedbackTest::linkPanel() {
    QFETCH(int, lang);
    QFETCH(QString, closed);
    QFETCH(QString, openWord);
    WindowFixture w;
    w.Show();
    w.form->ApplyLanguage(lang);
    QLabel* panel = w.form->StatusPanels[0];
    QCOMPARE(panel->text(), "ttyS0 " + closed);
    QCOMPARE(panel->toolTip(), "ttyS0 " + closed);

    // Button 1 toggles the port: this click opens it, and the same click further down closes it.
    QTest::mouseClick(w.form->Button(1), Qt::LeftButton);
    QVERIFY(w.device.Active());
    QCOMPARE(panel->text(), QStringLiteral("ttyS0 9600 8N1"));
    QCOMPARE(panel->toolTip(), "ttyS0 9600 8N1 " + openWord);

    // Changing the index from code does not emit activated, which Qt sends only for a user's
    // choice, so the signal is emitted by hand. The port is still open here, and the panel must go
    // from 8N1 to 8E1 without a reopen.
    w.form->ComboBox4->setCurrentIndex(2);  // "Even", picked as a person does
    emit w.form->ComboBox4->activated(2);
    QCOMPARE(panel->text(), QStringLiteral("ttyS0 9600 8E1"));

    QTest::mouseClick(w.form->Button(1), Qt::LeftButton);
    QVERIFY(!w.device.Active());
    QCOMPARE(panel->text(), "ttyS0 " + closed);

    w.form->ComboBox1->setCurrentIndex(1);  // another port: closed, named
    emit w.form->ComboBox1->activated(1);
    QCOMPARE(panel->text(), "ttyS1 " + closed);

    // The fake device refuses the next open with this text. The panel must then still say closed,
    // and the message is expected in the same wording in all three language rows.
    w.device.OpenError = QStringLiteral("in use");
    QTest::mouseClick(w.form->Button(1), Qt::LeftButton);
    QCOMPARE(w.box.Texts.last(), QStringLiteral("错误类型: in use"));
    QCOMPARE(panel->text(), "ttyS1 " + closed);

    // The error has to be cleared first or this open would fail too. The parity picked earlier
    // must survive the close and the change of port, hence 8E1 and not 8N1.
    w.device.OpenError.clear();
    QTest::mouseClick(w.form->Button(1), Qt::LeftButton);
    QCOMPARE(panel->text(), QStringLiteral("ttyS1 9600 8E1"));
    // The device is made inactive before the signal goes out, so whoever handles the loss already
    // finds the port closed.
    w.device.SetActive(false);  // the adapter is pulled out
    emit w.device.DeviceLost(PortCause::Other(QStringLiteral("gone")));
    QCOMPARE(panel->text(), "ttyS1 " + closed);
    QCOMPARE(w.box.Texts.last(), QStringLiteral("错误类型: gone"));
    // The loss is told by the message box and panel 0; panels 1 and 3 must stay empty.
    QCOMPARE(w.form->StatusPanels[1]->text(), QString());
    QCOMPARE(w.form->StatusPanels[3]->text(), QString());
}

// A long port name is shortened so that the settings stay in view; the tooltip holds it all.
void AppFeedbackTest::linkPanelLongNameFits() {
    // Eighteen characters, chosen to be too wide for the panel together with the settings.
    const QString name = QStringLiteral("ttySIMradio1234567");
    WindowFixture w(2052, {name});
    w.Show();
    QTest::mouseClick(w.form->Button(1), Qt::LeftButton);
    QLabel* panel = w.form->StatusPanels[0];
    QVERIFY2(panel->text().endsWith(QStringLiteral(" 9600 8N1")), qPrintable(panel->text()));
    // The shortened name must keep its start and show the ellipsis character U+2026, while the
    // check above makes sure that nothing is cut from the settings behind it.
    QVERIFY2(
        panel->text().startsWith(QStringLiteral("ttyS")) && panel->text().contains(QChar(0x2026)),
        qPrintable(panel->text()));
    QCOMPARE(panel->toolTip(), name + QStringLiteral(" 9600 8N1 已打开"));
    const QFontMetrics fm(panel->font());
    // Measured in the panel's own font, with the width of one x kept free, so the text does not
    // merely touch the edge.
    QVERIFY2(fm.horizontalAdvance(panel->text()) <=
                 panel->contentsRect().width() - fm.horizontalAdvance(u'x'),
             qPrintable(panel->text()));
}

// A frame is 55 AA, a length, a code, data and a two-byte sum, high byte first. The length counts
// the data plus the sum, and the sum adds up length, code and data. For 55 AA 04 20 05 96 00 BF
// the length is 2 + 2 = 4 and 04 + 20 + 05 + 96 = BF. New rows must keep to this, or they decode
// as "no frame".
void AppFeedbackTest::decode_data() {
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("notifyType");
    QTest::addColumn<bool>("discarded");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("meaning");
    // Rows for sent bytes. The notify type and the discarded flag are fillers here, as decode()
    // passes them on only for received bytes.
    auto cmd = [](const char* name, const char* hex, const char* meaning) {
        QTest::newRow(name) << true << 0 << false << Hex(hex) << QString(meaning);
    };
    // Rows for received bytes. By default they are a plain package of type 0x01 that was not
    // discarded; only the line error rows at the end override this.
    auto rpl = [](const char* name, const char* hex, const char* meaning, int type = 0x01,
                  bool discarded = false) {
        QTest::newRow(name) << false << type << discarded << Hex(hex) << QString(meaning);
    };
    // The same code reads differently by direction: 0x24 is CMD_READ_CHANNEL when sent and
    // RPL_CHANNEL when received, so the two groups of rows cannot be merged.
    cmd("0x07", "55 AA 06 07 05 00 00 00 00 12", "CMD_SET_CHANNEL channel 5");
    cmd("0x20", "55 AA 04 20 05 96 00 BF", "CMD_SET_AIR_RATE 9600bps");
    cmd("0x23", "55 AA 03 23 00 00 26", "CMD_READ_AIR_RATE");
    cmd("0x24", "55 AA 03 24 00 00 27", "CMD_READ_CHANNEL");
    cmd("0x27", "55 AA 04 27 00 00 00 2B", "CMD_DETECT");
    cmd("0x28", "55 AA 03 28 37 00 62", "CMD_SET_SERIAL 38400bps Even");
    cmd("0x33", "55 AA 03 33 04 00 3A", "CMD_SET_POWER level 4 (15DB)");
    cmd("0x51", "55 AA 03 51 0A 00 5E", "CMD_FREQ_UP_1K");
    cmd("0x52", "55 AA 03 52 0A 00 5F", "CMD_FREQ_DOWN_1K");
    cmd("0x53", "55 AA 03 53 00 00 56", "CMD_READ_POWER");
    // Frequencies are packed two decimal digits to a byte: 43 31 25 00 reads 433.12500. This is
    // also a row whose sum needs its high byte: the total is 0x196, sent as 01 96.
    cmd("0x58", "55 AA 0B 58 01 43 31 25 00 43 31 25 00 01 96",
        "CMD_WRITE_FREQ channel 1 433.12500 / 433.12500");
    cmd("0x59", "55 AA 04 59 11 00 00 6E", "CMD_READ_FREQ channel 17");
    cmd("0x66", "55 AA 03 66 00 00 69", "CMD_TEST_RX");
    cmd("0x67", "55 AA 03 67 00 00 6A", "CMD_TEST_CARRIER");
    cmd("0x68", "55 AA 03 68 00 00 6B", "CMD_TEST_STOP");
    cmd("0x69", "55 AA 03 69 00 00 6C", "CMD_TEST_01");
    cmd("0x71", "55 AA 03 71 00 00 74", "CMD_FREQ_UP_100");
    cmd("0x72", "55 AA 03 72 00 00 75", "CMD_FREQ_DOWN_100");
    cmd("0x81", "55 AA 03 81 11 00 95", "CMD_SET_MODE mode 0x11");
    cmd("0x82", "55 AA 03 82 A5 01 2A", "CMD_SET_FRAME_HEAD head 0xA5");
    cmd("0x96", "55 AA 06 96 03 00 00 00 00 9F", "CMD_AIR_SET_CHANNEL channel 3");
    // Without the 55 AA start nothing can be decoded, so the row only gives the number of bytes.
    cmd("stop burst", "55 55 55 55 55 55 55", "no frame (bytes: 7)");
    // One data byte holds both rate and parity: 0x03 reads 1200 and None, where 0x37 above reads
    // 38400 and Even.
    cmd("serial 1200 None", "55 AA 03 28 03 00 2E", "CMD_SET_SERIAL 1200bps None");

    rpl("RPL_OK", "55 AA 02 20 00 22", "RPL_OK");
    rpl("RPL_AIR_RATE", "55 AA 03 23 96 00 BC", "RPL_AIR_RATE 9600bps");
    // A well-formed frame with a value outside the known ones is still named, with the raw code
    // shown, rather than dropped as "no frame". Power level 0 below is treated alike.
    rpl("RPL_AIR_RATE unknown", "55 AA 03 23 57 00 7D", "RPL_AIR_RATE code 0x57 (not a rate)");
    rpl("RPL_CHANNEL", "55 AA 03 24 05 00 2C", "RPL_CHANNEL channel 5");
    rpl("RPL_DETECT", "55 AA 02 27 00 29", "RPL_DETECT");
    rpl("RPL_POWER", "55 AA 03 53 02 00 58", "RPL_POWER level 2 (5DB)");
    rpl("RPL_POWER 0", "55 AA 03 53 00 00 56", "RPL_POWER level 0 (no such level)");
    rpl("RPL_FREQ_WRITTEN", "55 AA 02 58 00 5A", "RPL_FREQ_WRITTEN");
    rpl("RPL_FREQ", "55 AA 0B 59 01 43 39 25 00 43 39 25 00 01 A7",
        "RPL_FREQ channel 1 433.92500 / 433.92500");
    // 0x96 and 0x07 are command codes with no reply of their own, so receiving one suggests that
    // the radio or the line sent the command back. These rows have no sent frame before them: the
    // code alone is enough for the mark.
    rpl("echoed 0x96", "55 AA 06 96 03 00 00 00 00 9F",
        "CMD_AIR_SET_CHANNEL channel 3 (a command code received: an echo?)");
    rpl("echoed 0x07", "55 AA 06 07 05 00 00 00 00 12",
        "CMD_SET_CHANNEL channel 5 (a command code received: an echo?)");
    rpl("unknown code", "55 AA 02 42 00 44", "code 0x42 (unknown)");
    // The bytes add up to 02 + 20 = 22, but the frame says 23, so all six bytes count as no frame.
    rpl("bad sum", "55 AA 02 20 00 23", "no frame (bytes: 6)");
    // One delivery can hold several frames and stray bytes, and they are listed in order: 2 stray
    // bytes, a frame of 6, a frame of 7 and 1 stray byte make up the 16 bytes.
    rpl("bytes around replies", "00 FF 55 AA 02 20 00 22 55 AA 03 53 02 00 58 10",
        "no frame (bytes: 2); RPL_OK; RPL_POWER level 2 (5DB); no frame (bytes: 1)");
    // Type 0x81 is a package (0x01) with the line error bit (0x80) set. The error is named first,
    // then the discarding, then what the bytes would have meant.
    rpl("line error with package", "55 AA 02 20 00 22",
        "line error; discarded (after a line error); RPL_OK", 0x81, true);
    // With no bytes there is nothing to discard, so the discarded note is left out although the
    // flag is set.
    rpl("line error alone", "", "line error", 0x80, true);
    rpl("discarded", "55 AA 03 24 05 00 2C",
        "discarded (after a line error); RPL_CHANNEL channel 5", 0x01, true);
}

void AppFeedbackTest::decode() {
    QFETCH(bool, sent);
    QFETCH(int, notifyType);
    QFETCH(bool, discarded);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, meaning);
    TrafficLog log;
    // The expected meanings and direction words are the English ones, so the language is set
    // before the row is added.
    log.SetLanguage(LANG_ENGLISH);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (sent)
        log.AddSent(data, int(bytes.size()), true);
    else
        log.AddReceived(data, int(bytes.size()), notifyType, discarded);
    // One call makes one row, however many frames or stray bytes it holds.
    QCOMPARE(log.rowCount(), 1);
    QCOMPARE(log.Row(0).meaning, meaning);
    QCOMPARE(log.Row(0).direction, sent ? QStringLiteral("sent") : QStringLiteral("received"));
    QCOMPARE(log.index(0, TrafficLog::BytesColumn).data().toString(),
             QString::fromLatin1(bytes.toHex(' ').toUpper()));
}

// A received frame with a reply code that repeats the last frame sent byte for byte is marked:
// an echoed channel read looks like a channel reply of 0.
void AppFeedbackTest::echoOfLastFrameMarked() {
    TrafficLog log;
    log.SetLanguage(LANG_ENGLISH);
    const QByteArray read = Hex("55 AA 03 24 00 00 27");
    const auto* data = reinterpret_cast<const uint8_t*>(read.constData());
    // The sent frame has to be logged first, since the received bytes are compared with it. The
    // reply is well formed and would otherwise pass for a real answer of channel 0.
    log.AddSent(data, 7, true);
    log.AddReceived(data, 7, 0x01, false);
    QCOMPARE(log.Row(1).meaning,
             QStringLiteral("RPL_CHANNEL channel 0 (same bytes as the last frame sent: an echo?)"));
    log.AddSent(data, 7, false);  // refused by the device
    QCOMPARE(log.Row(2).meaning, QStringLiteral("CMD_READ_CHANNEL; refused by the device"));
}

// Each row's time serves as its identity: row i gets i milliseconds after midnight. After 10005
// rows the first five (0 to 4) must be gone, so row 0 carries 5 ms and row 9999 carries 10004 ms.
void AppFeedbackTest::boundDropsOldest() {
    QCOMPARE(TrafficLog::MaxRows, 10000);
    TrafficLog log;
    const QByteArray frame = Hex("55 AA 02 20 00 22");
    const auto* data = reinterpret_cast<const uint8_t*>(frame.constData());
    const QTime start(0, 0);
    for (int i = 0; i < 10005; ++i) log.AddReceived(data, 6, 0x01, false, start.addMSecs(i));
    QCOMPARE(log.rowCount(), 10000);
    QCOMPARE(log.Row(0).time, start.addMSecs(5));
    QCOMPARE(log.Row(9999).time, start.addMSecs(10004));
}

// Opened from the menu by mouse clicks, the monitor lists what goes out and comes in; closed,
// it is not called at all (it observes neither path) and lists nothing of that time.
void AppFeedbackTest::monitorFromMenuTapsOnlyWhileOpen() {
    WindowFixture w(1033);
    w.Show();
    w.OpenPort();
    // The window itself already observes the sent path, so that count is taken as a baseline and
    // the monitor's tap shows as one more. The received path starts with no observer.
    const int windowsOwn = w.form->Link().Sent().Count();  // the answer watch
    QCOMPARE(w.form->Dispatcher().Received().Count(), 0);
    TrafficMonitor* m = OpenMonitor(w);
    QVERIFY(m);
    QCOMPARE(m->windowTitle(), QStringLiteral("Traffic monitor"));
    QVERIFY(m->Tapping());
    QCOMPARE(w.form->Link().Sent().Count(), windowsOwn + 1);
    QCOMPARE(w.form->Dispatcher().Received().Count(), 1);

    QTest::mouseClick(w.form->Button(7), Qt::LeftButton);
    w.device.Deliver(Hex("55 AA 03 24 05 00 2C"));
    QCOMPARE(m->Log()->rowCount(), 2);
    QCOMPARE(m->Log()->Row(0).meaning, QStringLiteral("CMD_READ_CHANNEL"));
    QCOMPARE(m->Log()->Row(1).meaning, QStringLiteral("RPL_CHANNEL channel 5"));
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")
                .match(m->Log()->index(0, TrafficLog::TimeColumn).data().toString())
                .hasMatch());

    // Pausing takes the tap away, so the command sent meanwhile is missing from the rows for good
    // and does not turn up after the pause ends.
    QTest::mouseClick(m->PauseButton, Qt::LeftButton);
    QVERIFY(!m->Tapping());
    QTest::mouseClick(w.form->Button(7), Qt::LeftButton);
    QCOMPARE(m->Log()->rowCount(), 2);
    QTest::mouseClick(m->PauseButton, Qt::LeftButton);
    QVERIFY(m->Tapping());

    // Both observer counts must fall back to what they were before opening; a tap left behind
    // would go on logging for a hidden window.
    m->close();
    QCOMPARE(w.form->Link().Sent().Count(), windowsOwn);
    QCOMPARE(w.form->Dispatcher().Received().Count(), 0);
    QTest::mouseClick(w.form->Button(7), Qt::LeftButton);
    w.device.Deliver(Hex("55 AA 03 24 05 00 2C"));
    QCOMPARE(m->Log()->rowCount(), 2);
    QCOMPARE(w.form->Edit1->text(), QStringLiteral("5"));  // the window still works as before

    QVERIFY(OpenMonitor(w) == m);  // the same window again, its rows kept
    QTest::mouseClick(m->ClearButton, Qt::LeftButton);
    QCOMPARE(m->Log()->rowCount(), 0);
    ClickMenuItem(*w.form, w.form->N1, w.form->N2);  // the open monitor follows the language
    QCOMPARE(m->windowTitle(), QStringLiteral("通信监视"));
    QCOMPARE(m->SaveButton->text(), QStringLiteral("保存..."));
}

// The suffix picks the format whatever its case, hence traffic.CSV. Text is tab-separated with
// line feeds and no header. CSV starts with a UTF-8 byte order mark, has a header line, quotes
// each field and ends lines with CR LF.
void AppFeedbackTest::monitorSaves_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text")
        << "traffic.txt"
        << QByteArray(
               "12:00:00.005\tsent\t55 AA 03 24 00 00 27\tCMD_READ_CHANNEL\n"
               "12:00:00.061\treceived\t55 AA 03 24 05 00 2C\tRPL_CHANNEL channel 5\n"
               "12:00:01.000\treceived\t\tline error\n");
    QTest::newRow("csv")
        << "traffic.CSV"
        << QByteArray(
               "\xEF\xBB\xBF\"Time\",\"Direction\",\"Bytes (hex)\",\"Meaning\"\r\n"
               "\"12:00:00.005\",\"sent\",\"55 AA 03 24 00 00 27\",\"CMD_READ_CHANNEL\"\r\n"
               "\"12:00:00.061\",\"received\",\"55 AA 03 24 05 00 2C\",\"RPL_CHANNEL channel "
               "5\"\r\n"
               "\"12:00:01.000\",\"received\",\"\",\"line error\"\r\n");
}

void AppFeedbackTest::monitorSaves() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    WindowFixture w(1033);
    w.Show();
    TrafficMonitor* m = OpenMonitor(w);
    QVERIFY(m);
    const QByteArray read = Hex("55 AA 03 24 00 00 27"), reply = Hex("55 AA 03 24 05 00 2C");
    // The times are given explicitly so the file can be compared byte for byte; 61 ms must come
    // out as .061, with its leading zero.
    m->Log()->AddSent(reinterpret_cast<const uint8_t*>(read.constData()), 7, true,
                      QTime(12, 0, 0, 5));
    m->Log()->AddReceived(reinterpret_cast<const uint8_t*>(reply.constData()), 7, 0x01, false,
                          QTime(12, 0, 0, 61));
    // A line error without data: null with length 0 is accepted, and the bytes field in the file
    // stays empty.
    m->Log()->AddReceived(nullptr, 0, 0x80, true, QTime(12, 0, 1));
    w.dialogs.SavePath = dir.filePath(fileName);
    QTest::mouseClick(m->SaveButton, Qt::LeftButton);
    QCOMPARE(w.dialogs.Filters.last(), QStringLiteral("Text file|*.txt|CSV file|*.csv"));
    QFile file(w.dialogs.SavePath);
    // Opened without the text flag, so no line ends are converted and CR LF can be told from a
    // plain line feed.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    QVERIFY(w.box.Texts.isEmpty());

    // The folder does not exist, so the write must fail. The box was checked to be empty just
    // before, so comparing the whole list proves that exactly one message appeared.
    w.dialogs.SavePath = dir.filePath("no/such/folder/" + fileName);
    QTest::mouseClick(m->SaveButton, Qt::LeftButton);
    QCOMPARE(w.box.Texts, QStringList{"Cannot write " + w.dialogs.SavePath});
}

// The list is read by position: 0 to 5 are the captions, 6 to 9 the column headers and 10 the word
// for sent. A new text belongs at the end, or the indexes in the test shift.
void AppFeedbackTest::monitorLanguages_data() {
    QTest::addColumn<int>("lang");
    QTest::addColumn<QStringList>("texts");  // menu, item, title, pause, clear, save, columns, sent
    QTest::newRow("zh_CN")
        << 0
        << QStringList{
               "工具(&T)", "通信监视(&M)...",  "通信监视", "暂停", "清除", "保存...", "时间",
               "方向",     "字节（十六进制）", "含义",     "发送"};
    QTest::newRow("zh_TW")
        << 1
        << QStringList{
               "工具(&T)", "通訊監視(&M)...",    "通訊監視", "暫停", "清除", "保存...", "時間",
               "方向",     "位元組（十六進位）", "含義",     "發送"};
    QTest::newRow("en")
        << 2
        << QStringList{
               "&Tools", "Traffic &monitor...", "Traffic monitor", "Pause",   "Clear", "Save...",
               "Time",   "Direction",           "Bytes (hex)",     "Meaning", "sent"};
}

// The monitor in each language, rendered for a look; its captions fit their buttons and columns.
void AppFeedbackTest::monitorLanguages() {
    QFETCH(int, lang);
    QFETCH(QStringList, texts);
    WindowFixture w;
    w.Show();
    w.form->ApplyLanguage(lang);
    QTest::mouseClick(w.form->Button(1), Qt::LeftButton);
    QCOMPARE(w.form->StatusPanels[0]->text(), QStringLiteral("ttyS0 9600 8N1"));
    QCOMPARE(w.form->ToolsMenu->title(), texts[0]);
    QCOMPARE(w.form->TrafficMonitorItem->text(), texts[1]);
    QCOMPARE(w.form->menuBar()->actions().last(),
             w.form->ToolsMenu->menuAction());  // after the others
    TrafficMonitor* m = OpenMonitor(w);
    QVERIFY(m);
    QCOMPARE(m->windowTitle(), texts[2]);
    QCOMPARE(m->PauseButton->text(), texts[3]);
    QCOMPARE(m->ClearButton->text(), texts[4]);
    QCOMPARE(m->SaveButton->text(), texts[5]);
    for (int c = 0; c < TrafficLog::ColumnCount; ++c)
        QCOMPARE(m->Log()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), texts[6 + c]);

    w.form->Edit1->setText("5");
    QTest::mouseClick(w.form->Button(8), Qt::LeftButton);
    QCOMPARE(m->Log()->Row(0).direction, texts[10]);
    // These three deliveries give the picture varied rows: an echoed command, a frequency reply
    // with one stray byte behind it and a bare line error. Their meanings are not checked here.
    w.device.Deliver(Hex("55 AA 06 07 05 00 00 00 00 12"));  // the command comes back
    w.device.Deliver(Hex("55 AA 0B 59 01 43 39 25 00 43 39 25 00 01 A7 00"));
    w.device.EmitPackage(0x80);
    // Lets pending layout and paint events run before widths are measured and pictures taken.
    QCoreApplication::processEvents();
    // Asks for at least 6 pixels beyond the caption, so that a longer translation which would be
    // cut off fails here.
    for (QPushButton* b : {m->PauseButton, m->ClearButton, m->SaveButton})
        QVERIFY2(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 6 <= b->width(),
                 qPrintable(b->text()));
    QHeaderView* header = m->Table()->horizontalHeader();
    // The last column, the meaning, is left out of the width check; the others need 8 pixels
    // beyond their header text.
    for (int c = 0; c < TrafficLog::ColumnCount - 1; ++c)
        QVERIFY2(QFontMetrics(header->font()).horizontalAdvance(texts[6 + c]) + 8 <=
                     header->sectionSize(c),
                 qPrintable(texts[6 + c]));
    QVERIFY(m->grab().save(QStringLiteral("%1/monitor-%2.png").arg(OutputDir(), kLangNames[lang])));
    QVERIFY(w.form->grab().save(
        QStringLiteral("%1/window-panel-%2.png").arg(OutputDir(), kLangNames[lang])));
}

// The drop-down shows what the system knows of each port beside its name; the item text, which
// the port logic reads, stays the bare name.
void AppFeedbackTest::portDetailsBesideName() {
    WindowFixture w(1033, {"ttyS0", "ttyUSB0", "ttySIM0"});
    // The text fields are joined with commas and the third gets "S/N" in front. The last flag
    // marks a simulated port, which shows as "simulated radio" when the texts are empty.
    w.lister.Details.insert("ttyUSB0", {"USB-Serial Controller", "Prolific", "A1B2C3", false});
    w.lister.Details.insert("ttySIM0", {{}, {}, {}, true});
    w.Show();
    EditCombo* box = w.form->ComboBox1;
    // A click on the arrow: the drop-down reads the list and its details again.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
    QTRY_VERIFY(box->view()->isVisible());
    QCOMPARE(box->Items(), (QStringList{"ttyS0", "ttyUSB0", "ttySIM0"}));
    QCOMPARE(box->itemData(1, PortItemDelegate::PortDetailRole).toString(),
             QStringLiteral("USB-Serial Controller, Prolific, S/N A1B2C3"));
    QCOMPARE(box->itemData(1, Qt::ToolTipRole).toString(),
             QStringLiteral("ttyUSB0: USB-Serial Controller, Prolific, S/N A1B2C3"));
    QCOMPARE(box->itemData(2, PortItemDelegate::PortDetailRole).toString(),
             QStringLiteral("simulated radio"));
    // A port with no details known gives an empty text, not a placeholder.
    QCOMPARE(box->itemData(0, PortItemDelegate::PortDetailRole).toString(), QString());
    const QFontMetrics fm(box->view()->font());
    // The list must be wide enough for name and details on one line, wider than the bare item
    // texts would call for.
    QVERIFY(box->view()->width() >=
            fm.horizontalAdvance("ttyUSB0 USB-Serial Controller, Prolific, S/N A1B2C3"));
    QVERIFY(box->view()->window()->grab().save(OutputDir() + "/port-list-en.png"));
    // From ttyS0, one step down reaches ttyUSB0 and Return picks it. The device must get the bare
    // name, without the details drawn beside it.
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(w.device.PortNo(), QStringLiteral("ttyUSB0"));
    QCOMPARE(w.form->StatusPanels[0]->text(), QStringLiteral("ttyUSB0 closed"));
}

// The save and open dialogs open in the folder used last, also in the next run; the title names
// the configuration file last saved or loaded, in every language.
void AppFeedbackTest::dialogsOpenInLastFolderAndTitleNamesFile() {
    QTemporaryDir dir;
    const QString file = dir.filePath("table.ini");
    {
        // The block ends the first window before the second is built, so the folder can reach the
        // next run only through the saved settings.
        WindowFixture w;
        w.Show();
        w.dialogs.SavePath = file;
        ClickMenuItem(*w.form, w.form->N4, w.form->N5);
        QVERIFY(QFile::exists(file));
        QCOMPARE(w.dialogs.StartFolders, QStringList{QString()});  // first run: no folder yet
        QCOMPARE(w.form->windowTitle(), QStringLiteral("电台设置软件 - table.ini"));
        w.form->ApplyLanguage(LANG_ENGLISH);
        QCOMPARE(w.form->windowTitle(), QStringLiteral("Data Radio Setting Software - table.ini"));
        // An empty path from the fake dialog stands for a cancel.
        w.dialogs.SavePath.clear();  // a cancelled save changes nothing
        ClickMenuItem(*w.form, w.form->N4, w.form->N5);
        QCOMPARE(w.form->windowTitle(), QStringLiteral("Data Radio Setting Software - table.ini"));
    }
    QCOMPARE(QSettings().value("dialogs/lastFolder").toString(), QDir(dir.path()).absolutePath());
    WindowFixture next(1028);  // the next run
    next.Show();
    next.dialogs.OpenPath = dir.filePath("other.ini");
    ClickMenuItem(*next.form, next.form->N4, next.form->N6);
    // The list holds one entry because this fixture's dialogs are new; it must equal the folder of
    // the file saved in the first run.
    QCOMPARE(next.dialogs.StartFolders, QStringList{QDir(dir.path()).absolutePath()});
    QCOMPARE(next.form->windowTitle(), QStringLiteral("電臺設置軟件 - other.ini"));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(AppFeedbackTest)
#include "app_feedback.moc"
