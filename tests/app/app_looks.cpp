// How the shown window looks and fits: Qt's own texts in the interface language, the window's
// icon, the frequency groups inside their page, a window smaller than its first size, and a
// drop-down list wide enough for its longest item.

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/qttexts.h"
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

QTEST_MAIN(AppLooksTest)
#include "app_looks.moc"
