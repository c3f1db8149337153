// The window by keyboard and through the accessibility interface: F10 and Alt open the menu
// bar, Ctrl+O and Ctrl+S run Read config and Save config (also through Qt's real file dialog),
// the Tools menu answers its access keys, every edit and drop-down carries the accessible
// name the README's table gives it, in each language, and every drop-down also its value and
// its items. Real key and mouse events throughout.

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/signalwindow.h"
#include "app/stationwindow.h"
#include "app/trafficmonitor.h"
#include "tests/dialogdriver.h"
#include "tests/windowfixture.h"

class AppKeysTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void accessibleNamesAsTheReadmeLists_data();
    void accessibleNamesAsTheReadmeLists();
    void dropDownsGiveValueAndItems_data();
    void dropDownsGiveValueAndItems();
    void menuBarOpensByKey_data();
    void menuBarOpensByKey();
    void altWithAnotherKeyOpensNoMenu();
    void shortcutsSaveAndReadConfig();
    void ctrlSSavesThroughTheRealDialog();
    void toolsMenuByItsAccessKeys();
};

namespace {
// One row of the README's accessibility table: a control's name and its accessible name in
// each of the three languages.
struct NameRow {
    QString control;
    QStringList names;
};

// The table of the README's "## Accessibility" section, with each "{n}" row written out for
// the channels 1..32.
QList<NameRow> ReadmeNames() {
    QFile file(QStringLiteral(RS_README));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("\n## Accessibility\n"));
    if (start < 0) return {};
    const qsizetype end = text.indexOf(QStringLiteral("\n## "), start + 1);
    QList<NameRow> rows;
    for (const QString& line : text.mid(start, end - start).split(u'\n')) {
        if (!line.startsWith(QStringLiteral("| `"))) continue;
        QStringList cells = line.split(u'|');
        if (cells.size() != 6) continue;  // "", control, three names, ""
        for (QString& cell : cells) cell = cell.trimmed();
        const QString control = cells[1].section(u'`', 1, 1);
        const QStringList names = cells.mid(2, 3);
        if (!control.contains(QStringLiteral("{n}"))) {
            rows.append({control, names});
            continue;
        }
        for (int n = 1; n <= 32; ++n) {
            QStringList numbered;
            for (const QString& name : names)
                numbered << QString(name).replace(QStringLiteral("{n}"), QString::number(n));
            rows.append(
                {QString(control).replace(QStringLiteral("{n}"), QString::number(n)), numbered});
        }
    }
    return rows;
}

QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// Every edit and drop-down of the window the program made (a drop-down's own line edit is
// part of the drop-down).
QList<QWidget*> EditsAndDropDowns(TForm1& f) {
    QList<QWidget*> found;
    for (QWidget* w : f.findChildren<QWidget*>()) {
        if (w->objectName().isEmpty()) continue;
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget())))
            found << w;
    }
    return found;
}

bool ShowActive(WindowFixture& w) {
    w.Show();
    QApplication::setActiveWindow(w.form.get());
    return QTest::qWaitForWindowActive(w.form.get());
}

void ClickInto(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, widget->height() / 2));
}

void CloseMenus(TForm1& f) {
    while (QWidget* popup = QApplication::activePopupWidget())
        QTest::keyClick(popup, Qt::Key_Escape);
    QTest::keyClick(f.menuBar(), Qt::Key_Escape);
}
}  // namespace

void AppKeysTest::init() {
    QSettings().clear();
}

void AppKeysTest::accessibleNamesAsTheReadmeLists_data() {
    QTest::addColumn<uint>("langId");
    QTest::addColumn<QString>("menuItem");  // a language chosen from the menu after start-up
    QTest::addColumn<int>("column");        // the README's column of the names then
    QTest::newRow("zh_CN") << 2052u << QString() << 0;
    QTest::newRow("zh_TW") << 1028u << QString() << 1;
    QTest::newRow("en") << 1033u << QString() << 2;
    QTest::newRow("zh_CN, then English") << 2052u << QStringLiteral("English1") << 2;
    QTest::newRow("en, then 繁體中文") << 1033u << QStringLiteral("N3") << 1;
    QTest::newRow("zh_TW, then 简体中文") << 1028u << QStringLiteral("N2") << 0;
}

void AppKeysTest::accessibleNamesAsTheReadmeLists() {
    QFETCH(uint, langId);
    QFETCH(QString, menuItem);
    QFETCH(int, column);
    const QList<NameRow> rows = ReadmeNames();
    QVERIFY2(rows.size() > 64, "the README's accessibility table was not found");
    WindowFixture w{uint16_t(langId)};
    QVERIFY(ShowActive(w));
    TForm1& f = *w.form;
    ClickMenuItem(f, f.ToolsMenu, f.StationItem);  // its edits are in the table too
    QVERIFY(f.Tool("station"));
    if (!menuItem.isEmpty()) ClickMenuItem(f, f.N1, f.findChild<QAction*>(menuItem));
    QSet<QString> listed;
    for (const NameRow& row : rows) {
        auto* widget = f.findChild<QWidget*>(row.control);
        QVERIFY2(widget, qPrintable("no control " + row.control));
        QCOMPARE(AccessibleName(widget), row.names[column]);
        listed.insert(row.control);
    }
    for (QWidget* widget : EditsAndDropDowns(f))
        QVERIFY2(listed.contains(widget->objectName()),
                 qPrintable(widget->objectName() + " is missing from the README's table"));
    // What is shown stays: the port group's first label and the serial-rate group's title.
    QCOMPARE(f.Label1->text(), (QStringList{"端口:", "端口:", "COM Port:"}[column]));
    QCOMPARE(f.GroupBox2->title(), (QStringList{"串口速率", "串口速率", "Com Baud Rate"}[column]));
}

// The radios' line settings of the station's list: each bit rate with each parity.
QStringList StationLines() {
    QStringList lines;
    for (const char* rate : {"1200", "2400", "4800", "9600", "19200", "38400"})
        for (const char* parity : {"8N1", "8O1", "8E1"})
            lines << QStringLiteral("%1 %2").arg(QLatin1String(rate), QLatin1String(parity));
    return lines;
}

void AppKeysTest::dropDownsGiveValueAndItems_data() {
    QTest::addColumn<uint>("langId");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("valueAfterDown");  // once Down has chosen the next item
    const QStringList rates = {"1200", "2400", "4800", "9600", "19200", "38400"};
    const QStringList parities = {"None", "Odd", "Even"};
    QTest::newRow("station's line, en")
        << 1033u << "StationLine" << "Radio line" << "9600 8N1" << StationLines() << "9600 8O1";
    QTest::newRow("station's line, zh_CN")
        << 2052u << "StationLine" << "电台串口" << "9600 8N1" << StationLines() << "9600 8O1";
    QTest::newRow("station's line, zh_TW")
        << 1028u << "StationLine" << "電臺串口" << "9600 8N1" << StationLines() << "9600 8O1";
    QTest::newRow("port, en") << 1033u << "ComboBox1" << "COM Port" << "ttyS0"
                              << QStringList{"ttyS0", "ttyS1"} << "ttyS1";
    QTest::newRow("baud rate, en")
        << 1033u << "ComboBox2" << "Baud Rate" << "9600" << rates << "19200";
    QTest::newRow("baud rate, zh_CN")
        << 2052u << "ComboBox2" << "波特率" << "9600" << rates << "19200";
    QTest::newRow("data bits, zh_TW") << 1028u << "ComboBox3" << "數據位" << "8"
                                      << QStringList{"7", "8", "9"} << "9";
    QTest::newRow("parity, en") << 1033u << "ComboBox4" << "Parity" << "None" << parities << "Odd";
    QTest::newRow("stop bits, en")
        << 1033u << "ComboBox5" << "Stop Bits" << "1" << QStringList{"1", "2"} << "2";
    QTest::newRow("serial rate, en")
        << 1033u << "ComboBox6" << "Com Baud Rate: bit rate" << ""
        << QStringList{"1200bps", "2400bps", "4800bps", "9600bps", "19200bps", "38400bps"}
        << "1200bps";
    QTest::newRow("power, en") << 1033u << "ComboBox10" << "Power level" << ""
                               << QStringList{"0DB", "5DB", "10DB", "15DB"} << "0DB";
    QTest::newRow("mode, zh_CN")
        << 2052u << "ComboBox9" << "工作模式" << "" << QStringList{"主模式", "从模式"} << "主模式";
    QTest::newRow("mode, en")
        << 1033u << "ComboBox9" << "Working Mode" << ""
        << QStringList{"Transparent Forward Mode ", "Frame Head Detection Mode"}
        << "Transparent Forward Mode ";
}

// What a screen reader reads of a drop-down: its name, the shown text as its value, and its
// items as the list that is its first child; the value follows a choice made with Down.
void AppKeysTest::dropDownsGiveValueAndItems() {
    QFETCH(uint, langId);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QStringList, items);
    QFETCH(QString, valueAfterDown);
    WindowFixture w{uint16_t(langId)};
    QVERIFY(ShowActive(w));
    TForm1& f = *w.form;
    ClickMenuItem(f, f.ToolsMenu, f.StationItem);
    QVERIFY(f.Tool("station"));
    auto* box = f.findChild<QComboBox*>(control);
    QVERIFY(box);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::ComboBox);
    QCOMPARE(face->text(QAccessible::Name), name);
    QCOMPARE(face->text(QAccessible::Value), value);
    QCOMPARE(face->childCount(), box->isEditable() ? 2 : 1);
    QAccessibleInterface* list = face->child(0);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(face->indexOfChild(list), 0);
    QCOMPARE(list->parent(), face);  // a screen reader comes back from the list to the box
    QStringList read;
    for (int i = 0; i < list->childCount(); ++i) read << list->child(i)->text(QAccessible::Name);
    QCOMPARE(read, items);
    if (box->isEditable()) {
        QAccessibleInterface* edit = face->child(1);
        QVERIFY(edit);
        QCOMPARE(edit->role(), QAccessible::EditableText);
        QCOMPARE(face->indexOfChild(edit), 1);
    }
    box->window()->activateWindow();
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(face->text(QAccessible::Value), valueAfterDown);
}

void AppKeysTest::menuBarOpensByKey_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");
    QTest::newRow("F10 in an edit") << int(Qt::Key_F10) << QStringLiteral("Edit1");
    QTest::newRow("F10 in the log") << int(Qt::Key_F10) << QStringLiteral("Memo1");
    QTest::newRow("Alt in an edit") << int(Qt::Key_Alt) << QStringLiteral("Edit1");
    QTest::newRow("Alt in a channel edit") << int(Qt::Key_Alt) << QStringLiteral("TxEdit3");
}

// The first menu (Language) opens; Right goes on to the next menu, Escape closes it again and
// nothing was typed into the edit.
void AppKeysTest::menuBarOpensByKey() {
    QFETCH(int, key);
    QFETCH(QString, focus);
    WindowFixture w(1033);
    QVERIFY(ShowActive(w));
    TForm1& f = *w.form;
    if (focus.startsWith(QStringLiteral("TxEdit"))) f.PageControl1->setCurrentIndex(1);
    auto* target = f.findChild<QWidget*>(focus);
    ClickInto(target);
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key));
    QTRY_COMPARE(QApplication::activePopupWidget(), f.N1);
    QCOMPARE(f.N1->title(), QStringLiteral("Language"));
    QTest::keyClick(f.N1, Qt::Key_Right);
    QTRY_COMPARE(QApplication::activePopupWidget(), f.N4);
    CloseMenus(f);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    if (auto* edit = qobject_cast<QLineEdit*>(target)) QCOMPARE(edit->text(), QString());
    QCOMPARE(w.box.Texts, QStringList());
}

// Alt held for Alt+a letter, or released after a click, is no Alt press of its own.
void AppKeysTest::altWithAnotherKeyOpensNoMenu() {
    WindowFixture w(1033);
    QVERIFY(ShowActive(w));
    TForm1& f = *w.form;
    ClickInto(f.Edit1);
    QTest::keyClick(f.Edit1, Qt::Key_X, Qt::AltModifier);
    QTest::qWait(50);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QTest::keyPress(f.Edit1, Qt::Key_Alt);
    QTest::mouseClick(f.Edit1, Qt::LeftButton, Qt::AltModifier, QPoint(5, 5));
    QTest::keyRelease(f.Edit1, Qt::Key_Alt);
    QTest::qWait(50);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
}

// Ctrl+S saves the table through the save dialog, Ctrl+O reads it back; the items' captions
// keep their bytes, the keys stand beside them.
void AppKeysTest::shortcutsSaveAndReadConfig() {
    QTemporaryDir dir;
    WindowFixture w;
    QVERIFY(ShowActive(w));
    TForm1& f = *w.form;
    QCOMPARE(f.N5->text(), QStringLiteral("保存配置..."));
    QCOMPARE(f.N6->text(), QStringLiteral("读取配置..."));
    f.PageControl1->setCurrentIndex(1);
    ClickInto(f.TxEdits[1]);
    QTest::keyClicks(f.TxEdits[1], QStringLiteral("433.125"));
    w.dialogs.SavePath = dir.filePath(QStringLiteral("keys.ini"));
    QTest::keyClick(f.TxEdits[1], Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(QFile::exists(w.dialogs.SavePath));
    QCOMPARE(f.windowTitle(), QStringLiteral("电台设置软件 - keys.ini"));
    f.TxEdits[1]->clear();
    w.dialogs.OpenPath = w.dialogs.SavePath;
    QTest::keyClick(f.TxEdits[2], Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(f.TxEdits[1]->text(), QStringLiteral("433.125"));
    QCOMPARE(w.dialogs.Filters.size(), 2);
    QCOMPARE(w.box.Texts, QStringList());
}

// Ctrl+S opens Qt's real save dialog; the name typed there is the file written.
void AppKeysTest::ctrlSSavesThroughTheRealDialog() {
    QTemporaryDir dir;
    WindowFixture w(2052, {"ttyS0", "ttyS1"}, nullptr, true);
    QVERIFY(ShowActive(w));
    TForm1& f = *w.form;
    f.PageControl1->setCurrentIndex(1);
    ClickInto(f.RxEdits[32]);
    QTest::keyClicks(f.RxEdits[32], QStringLiteral("440.500"));
    const QString path = dir.filePath(QStringLiteral("real dialog.ini"));
    SeenDialog seen;
    DialogDriver driver(Choose(path, seen));
    QTest::keyClick(f.RxEdits[32], Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(driver.LeftOpen(), 0);
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY2(saved.readAll().contains("440.500"), "the typed frequency is not in the file");
    QCOMPARE(f.windowTitle(), QStringLiteral("电台设置软件 - real dialog.ini"));
    QCOMPARE(w.box.Texts, QStringList());
}

// Alt+T opens the Tools menu; its items answer their own letters there.
void AppKeysTest::toolsMenuByItsAccessKeys() {
    WindowFixture w(1033);
    QVERIFY(ShowActive(w));
    TForm1& f = *w.form;
    ClickInto(f.Edit1);
    QVERIFY(f.ReopenItem->isChecked());  // on by default
    QTest::keyClick(f.Edit1, Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), f.ToolsMenu);
    QTest::keyClick(f.ToolsMenu, Qt::Key_R);
    QTRY_VERIFY(!f.ToolsMenu->isVisible());
    QVERIFY(!f.ReopenItem->isChecked());
    ClickInto(f.Edit1);
    QTest::keyClick(f.Edit1, Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), f.ToolsMenu);
    QTest::keyClick(f.ToolsMenu, Qt::Key_M);
    QTRY_VERIFY(f.Monitor() && f.Monitor()->isVisible());
    QCOMPARE(f.ReopenItem->text(), QStringLiteral("&Reopen when the device comes back"));
    f.activateWindow();
    ClickInto(f.Edit1);
    QTest::keyClick(f.Edit1, Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), f.ToolsMenu);
    QTest::keyClick(f.ToolsMenu, Qt::Key_G);
    QTRY_VERIFY(f.Tool("signal") && f.Tool("signal")->isVisible());
}

QTEST_MAIN(AppKeysTest)
#include "app_keys.moc"
