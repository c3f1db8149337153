// What a person can reach with the keyboard, the mouse wheel and mnemonics on the shown window:
// every visible control, and nothing of the hidden ones (the factory tab, the hidden buttons and
// edits), which still exist for the program; Tab round each of the tool's windows, and the
// traffic monitor's table, which the arrow keys move in and Tab leaves. Real key and wheel
// events throughout.

#include <QApplication>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <tuple>

#include "app/profilewindow.h"
#include "app/signalwindow.h"
#include "app/stationwindow.h"
#include "app/trafficmonitor.h"
#include "tests/focuschain.h"
#include "tests/windowfixture.h"

class AppReachTest : public QObject {
    Q_OBJECT
private slots:
    void hiddenTabNotByKeys_data();
    void hiddenTabNotByKeys();
    void hiddenTabNotByWheel_data();
    void hiddenTabNotByWheel();
    void hiddenTabCaptionNotDrawn_data();
    void hiddenTabCaptionNotDrawn();
    void tabChainVisitsOnlyVisibleControls_data();
    void tabChainVisitsOnlyVisibleControls();
    void mnemonicsReachNothingHidden_data();
    void mnemonicsReachNothingHidden();
    void tabLeavesTheLog();
    void everyShownControlTakesTheFocus_data();
    void everyShownControlTakesTheFocus();
    void monitorTableKeepsArrowsAndLetsTabGo();
};

namespace {
const QByteArray kCarrierTest = Hex("55 AA 03 67 00 00 6A");

const QStringList kHiddenNames = {"Image1", "Button3", "Button11", "Label42", "Edit3", "Label43",
                                  "Button25", "Button28", "Button14", "Button16", "Edit2"};

// The window shown, active, its fake port open and nothing written yet.
bool ShowActive(WindowFixture& w) {
    w.Show();
    QApplication::setActiveWindow(w.form.get());
    if (!QTest::qWaitForWindowActive(w.form.get())) return false;
    w.OpenPort();
    return true;
}

bool InFactoryTab(const TForm1& f, const QWidget* widget) {
    return widget && (widget == f.TabSheet3 || f.TabSheet3->isAncestorOf(widget));
}

// Why a focused widget is one a person should not reach, or empty when it is fine.
QString Unreachable(const TForm1& f, const QWidget* widget) {
    if (!widget) return {};
    if (InFactoryTab(f, widget)) return "in the factory tab: " + widget->objectName();
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (kHiddenNames.contains(w->objectName())) return "hidden: " + w->objectName();
    if (!widget->isVisible()) return "not visible: " + widget->objectName();
    return {};
}

void ClickInto(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, widget->height() / 2));
}
}  // namespace

void AppReachTest::hiddenTabNotByKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("onTabBar");  // the tab bar has the focus, else an edit of the page
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << false;
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << (ctrl | Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+PageDown") << int(Qt::Key_PageDown) << ctrl << false;
    QTest::newRow("Ctrl+PageUp") << int(Qt::Key_PageUp) << ctrl << false;
    QTest::newRow("Right on the tab bar") << int(Qt::Key_Right) << Qt::KeyboardModifiers() << true;
    QTest::newRow("Left on the tab bar") << int(Qt::Key_Left) << Qt::KeyboardModifiers() << true;
    QTest::newRow("End on the tab bar") << int(Qt::Key_End) << Qt::KeyboardModifiers() << true;
    QTest::newRow("Ctrl+Tab on the tab bar") << int(Qt::Key_Tab) << ctrl << true;
}

// Six presses walk the two visible pages round three times; Space then presses whatever has
// the focus, which must not be the carrier test.
void AppReachTest::hiddenTabNotByKeys() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, onTabBar);
    WindowFixture w(1033);
    QVERIFY(ShowActive(w));
    TForm1& f = *w.form;
    if (onTabBar)
        f.PageControl1->tabBar()->setFocus(Qt::TabFocusReason);
    else
        ClickInto(f.Edit1);
    QVERIFY(QApplication::focusWidget());
    QSet<int> pagesSeen{f.PageControl1->currentIndex()};
    for (int press = 0; press < 6; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        pagesSeen.insert(f.PageControl1->currentIndex());
        QVERIFY2(f.PageControl1->currentIndex() != 2, qPrintable(QString::number(press)));
        const QString why = Unreachable(f, QApplication::focusWidget());
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Right)
        QCOMPARE(pagesSeen, (QSet<int>{0, 1}));  // the visible pages are still reached
    QCOMPARE(w.device.Writes, QList<QByteArray>());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(!w.device.Writes.contains(kCarrierTest));
}

void AppReachTest::hiddenTabNotByWheel_data() {
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("angle");  // vertical wheel angle of each step, in eighths of a degree
    QTest::newRow("down from the parameters") << 0 << -120;
    QTest::newRow("down from the frequencies") << 1 << -120;
    QTest::newRow("up from the parameters") << 0 << 120;
    QTest::newRow("up from the frequencies") << 1 << 120;
}

void AppReachTest::hiddenTabNotByWheel() {
    QFETCH(int, startPage);
    QFETCH(int, angle);
    WindowFixture w(1033);
    QVERIFY(ShowActive(w));
    TForm1& f = *w.form;
    QTabBar* bar = f.PageControl1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(startPage).center());
    QCOMPARE(f.PageControl1->currentIndex(), startPage);
    for (int step = 0; step < 4; ++step) {
        const QPoint at = bar->tabRect(f.PageControl1->currentIndex()).center();
        QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
        QVERIFY2(f.PageControl1->currentIndex() != 2, qPrintable(QString::number(step)));
        const QString why = Unreachable(f, QApplication::focusWidget());
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    QCOMPARE(w.device.Writes, QList<QByteArray>());
}

void AppReachTest::hiddenTabCaptionNotDrawn_data() {
    QTest::addColumn<int>("lang");
    QTest::newRow("zh_CN") << 0;
    QTest::newRow("zh_TW") << 1;
    QTest::newRow("en") << 2;
}

// The tab bar holds exactly the two visible tabs, and its pixels right of them are all the
// colour of its own empty end, so no part of the factory tab's caption is drawn.
void AppReachTest::hiddenTabCaptionNotDrawn() {
    QFETCH(int, lang);
    WindowFixture w;
    w.Show();
    w.form->ApplyLanguage(lang);
    QCoreApplication::processEvents();
    QTabBar* bar = w.form->PageControl1->tabBar();
    QVERIFY(bar->tabRect(2).isEmpty());
    const int twoTabs = bar->tabRect(0).width() + bar->tabRect(1).width();
    QCOMPARE(bar->tabRect(1).right() + 1, twoTabs);
    QVERIFY2(bar->width() <= twoTabs + 2, qPrintable(QStringLiteral("%1 > %2").arg(bar->width()).arg(twoTabs)));
    // The caption is not drawn past the bar either: the pane beside the bar is one colour.
    const QImage pane = w.form->PageControl1->grab().toImage();
    const int y = bar->geometry().center().y();
    const QRgb empty = pane.pixel(pane.width() - 4, y);
    for (int x = bar->geometry().right() + 3; x < pane.width() - 4; ++x)
        QVERIFY2(pane.pixel(x, y) == empty, qPrintable(QStringLiteral("pixel %1").arg(x)));
}

void AppReachTest::tabChainVisitsOnlyVisibleControls_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("backwards");
    QTest::newRow("parameters, Tab") << 0 << false;
    QTest::newRow("parameters, Shift+Tab") << 0 << true;
    QTest::newRow("frequencies, Tab") << 1 << false;
    QTest::newRow("frequencies, Shift+Tab") << 1 << true;
}

// Tab walks round the whole chain and comes back where it started, touching only visible
// controls of the window; it is never held in one control.
void AppReachTest::tabChainVisitsOnlyVisibleControls() {
    QFETCH(int, page);
    QFETCH(bool, backwards);
    WindowFixture w(1033);
    QVERIFY(ShowActive(w));
    TForm1& f = *w.form;
    f.PageControl1->setCurrentIndex(page);
    ClickInto(f.ComboBox2->lineEdit());
    QWidget* start = QApplication::focusWidget();
    QVERIFY(start);
    QSet<QWidget*> visited;
    bool cameBack = false;
    for (int press = 0; press < 200 && !cameBack; ++press) {
        if (backwards)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        const QString why = Unreachable(f, now);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        visited.insert(now);
        cameBack = now == start;
    }
    QVERIFY2(cameBack, qPrintable("held in " + QApplication::focusWidget()->objectName()));
    QVERIFY(visited.contains(f.Memo1));
    QVERIFY(visited.contains(f.Buttons[page == 0 ? 29 : 15]));
    QCOMPARE(f.Memo1->toPlainText(), QString());
    QCOMPARE(w.device.Writes, QList<QByteArray>());
}

void AppReachTest::mnemonicsReachNothingHidden_data() {
    QTest::addColumn<int>("lang");
    QTest::newRow("zh_CN") << 0;
    QTest::newRow("zh_TW") << 1;
    QTest::newRow("en") << 2;
}

// Alt with any letter or digit presses no button, hidden or not (no caption of the window
// carries an access key), and takes the focus to nothing hidden. Only the added Tools menu has
// one: Alt+T opens it, and Escape closes it again.
void AppReachTest::mnemonicsReachNothingHidden() {
    QFETCH(int, lang);
    WindowFixture w;
    QVERIFY(ShowActive(w));
    TForm1& f = *w.form;
    f.ApplyLanguage(lang);
    ClickInto(f.Memo1);
    QList<int> keys;
    for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k) keys << k;
    for (int k = Qt::Key_0; k <= Qt::Key_9; ++k) keys << k;
    for (int key : keys) {
        for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::AltModifier),
                                        Qt::KeyboardModifiers(Qt::AltModifier | Qt::ShiftModifier)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), m);
            if (key == Qt::Key_T && m == Qt::AltModifier) {
                QTRY_COMPARE(QApplication::activePopupWidget(), f.ToolsMenu);
                QTest::keyClick(f.ToolsMenu, Qt::Key_Escape);
                QTest::keyClick(f.menuBar(), Qt::Key_Escape);
                ClickInto(f.Memo1);
            }
            QVERIFY(QApplication::activePopupWidget() == nullptr);
            QVERIFY(f.PageControl1->currentIndex() != 2);
            const QString why = Unreachable(f, QApplication::focusWidget());
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
    }
    QCOMPARE(w.device.Writes, QList<QByteArray>());
    QCOMPARE(w.box.Texts, QStringList());
}

// Tab in the log moves the focus on and types nothing; Shift+Tab comes back.
void AppReachTest::tabLeavesTheLog() {
    WindowFixture w(1033);
    QVERIFY(ShowActive(w));
    TForm1& f = *w.form;
    f.Memo1->AddLine(QStringLiteral("9600  None  Detect Radio"));
    ClickInto(f.Memo1);
    QCOMPARE(QApplication::focusWidget(), f.Memo1);
    QTest::keyClick(f.Memo1, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != f.Memo1);
    QCOMPARE(f.Memo1->toPlainText(), QStringLiteral("9600  None  Detect Radio"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), f.Memo1);
    QCOMPARE(f.Memo1->toPlainText(), QStringLiteral("9600  None  Detect Radio"));
}

void AppReachTest::everyShownControlTakesTheFocus_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("backwards");
    for (const char* window : {"parameters", "frequencies", "no answer noted", "station",
                               "traffic monitor", "signal", "profile"}) {
        QTest::addRow("%s, Tab", window) << QString::fromLatin1(window) << false;
        QTest::addRow("%s, Shift+Tab", window) << QString::fromLatin1(window) << true;
    }
}

// Tab (and Shift+Tab) walks round each window of the tool and back to where it started,
// reaching every control shown there and nothing that is not: the main window on either page
// and with the button a no-answer note brings (Detect Radio), and each window of the Tools
// menu as it opens.
void AppReachTest::everyShownControlTakesTheFocus() {
    QFETCH(QString, window);
    QFETCH(bool, backwards);
    WindowFixture w(1033);
    QVERIFY(ShowActive(w));
    TForm1& f = *w.form;
    QWidget* shown = &f;
    if (window == "frequencies") f.PageControl1->setCurrentIndex(1);
    if (window == "no answer noted") {
        w.Click(7);  // the fake radio never answers the channel read
        auto* action = f.findChild<QPushButton*>("StatusAction");
        QTRY_VERIFY_WITH_TIMEOUT(action->isVisible(), 5000);
        QCOMPARE(action->text(), QStringLiteral("Detect Radio"));
    }
    const std::tuple<const char*, QAction*, std::function<QWidget*()>> tools[] = {
        {"station", f.StationItem, [&] { return f.Tool("station"); }},
        {"traffic monitor", f.TrafficMonitorItem, [&] { return f.Monitor(); }},
        {"signal", f.SignalItem, [&] { return f.Tool("signal"); }},
        {"profile", f.ProfileItem, [&] { return f.Profiles(); }}};
    for (const auto& [name, item, opened] : tools) {
        if (window != QLatin1String(name)) continue;
        ClickMenuItem(f, f.ToolsMenu, item);
        shown = opened();
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        QApplication::setActiveWindow(shown);
        QVERIFY(QTest::qWaitForWindowActive(shown));
    }
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != shown)
        QTest::keyClick(shown, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget());
    const FocusWalk walk = WalkTheFocus(backwards);
    QVERIFY2(walk.cameBack, qPrintable("held in " + NameOf(QApplication::focusWidget())));
    const QString unreached = Unreached(shown, walk.reached);
    QVERIFY2(unreached.isEmpty(), qPrintable(unreached));
    const QString hidden = ReachedHidden(shown, walk.reached);
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
    for (QWidget* reached : walk.reached) {
        const QString why = Unreachable(f, reached);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    QCOMPARE(w.box.Texts, QStringList());
}

// The traffic monitor's table: the arrow keys move from row to row within it, Tab goes on to
// the next control and Shift+Tab comes back.
void AppReachTest::monitorTableKeepsArrowsAndLetsTabGo() {
    WindowFixture w(1033);
    QVERIFY(ShowActive(w));
    TForm1& f = *w.form;
    ClickMenuItem(f, f.ToolsMenu, f.TrafficMonitorItem);
    TrafficMonitor* monitor = f.Monitor();
    QVERIFY(monitor);
    for (int button : {7, 23, 5}) w.Click(button);  // three frames, three rows
    QTRY_COMPARE(monitor->Log()->rowCount(), 3);
    QApplication::setActiveWindow(monitor);
    QVERIFY(QTest::qWaitForWindowActive(monitor));
    QTableView* table = monitor->Table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(monitor->Log()->index(0, 0)).center());
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(table->currentIndex().row(), 0);
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(table->currentIndex().row(), 2);
    QTest::keyClick(table, Qt::Key_Up);
    QCOMPARE(table->currentIndex().row(), 1);
    const int column = table->currentIndex().column();
    QTest::keyClick(table, Qt::Key_Tab);
    QVERIFY2(QApplication::focusWidget() != table, "Tab is held in the table");
    QVERIFY(QApplication::focusWidget()->window() == monitor);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(table->currentIndex().row(), 1);  // back where it was
    QCOMPARE(table->currentIndex().column(), column);
    QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY2(QApplication::focusWidget() != table, "Shift+Tab is held in the table");
}

QTEST_MAIN(AppReachTest)
#include "app_reach.moc"
