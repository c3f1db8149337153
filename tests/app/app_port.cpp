// Opening and closing through the port group on an in-memory device: the settings each
// choice gives, the idle gap, the captions, and failures.

#include <QTest>

#include "platform/errors.h"
#include "tests/windowfixture.h"

namespace {
// Closing raises after the port has been released, as a component whose threads do not stop.
class CloseFailsDevice : public FakeCommDevice {
public:
    // The base call comes first, so the device already reads as closed when the exception leaves,
    // and a caller that catches it finds Active() false. Opening is not touched by FailClose.
    void SetActive(bool active) override {
        FakeCommDevice::SetActive(active);
        if (!active && FailClose) throw ECommError("the port's threads did not stop");
    }
    bool FailClose = false;
};
}  // namespace

// The class keeps no data: each test builds its own window and device, so an open port or a
// recorded message never carries over to the next.
class AppPortTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs a slot once for each row that the slot of the same name ending in _data adds.
    void openAppliesChoices_data();
    void openAppliesChoices();
    void typedBaudKeepsPrevious();
    void button1OpensAndCloses();
    void lineSettingChangeOpens();
    void portChangeClosesAndNamesPort();
    void typedPortName();
    void failedOpenShowsCause();
    void causeInTheWindowsLanguage_data();
    void causeInTheWindowsLanguage();
    void closeFailureShowsRealState();
    void dropDownRefreshesList();
    void startupPortNo();
};

// The first four columns are positions in the combo boxes, the rest what the device must then
// report. In the first row, data index 0 gives 7 bits, parity index 1 odd and stop index 1 two
// stop bits.
void AppPortTest::openAppliesChoices_data() {
    QTest::addColumn<int>("baudIndex");
    QTest::addColumn<int>("dataIndex");
    QTest::addColumn<int>("parityIndex");
    QTest::addColumn<int>("stopIndex");
    QTest::addColumn<int>("baud");
    // The idle gap depends on the rate: 100 up to 4800 baud, 50 from 9600 on.
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::newRow("1200 7 Odd 2") << 0 << 0 << 1 << 1 << 1200 << 100 << 7 << int(ptOddParity) << int(sbTwoStopBit);
    QTest::newRow("2400") << 1 << 1 << 0 << 0 << 2400 << 100 << 8 << int(ptNoParity) << int(sbOneStopBit);
    QTest::newRow("4800 Even") << 2 << 1 << 2 << 0 << 4800 << 100 << 8 << int(ptEvenParity) << int(sbOneStopBit);
    QTest::newRow("9600") << 3 << 1 << 0 << 0 << 9600 << 50 << 8 << int(ptNoParity) << int(sbOneStopBit);
    QTest::newRow("19200 9 bits") << 4 << 2 << 0 << 0 << 19200 << 50 << 9 << int(ptNoParity) << int(sbOneStopBit);
    QTest::newRow("38400") << 5 << 1 << 1 << 1 << 38400 << 50 << 8 << int(ptOddParity) << int(sbTwoStopBit);
}

void AppPortTest::openAppliesChoices() {
    QFETCH(int, baudIndex);
    QFETCH(int, dataIndex);
    QFETCH(int, parityIndex);
    QFETCH(int, stopIndex);
    WindowFixture w;
    w.Show();
    TForm1& f = *w.form;
    // Setting an index from code runs no handler, so the click below has to pick up all four
    // choices by itself.
    f.ComboBox2->setCurrentIndex(baudIndex);
    f.ComboBox3->setCurrentIndex(dataIndex);
    f.ComboBox4->setCurrentIndex(parityIndex);
    f.ComboBox5->setCurrentIndex(stopIndex);
    w.Click(1);
    QVERIFY(w.device.Active());
    // QTEST compares with the named column of the current row, which is why the expected values
    // are not fetched above. The string must match the column name.
    QTEST(w.device.Baud(), "baud");
    QTEST(w.device.PackageInterval(), "interval");
    QTEST(w.device.ByteSize(), "dataBits");
    QTEST(int(w.device.Parity()), "parity");
    QTEST(int(w.device.StopBits()), "stopBits");
    // The caption names what the next click does, so an open port shows the word for closing.
    QCOMPARE(f.Button(1)->text(), QStringLiteral("关闭"));
}

void AppPortTest::typedBaudKeepsPrevious() {
    WindowFixture w;
    w.Show();
    TForm1& f = *w.form;
    f.ComboBox2->setCurrentIndex(1);
    w.Click(1);
    QCOMPARE(w.device.Baud(), 2400);
    // With the old text selected, the first key replaces it; otherwise the digits would be added
    // to 2400.
    f.ComboBox2->lineEdit()->selectAll();
    QTest::keyClicks(f.ComboBox2->lineEdit(), "57600");  // runs the change handler
    QVERIFY(w.device.Active());
    QCOMPARE(w.device.Baud(), 2400);
    // The gap stays with the rate that was kept: 100 belongs to 2400.
    QCOMPARE(w.device.PackageInterval(), 100);
}

void AppPortTest::button1OpensAndCloses() {
    WindowFixture w(1033);
    w.Show();
    w.Click(1);
    QVERIFY(w.device.Active());
    QCOMPARE(w.form->Button(1)->text(), QStringLiteral("Closed"));
    w.Click(1);
    QVERIFY(!w.device.Active());
    QCOMPARE(w.form->Button(1)->text(), QStringLiteral("Open"));
    // An empty list means that neither the opening nor the closing raised a message.
    QCOMPARE(w.box.Texts, QStringList());
}

void AppPortTest::lineSettingChangeOpens() {
    const char* boxes[] = {"ComboBox2", "ComboBox3", "ComboBox4", "ComboBox5"};
    for (const char* name : boxes) {
        // A new window for each box, because a port left open by the previous one would fail the
        // check before the signal.
        WindowFixture w;
        w.Show();
        auto* box = w.form->findChild<EditCombo*>(name);
        box->setCurrentIndex(0);
        QVERIFY(!w.device.Active());  // a change by the program runs nothing
        // QComboBox sends this signal for a user's pick, even of the item already chosen. The
        // index is 0 before and after, so the pick alone opens the port.
        emit box->activated(0);
        QVERIFY2(w.device.Active(), name);
        QCOMPARE(w.form->Button(1)->text(), QStringLiteral("关闭"));
    }
}

void AppPortTest::portChangeClosesAndNamesPort() {
    WindowFixture w;
    w.Show();
    w.Click(1);
    QVERIFY(w.device.Active());
    // The signal does not move the selection, so the index is set before it is sent.
    w.form->ComboBox1->setCurrentIndex(1);
    emit w.form->ComboBox1->activated(1);
    // Unlike a line setting, a new port leaves the connection closed until the user opens it.
    QVERIFY(!w.device.Active());
    QCOMPARE(w.device.PortNo(), QStringLiteral("ttyS1"));
    QCOMPARE(w.form->Button(1)->text(), QStringLiteral("打开"));
}

void AppPortTest::typedPortName() {
    WindowFixture w;
    w.Show();
    QLineEdit* edit = w.form->ComboBox1->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, " /dev/pts/7 ");
    // The blanks typed around the name are dropped.
    QCOMPARE(w.device.PortNo(), QStringLiteral("/dev/pts/7"));
    edit->selectAll();
    QTest::keyClicks(edit, "ttyS1");  // the text of an item is that item
    QCOMPARE(w.device.PortNo(), QStringLiteral("ttyS1"));
    edit->clear();
    // QLineEdit::clear() does not send textEdited, so the test sends it as a user's deletion
    // would.
    emit edit->textEdited(QString());
    // An emptied box clears the port name; the last one is not kept, as a baud rate would be.
    QCOMPARE(w.device.PortNo(), QString());
}

void AppPortTest::failedOpenShowsCause() {
    WindowFixture w;
    w.Show();
    w.device.OpenError = "port ttyS0 not found";
    w.Click(1);
    QVERIFY(!w.device.Active());
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("错误类型: port ttyS0 not found")});
    QCOMPARE(w.form->Button(1)->text(), QStringLiteral("打开"));
    // A line-setting change with a failing open leaves it closed and shows the cause again.
    emit w.form->ComboBox4->activated(0);
    QCOMPARE(w.box.Texts.size(), 2);
}

void AppPortTest::causeInTheWindowsLanguage_data() {
    using S = PortCause::Setting;
    QTest::addColumn<int>("langId");
    // This is an index for ApplyLanguage, not a language id: 2 picks English, whose id is 1033.
    QTest::addColumn<int>("switchTo");  // the language picked after the start; -1: none
    // The cause travels as a value, not as text, so the window has to word it in its own language.
    QTest::addColumn<PortCause>("cause");
    QTest::addColumn<QString>("opened");  // the box after the failed open
    QTest::addColumn<QString>("lost");    // the box after the adapter is pulled out
    const QString port = "ttyUSB9";
    QTest::newRow("simplified, not found")
        << 2052 << -1 << PortCause::NotFound(port) << "错误类型: 找不到端口 ttyUSB9"
        << "错误类型: 端口 ttyUSB9 已消失 (设备被拔出或已挂断)";
    QTest::newRow("traditional, in use")
        << 1028 << -1 << PortCause::InUse(port) << "错误类型: 端口 ttyUSB9 正被其他程式佔用"
        << "错误类型: 端口 ttyUSB9 已消失 (裝置被拔出或已掛斷)";
    QTest::newRow("english, not found")
        << 1033 << -1 << PortCause::NotFound(port) << "错误类型: port ttyUSB9 not found"
        << "错误类型: port ttyUSB9 vanished (device removed or hung up)";
    QTest::newRow("simplified, bit rate refused")
        << 2052 << -1 << PortCause::Refused(port, S::BitRate, 9600)
        << "错误类型: 端口 ttyUSB9 不接受这些设置 (9600 bit/s)"
        << "错误类型: 端口 ttyUSB9 已消失 (设备被拔出或已挂断)";
    QTest::newRow("started simplified, english picked")
        << 2052 << 2 << PortCause::NotFound(port) << "错误类型: port ttyUSB9 not found"
        << "错误类型: port ttyUSB9 vanished (device removed or hung up)";
}

// The cause after the fixed "错误类型: " follows the window's language, when the port cannot be
// opened and when it goes away.
void AppPortTest::causeInTheWindowsLanguage() {
    QFETCH(int, langId);
    QFETCH(int, switchTo);
    QFETCH(PortCause, cause);
    QFETCH(QString, opened);
    QFETCH(QString, lost);
    WindowFixture w(uint16_t(langId), {"ttyUSB9"});
    w.Show();
    // The switch comes before the failing open, so both messages must use the picked language and
    // not the one at the start.
    if (switchTo >= 0) w.form->ApplyLanguage(switchTo);
    w.device.OpenCause = cause;
    w.Click(1);
    QVERIFY(!w.device.Active());
    QCOMPARE(w.box.Texts, QStringList{opened});
    // The failed open left the port closed, so with the cause gone the second click opens it and
    // adds no message.
    w.device.OpenCause.reset();
    w.Click(1);
    QVERIFY(w.device.Active());
    // The device is closed before it reports the loss, so the window finds it inactive when the
    // signal arrives.
    w.device.SetActive(false);  // the adapter is pulled out
    emit w.device.DeviceLost(PortCause::Vanished("ttyUSB9"));
    QCOMPARE(w.box.Texts, QStringList({opened, lost}));
}

void AppPortTest::closeFailureShowsRealState() {
    RecordingBox box;
    ScriptedDialogs dialogs;
    FixedPorts ports({"ttyS0"});
    FixedLangId lang(2052);
    CloseFailsDevice device;
    // The form gets pointers to these objects, so they are declared before it and destroyed after
    // it.
    TForm1 form({&box, &dialogs, &ports, &lang, &device});
    form.Button(1)->click();
    QVERIFY(device.Active());
    device.FailClose = true;
    form.Button(1)->click();
    QVERIFY(!device.Active());
    QCOMPARE(box.Texts, QStringList{QStringLiteral("the port's threads did not stop")});
    // The caption follows the device's state, not the outcome of the call: the close raised, yet
    // the port is closed.
    QCOMPARE(form.Button(1)->text(), QStringLiteral("打开"));
    QCOMPARE(form.StatusPanels[0]->text(), QStringLiteral("ttyS0 已关闭"));  // the link state too
    device.FailClose = false;
    form.Button(1)->click();  // the next click opens
    QVERIFY(device.Active());
}

void AppPortTest::dropDownRefreshesList() {
    WindowFixture w;
    w.Show();
    EditCombo* c = w.form->ComboBox1;
    c->setCurrentIndex(1);  // ttyS1
    w.lister.Names = {"ttyS0", "ttyS1", "ttySIM0"};
    // Opening the list reads the port names again; changing the lister alone does not alter the
    // box.
    c->showPopup();
    c->hidePopup();
    QCOMPARE(c->count(), 3);
    QCOMPARE(c->itemText(2), QStringLiteral("ttySIM0"));
    QCOMPARE(c->SelectedIndex(), 1);
    QCOMPARE(c->currentText(), QStringLiteral("ttyS1"));
    w.lister.Names = {"ttyS0"};  // the chosen port went away: its text stays
    c->showPopup();
    c->hidePopup();
    QCOMPARE(c->count(), 1);
    QCOMPARE(c->currentText(), QStringLiteral("ttyS1"));
    // No item matches the kept text any more, so the index is -1 although the box still shows
    // ttyS1.
    QCOMPARE(c->SelectedIndex(), -1);
}

void AppPortTest::startupPortNo() {
    WindowFixture w(2052, {"ttyUSB0", "ttyUSB1"});
    // The first listed port is handed to the device while the window is built, before it is shown,
    // and is not opened.
    QCOMPARE(w.device.PortNo(), QStringLiteral("ttyUSB0"));
    QVERIFY(!w.device.Active());
}

// This main creates the application object the windows need. The include after it brings in the
// moc code, since the Q_OBJECT class is declared in a source file.
QTEST_MAIN(AppPortTest)
#include "app_port.moc"
