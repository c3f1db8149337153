// How the shown window looks and fits: Qt's own texts in the interface language, the window's
// icon, the frequency groups inside their page, a window smaller than its first size, a
// drop-down list wide enough for its longest item, and the station window on a small screen.
// With RADIOSETUP_SHOT_DIR set, the station window is also grabbed into that folder.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/qttexts.h"
#include "app/stationwindow.h"
#include "tests/windowfixture.h"

class AppLooksTest : public QObject {
    Q_OBJECT
private slots:
    void qtTextsFollowLanguage();
    void qtTextsAtStartUp_data();
    void qtTextsAtStartUp();
    void missingQtTranslations();
    void windowIcon();
    void windowIconWithoutAPaint();
    void frequencyGroupsFitTheirPage_data();
    void frequencyGroupsFitTheirPage();
    void windowShrinks();
    void modeListShowsWholeItems_data();
    void modeListShowsWholeItems();
    void stationFitsASmallScreen_data();
    void stationFitsASmallScreen();
};

namespace {
// Qt's own text of the OK button, as Qt translates it for each language.
const QString kOkSimplified = QStringLiteral("确定");
const QString kOkTraditional = QStringLiteral("確定");

QString QtOk() { return QCoreApplication::translate("QPlatformTheme", "OK"); }

QString ButtonBoxOk() {
    QDialogButtonBox buttons(QDialogButtonBox::Ok);
    return buttons.button(QDialogButtonBox::Ok)->text();
}
}  // namespace

void AppLooksTest::qtTextsFollowLanguage() {
    WindowFixture w(1033);
    QCOMPARE(QtOk(), QStringLiteral("OK"));
    w.form->N2->trigger();
    QCOMPARE(QtOk(), kOkSimplified);
    QCOMPARE(ButtonBoxOk(), kOkSimplified);
    w.form->N3->trigger();
    QCOMPARE(QtOk(), kOkTraditional);
    QCOMPARE(ButtonBoxOk(), kOkTraditional);
    w.form->English1->trigger();
    QCOMPARE(QtOk(), QStringLiteral("OK"));
    QCOMPARE(ButtonBoxOk(), QStringLiteral("OK"));
    w.form->N3->trigger();
    w.form.reset();  // the translator goes with the window
    QCOMPARE(QtOk(), QStringLiteral("OK"));
}

void AppLooksTest::qtTextsAtStartUp_data() {
    QTest::addColumn<uint16_t>("langId");
    QTest::addColumn<QString>("ok");
    QTest::newRow("zh_CN 2052") << uint16_t(2052) << kOkSimplified;
    QTest::newRow("zh_HK 3076") << uint16_t(3076) << kOkTraditional;
    QTest::newRow("en_US 1033") << uint16_t(1033) << QStringLiteral("OK");
}

void AppLooksTest::qtTextsAtStartUp() {
    QFETCH(uint16_t, langId);
    QFETCH(QString, ok);
    WindowFixture w(langId);
    QCOMPARE(QtOk(), ok);
}

// Without Qt's translation files Qt's texts stay English and nothing else changes.
void AppLooksTest::missingQtTranslations() {
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QtOwnTexts texts(empty.path());
    QVERIFY(!texts.Apply(LANG_SIMPLIFIED));
    QCOMPARE(QtOk(), QStringLiteral("OK"));
    QtOwnTexts installed;
    QVERIFY(installed.Apply(LANG_TRADITIONAL));
    QCOMPARE(QtOk(), kOkTraditional);
    QVERIFY(!installed.Apply(LANG_ENGLISH));
    QCOMPARE(QtOk(), QStringLiteral("OK"));
}

// The window shows the tool's own icon once it is painted: the radio module of the packaged
// SVG, whose body is green (#2e7d32) below its serial header pins.
void AppLooksTest::windowIcon() {
    WindowFixture w;
    w.Show();
    QTRY_VERIFY(!w.form->windowIcon().isNull());
    const QIcon icon = w.form->windowIcon();
    for (int size : {16, 32, 48, 128}) {
        const QImage image = icon.pixmap(size, size).toImage();
        QCOMPARE(image.size(), QSize(size, size));
    }
    const QImage large = icon.pixmap(128, 128).toImage();
    QCOMPARE(large.pixelColor(100, 112).name(), QStringLiteral("#2e7d32"));
    QCOMPARE(large.pixelColor(4, 4).alpha(), 0);
}

// A window that is shown but never painted (on a desktop out of sight) still gets its icon.
void AppLooksTest::windowIconWithoutAPaint() {
    WindowFixture w;
    w.form->setUpdatesEnabled(false);  // no paint event reaches it
    QElapsedTimer shown;
    shown.start();
    w.Show();
    QTRY_VERIFY_WITH_TIMEOUT(!w.form->windowIcon().isNull(), 5000);
    QVERIFY2(shown.elapsed() >= 900, qPrintable(QString::number(shown.elapsed())));
}

void AppLooksTest::frequencyGroupsFitTheirPage_data() {
    QTest::addColumn<int>("lang");
    QTest::newRow("zh_CN") << 0;
    QTest::newRow("zh_TW") << 1;
    QTest::newRow("en") << 2;
}

// The two groups and everything in them lie inside the page, frames included.
void AppLooksTest::frequencyGroupsFitTheirPage() {
    QFETCH(int, lang);
    WindowFixture w;
    w.Show();
    TForm1& f = *w.form;
    f.ApplyLanguage(lang);
    f.PageControl1->setCurrentIndex(1);
    QCoreApplication::processEvents();
    for (QGroupBox* group : {f.GroupBox5, f.GroupBox6}) {
        const QRect page = f.TabSheet2->rect();
        QVERIFY2(page.contains(group->geometry()),
                 qPrintable(QStringLiteral("%1: %2,%3 %4x%5 in a page of %6x%7")
                                .arg(group->objectName())
                                .arg(group->x()).arg(group->y())
                                .arg(group->width()).arg(group->height())
                                .arg(page.width()).arg(page.height())));
        QCOMPARE(group->width(), 233);
        for (QWidget* child : group->findChildren<QWidget*>())
            if (child->isVisibleTo(group))
                QVERIFY2(group->rect().contains(child->geometry()), qPrintable(child->objectName()));
    }
    QCOMPARE(f.GroupBox5->pos(), QPoint(8, 0));
    QCOMPARE(f.GroupBox6->pos(), QPoint(256, 0));
}

// The window can be made smaller than its first size; the controls keep their places and sizes,
// the window just shows less of them.
void AppLooksTest::windowShrinks() {
    WindowFixture w;
    w.Show();
    TForm1& f = *w.form;
    QCOMPARE(f.centralWidget()->size(), QSize(701, 489));  // the first size shows everything
    const QSize first = f.size();
    QList<QWidget*> controls = {f.GroupBox1, f.PageControl1, f.GroupBox13, f.GroupBox5,
                                f.Buttons[29], f.Memo1};
    for (QLabel* panel : f.StatusPanels) controls << panel;
    QList<QRect> before;
    for (QWidget* c : controls) before << c->geometry();
    for (const QSize smaller : {QSize(first.width() - 200, first.height() - 150), QSize(320, 240)}) {
        f.resize(smaller);
        QCoreApplication::processEvents();
        QCOMPARE(f.size(), smaller);
        for (int i = 0; i < controls.size(); ++i)
            QVERIFY2(controls[i]->geometry() == before[i],
                     qPrintable(QStringLiteral("%1: %2,%3 %4x%5").arg(controls[i]->objectName())
                                    .arg(controls[i]->x()).arg(controls[i]->y())
                                    .arg(controls[i]->width()).arg(controls[i]->height())));
    }
    f.resize(first);
    QCoreApplication::processEvents();
    QCOMPARE(f.size(), first);
}

void AppLooksTest::modeListShowsWholeItems_data() {
    QTest::addColumn<int>("lang");
    QTest::newRow("zh_CN") << 0;
    QTest::newRow("zh_TW") << 1;
    QTest::newRow("en") << 2;
}

// The mode list opened with the mouse shows each item whole ("Transparent Forward Mode "),
// while the box keeps its own place and width.
void AppLooksTest::modeListShowsWholeItems() {
    QFETCH(int, lang);
    WindowFixture w;
    w.Show();
    QApplication::setActiveWindow(w.form.get());
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    TForm1& f = *w.form;
    f.ApplyLanguage(lang);
    EditCombo* box = f.ComboBox9;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
    QAbstractItemView* list = box->view();
    QTRY_VERIFY(list->isVisible());
    const QStringList items = {LangText(TXT_MODE_0, lang), LangText(TXT_MODE_1, lang)};
    QCOMPARE(box->Items(), items);
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int i = 0; i < items.size(); ++i) {
        const int textWidth = QFontMetrics(list->font()).horizontalAdvance(items[i]);
        const QRect cell = list->visualRect(list->model()->index(i, 0));
        QVERIFY2(cell.width() >= textWidth + margin,
                 qPrintable(QStringLiteral("%1: %2 < %3").arg(items[i]).arg(cell.width()).arg(textWidth + margin)));
        QVERIFY(list->viewport()->rect().contains(cell));
    }
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(box->geometry(), QRect(184, 26, 137, 21));
}

void AppLooksTest::stationFitsASmallScreen_data() {
    QTest::addColumn<uint>("langId");
    QTest::newRow("zh_CN") << 2052u;
    QTest::newRow("zh_TW") << 1028u;
    QTest::newRow("en") << 1033u;
}

// A 1024 x 768 screen at 100 % less a window's frame, its title bar and a panel.
constexpr QSize kSmallScreenRoom(1024 - 2 * 4, 768 - 30 - 40);

// A control of window that lies outside it or is smaller than its caption needs, or empty.
QString CutShort(QWidget* window) {
    int controls = 0;
    for (QWidget* c : window->findChildren<QWidget*>()) {
        if (!c->isVisible() || c->window() != window) continue;
        if (!qobject_cast<QLabel*>(c) && !qobject_cast<QAbstractButton*>(c) &&
            !qobject_cast<QLineEdit*>(c) && !qobject_cast<QComboBox*>(c) &&
            !qobject_cast<QGroupBox*>(c) && !qobject_cast<QListWidget*>(c))
            continue;
        ++controls;
        const QString name = c->objectName() + " \"" + c->property("text").toString() + "\"";
        if (!window->rect().contains(QRect(c->mapTo(window, QPoint(0, 0)), c->size())))
            return name + " lies outside the window";
        const QSize needs = c->minimumSizeHint();
        if (c->width() < needs.width() || c->height() < needs.height())
            return name + QStringLiteral(" is cut short: %1x%2 < %3x%4").arg(c->width()).arg(c->height()).arg(needs.width()).arg(needs.height());
    }
    return controls > 20 ? QString() : QStringLiteral("too few controls found");
}

// The station window's first size fits a small screen, and every control in it is whole there
// (inside the window and as large as its caption needs), as on a screen smaller still.
void AppLooksTest::stationFitsASmallScreen() {
    QFETCH(uint, langId);
    WindowFixture w{uint16_t(langId)};
    w.Show();
    TForm1& f = *w.form;
    ClickMenuItem(f, f.ToolsMenu, f.StationItem);
    auto* station = qobject_cast<StationWindow*>(f.Tool("station"));
    QVERIFY(station);
    QVERIFY(QTest::qWaitForWindowExposed(station));
    const QSize hint = station->sizeHint();
    QVERIFY2(hint.width() <= kSmallScreenRoom.width() && hint.height() <= kSmallScreenRoom.height(),
             qPrintable(QStringLiteral("%1x%2").arg(hint.width()).arg(hint.height())));
    // On a screen smaller still (the test's own), the first size is what the screen holds.
    QCOMPARE(station->size(), hint.boundedTo(station->screen()->availableSize()));
    for (const QSize size : {station->size(), hint}) {
        station->resize(size);
        QTRY_COMPARE(station->size(), size);
        QCOMPARE(CutShort(station), QString());
    }
    const QString dir = qEnvironmentVariable("RADIOSETUP_SHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(station->grab().save(
            QDir(dir).filePath(QStringLiteral("station-first-%1.png").arg(QTest::currentDataTag()))));
}

QTEST_MAIN(AppLooksTest)
#include "app_looks.moc"
