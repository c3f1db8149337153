// Picking and typing ports in the real window with the real serial device: typed names and
// paths, the list read again when the drop-down opens, and the causes of a failed open.

#include <QAbstractItemView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "tests/e2efixture.h"

class E2ePortsTest : public QObject {
    Q_OBJECT
private slots:
    void typedPathOpens();
    void typedNameOfItemIsThatItem();
    void emptyTextFails();
    void dropDownListsNewRadio();
    void dropDownReadsTheListOnlyAfterAChange();
    void inUseCause();
    void permissionCause();
};

static void Type(TForm1& form, const QString& text) {
    QLineEdit* edit = form.ComboBox1->lineEdit();
    edit->selectAll();
    edit->del();
    emit edit->textEdited(QString());
    if (!text.isEmpty()) QTest::keyClicks(edit, text);
}

void E2ePortsTest::typedPathOpens() {
    E2eFixture f;
    QVERIFY(f.started);
    Type(*f.form, f.sim.SlavePath());
    QCOMPARE(f.device.PortNo(), f.sim.SlavePath());
    f.Click(1);
    QVERIFY2(f.device.Active(), qPrintable(f.box.Texts.join("|")));
    f.Click(7);
    QTRY_COMPARE(f.form->Edit1->text(), QStringLiteral("1"));
}

void E2ePortsTest::typedNameOfItemIsThatItem() {
    E2eFixture f;
    QVERIFY(f.started);
    Type(*f.form, f.name);
    QCOMPARE(f.form->ComboBox1->SelectedIndex(), -1);  // typed, not picked
    f.Click(1);
    QVERIFY(f.device.Active());
    QCOMPARE(TQzCommDevice::DevicePath(f.device.PortNo()), f.sim.SlavePath());
}

void E2ePortsTest::emptyTextFails() {
    E2eFixture f;
    Type(*f.form, QString());
    QCOMPARE(f.device.PortNo(), QString());
    f.Click(1);
    QVERIFY(!f.device.Active());
    QCOMPARE(f.box.Texts.size(), 1);
    QVERIFY2(f.box.Texts.first().startsWith(QStringLiteral("错误类型: ")), qPrintable(f.box.Texts.first()));
    QCOMPARE(f.form->Button(1)->text(), QStringLiteral("打开"));
}

void E2ePortsTest::dropDownListsNewRadio() {
    E2eFixture f;
    QVERIFY(f.started);
    QVERIFY(f.PickSimPort());
    RadioSim later;
    const QString laterName = f.name + "b";
    QSignalSpy changed(f.ports.get(), &WatchedPortLister::Changed);
    QVERIFY(later.Start(laterName));
    QCOMPARE(f.form->ComboBox1->findText(laterName), -1);
    QTRY_VERIFY(!changed.isEmpty());  // the folder's change is reported
    f.form->ComboBox1->showPopup();
    f.form->ComboBox1->hidePopup();
    QVERIFY(f.form->ComboBox1->findText(laterName) >= 0);
    QCOMPARE(f.form->ComboBox1->currentText(), f.name);  // the choice stays
    QVERIFY(f.form->ComboBox1->SelectedIndex() >= 0);
    changed.clear();
    later.Stop();
    QTRY_VERIFY(!changed.isEmpty());
    f.form->ComboBox1->showPopup();
    f.form->ComboBox1->hidePopup();
    QCOMPARE(f.form->ComboBox1->findText(laterName), -1);
}

// Opens the port list with a click on the box's arrow and closes it with Escape, as a person
// does; returns the items it showed.
static QStringList OpenAndCloseList(EditCombo& box) {
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 6, box.height() / 2));
    if (!QTest::qWaitFor([&] { return box.view()->isVisible(); }, 1000)) return {"not shown"};
    QTest::keyClick(box.view(), Qt::Key_Escape);
    if (!QTest::qWaitFor([&] { return !box.view()->isVisible(); }, 1000)) return {"not closed"};
    return box.Items();
}

// In a folder of its own, so that only this test's radios change it.
void E2ePortsTest::dropDownReadsTheListOnlyAfterAChange() {
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", savedRuntime); });
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    E2eFixture f;
    E2E_START(f);
    // The list is filled at start-up; once painted, the window watches for changes and has the
    // list read once more, so that nothing that changed before the watches is missed.
    QVERIFY(OpenAndCloseList(*f.form->ComboBox1).contains(f.name));
    const int reads = f.systemPorts.Reads;
    QCOMPARE(reads, 2);

    // Opening the list again and again, and talking to the radio, read nothing.
    for (int i = 0; i < 3; ++i) QVERIFY(OpenAndCloseList(*f.form->ComboBox1).contains(f.name));
    f.Click(7);
    QTRY_COMPARE(f.form->Edit1->text(), QStringLiteral("1"));
    QTest::qWait(50);  // time for any notice of the writes to come in
    QVERIFY(OpenAndCloseList(*f.form->ComboBox1).contains(f.name));
    QCOMPARE(f.systemPorts.Reads, reads);

    // A radio that comes later is in the list at the next opening, read once.
    QSignalSpy changed(f.ports.get(), &WatchedPortLister::Changed);
    RadioSim later;
    const QString laterName = f.name + "w";
    QVERIFY2(later.Start(laterName), qPrintable(later.ErrorString()));
    QTRY_VERIFY(!changed.isEmpty());
    QVERIFY(OpenAndCloseList(*f.form->ComboBox1).contains(laterName));
    QCOMPARE(f.systemPorts.Reads, reads + 1);
    QCOMPARE(f.form->ComboBox1->currentText(), f.name);  // the choice stays
    QVERIFY(f.device.Active());
    QVERIFY(OpenAndCloseList(*f.form->ComboBox1).contains(laterName));
    QCOMPARE(f.systemPorts.Reads, reads + 1);

    // A radio whose terminal ends without a word (a killed simulator) leaves the list.
    changed.clear();
    later.HangUp();
    QTRY_VERIFY(!changed.isEmpty());
    QVERIFY(!OpenAndCloseList(*f.form->ComboBox1).contains(laterName));
    QCOMPARE(f.systemPorts.Reads, reads + 2);
}

void E2ePortsTest::inUseCause() {
    E2eFixture f;
    QVERIFY(f.started);
    TQzCommDevice holder;
    holder.SetPortNo(f.name);
    holder.SetActive(true);
    QVERIFY(f.PickSimPort());
    f.Click(1);
    QVERIFY(!f.device.Active());
    // The cause in the window's language (Simplified Chinese).
    QCOMPARE(f.box.Texts,
             QStringList{QStringLiteral("错误类型: 端口 %1 正被其他程序占用").arg(f.name)});
    QCOMPARE(f.form->Button(1)->text(), QStringLiteral("打开"));
    holder.SetActive(false);
    f.Click(1);
    QVERIFY(f.device.Active());
}

void E2ePortsTest::permissionCause() {
    if (geteuid() == 0) QSKIP("running as root, who may open any device; platform_serial_device covers this with a child process");
    E2eFixture f;
    QVERIFY(f.started);
    // The terminal is this user's: with its read and write bits off, the owner is told so.
    QVERIFY(QFile::setPermissions(f.sim.SlavePath(), QFileDevice::Permissions()));
    QVERIFY(f.PickSimPort());
    f.Click(1);
    QVERIFY(!f.device.Active());
    QCOMPARE(f.box.Texts.size(), 1);
    QVERIFY2(f.box.Texts.first().contains("chmod u+rw"), qPrintable(f.box.Texts.first()));
    QVERIFY(!f.box.Texts.first().contains("usermod"));
}

QTEST_MAIN(E2ePortsTest)
#include "e2e_ports.moc"
