// What the window keeps between runs, and a port reopened when its device comes back: two
// starts of the window over a private settings folder, and the simulated radio hung up and
// started again on the same name, with real clicks and keys on the shown window.

#define QTEST_QPA_MOUSE_HANDLING  // clicks go through the window system, which a modal box blocks

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/remembered.h"
#include "tests/boxreader.h"
#include "tests/e2efixture.h"

namespace {
// One start of the program: the window, then what it remembers, as main() makes them.
struct Run {
    explicit Run(uint16_t langId = 2052, bool realMessageBox = false)
        : f(langId, realMessageBox), remembered(*f.form) {}
    E2eFixture f;
    RememberedSettings remembered;
};

void ClickInto(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, widget->height() / 2));
}

// Picks an item of a drop-down with the arrow keys, as a person does.
void StepTo(EditCombo* box, const QString& item) {
    ClickInto(box);
    const int steps = box->findText(item) - box->currentIndex();
    for (int i = 0; i < std::abs(steps); ++i)
        QTest::keyClick(box, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
}
}  // namespace

class E2eRememberTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void nothingStoredStartsAsBefore();
    void rememberedAcrossTwoStarts();
    void portGoneLeavesTheFirstPort();
    void localeDecidesWhenNoLanguageWasChosen();
    void reopensWhenTheRadioComesBack_data();
    void reopensWhenTheRadioComesBack();

  private:
    QTemporaryDir settingsDir_;
};

// The program's settings file, in a folder of this test's own.
void E2eRememberTest::initTestCase() {
    QVERIFY(settingsDir_.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("radiosetup"));
    QCoreApplication::setApplicationName(QStringLiteral("radiosetup"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    QCOMPARE(QSettings().fileName(), settingsDir_.filePath("radiosetup/radiosetup.conf"));
}

void E2eRememberTest::init() {
    QSettings().clear();
}

void E2eRememberTest::nothingStoredStartsAsBefore() {
    Run run;
    QVERIFY2(run.f.started, qPrintable(run.f.sim.ErrorString()));
    TForm1& f = *run.f.form;
    QCOMPARE(f.ComboBox1->currentIndex(), 0);
    QCOMPARE(run.f.device.PortNo(), f.ComboBox1->itemText(0));
    QCOMPARE(f.ComboBox2->currentText(), QStringLiteral("9600"));
    QCOMPARE(f.ComboBox3->currentText(), QStringLiteral("8"));
    QCOMPARE(f.ComboBox4->currentText(), QStringLiteral("None"));
    QCOMPARE(f.ComboBox5->currentText(), QStringLiteral("1"));
    QCOMPARE(f.LangIndex, 0);
    QVERIFY(f.N2->isChecked());
    QVERIFY(f.ReopenItem->isChecked());
    QVERIFY(!run.f.device.Active());
    QCOMPARE(run.f.box.Texts, QStringList());
}

// The port, its line settings, the language and reopening chosen in one run are there in the
// next; the port opens at them.
void E2eRememberTest::rememberedAcrossTwoStarts() {
    QString simPort;
    {
        Run first;
        QVERIFY2(first.f.started, qPrintable(first.f.sim.ErrorString()));
        TForm1& f = *first.f.form;
        QVERIFY(first.f.PickSimPort());
        simPort = first.f.name;
        StepTo(f.ComboBox2, QStringLiteral("19200"));
        StepTo(f.ComboBox4, QStringLiteral("Even"));
        StepTo(f.ComboBox5, QStringLiteral("2"));
        QCOMPARE(f.ComboBox2->currentText(), QStringLiteral("19200"));
        ClickMenuItem(f, f.N1, f.English1);
        ClickMenuItem(f, f.ToolsMenu, f.ReopenItem);
        QVERIFY(!f.ReopenItem->isChecked());
        QCOMPARE(QSettings().value("port/bitRate").toString(), QStringLiteral("19200"));
    }
    QVERIFY(QFileInfo::exists(settingsDir_.filePath("radiosetup/radiosetup.conf")));
    Run second(2052);
    TForm1& f = *second.f.form;
    QCOMPARE(f.ComboBox1->currentText(), simPort);
    QVERIFY(f.ComboBox1->currentIndex() > 0);
    QCOMPARE(second.f.device.PortNo(), simPort);
    QCOMPARE(f.ComboBox2->currentText(), QStringLiteral("19200"));
    QCOMPARE(f.ComboBox3->currentText(), QStringLiteral("8"));
    QCOMPARE(f.ComboBox4->currentText(), QStringLiteral("Even"));
    QCOMPARE(f.ComboBox5->currentText(), QStringLiteral("2"));
    QCOMPARE(f.LangIndex, 2);
    QVERIFY(f.English1->isChecked() && !f.N2->isChecked());
    QCOMPARE(f.N1->title(), QStringLiteral("Language"));
    QVERIFY(!f.ReopenItem->isChecked());
    QVERIFY(!second.f.device.Active());  // start-up opens nothing
    QTest::mouseClick(f.Button(1), Qt::LeftButton);
    QTRY_VERIFY(second.f.device.Active());
    QCOMPARE(f.StatusPanels[0]->toolTip(), simPort + QStringLiteral(" 19200 8E2 open"));
    QCOMPARE(second.f.box.Texts, QStringList());
}

void E2eRememberTest::portGoneLeavesTheFirstPort() {
    QSettings settings;
    settings.setValue("port/name", "ttyUSBgone7");
    settings.setValue("port/bitRate", "38400");
    settings.sync();
    Run run;
    TForm1& f = *run.f.form;
    QCOMPARE(f.ComboBox1->currentIndex(), 0);
    QCOMPARE(run.f.device.PortNo(), f.ComboBox1->itemText(0));
    QCOMPARE(f.ComboBox2->currentText(), QStringLiteral("38400"));
    QCOMPARE(run.f.box.Texts, QStringList());
}

// A port chosen, no language: the next start takes the locale's.
void E2eRememberTest::localeDecidesWhenNoLanguageWasChosen() {
    {
        Run first(2052);
        QVERIFY(first.f.PickSimPort());
    }
    Run second(1028);
    QCOMPARE(second.f.form->LangIndex, 1);
    QVERIFY(second.f.form->N3->isChecked());
    QCOMPARE(second.f.form->ComboBox1->currentText(), second.f.name);
}

void E2eRememberTest::reopensWhenTheRadioComesBack_data() {
    QTest::addColumn<bool>("reopen");
    QTest::addColumn<bool>("realBox");
    QTest::newRow("on") << true << false;
    QTest::newRow("on, back while the message is open") << true << true;
    QTest::newRow("off") << false << false;
}

// The radio's terminal hangs up like an unplugged adapter: the one "vanished" message, and when
// a radio is published again under the same name the port opens again by itself, panel 0 says
// so, and a read works. With the Tools item off the port stays closed.
void E2eRememberTest::reopensWhenTheRadioComesBack() {
    QFETCH(bool, reopen);
    QFETCH(bool, realBox);
    Run run(2052, realBox);
    E2eFixture& e = run.f;
    E2E_START(e);
    TForm1& f = *e.form;
    if (!reopen) ClickMenuItem(f, f.ToolsMenu, f.ReopenItem);
    QCOMPARE(f.ReopenItem->isChecked(), reopen);

    std::unique_ptr<BoxReader> reader;
    bool restored = false;
    QTimer backWhileBoxOpen;
    if (realBox) {
        reader = std::make_unique<BoxReader>();
        connect(&backWhileBoxOpen, &QTimer::timeout, [&] {
            if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return;
            backWhileBoxOpen.stop();
            restored = e.sim.Restore();
        });
        backWhileBoxOpen.start(10);
    }
    e.sim.HangUp();
    if (realBox) {  // the box's own loop runs until a person dismisses it
        QTRY_VERIFY_WITH_TIMEOUT(restored, 5000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!e.device.Active(), 5000);
        QTRY_COMPARE(e.box.Texts.size(), 1);
        QVERIFY(e.sim.Restore());
    }
    QLabel* panel = f.StatusPanels[0];
    if (!reopen) {
        QTest::qWait(3 * PortReopener::kPollMs);
        QVERIFY(!e.device.Active());
        QCOMPARE(panel->toolTip(), e.name + QStringLiteral(" 已关闭"));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(e.device.Active(), 5000);
    QCOMPARE(panel->text(), QStringLiteral("已重新打开"));
    QCOMPARE(panel->toolTip(), QStringLiteral("设备已重新接入，") + e.name +
                                   QStringLiteral(" 已按 9600 8N1 重新打开"));
    QCOMPARE(f.Button(1)->text(), QStringLiteral("关闭"));
    e.sim.State().channel = 7;
    QTest::mouseClick(f.Button(7), Qt::LeftButton);
    QTRY_COMPARE(f.Edit1->text(), QStringLiteral("7"));
    const QStringList messages = realBox ? reader->Seen : e.box.Texts;
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(QStringLiteral("错误类型: ")), qPrintable(messages[0]));
    if (realBox) QTRY_COMPARE(reader->Dismissed, 1);
}

QTEST_MAIN(E2eRememberTest)
#include "e2e_remember.moc"
