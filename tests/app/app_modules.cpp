// The tool windows in their own modules, as the program meets them: this suite is linked as
// the program is (the window without its tool windows, its code lent to the modules) and runs
// from the folder that holds the modules, so a window's module and the libraries only it uses
// are loaded when the window first opens, and not before.

#include <QFile>
#include <QTest>

#include "app/toolmodule.h"
#include "tests/windowfixture.h"

namespace {
constexpr uint16_t kEnglish = 1033;

// Whether a file whose path holds name is mapped into this process.
bool Mapped(const QByteArray& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains(name)) return true;
    return false;
}
}  // namespace

class AppModulesTest : public QObject {
    Q_OBJECT
  private slots:
    void windowLoadsItsModuleWhenOpened_data();
    void windowLoadsItsModuleWhenOpened();
    void unknownModuleIsRefusedInWords();
};

void AppModulesTest::windowLoadsItsModuleWhenOpened_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("module");
    QTest::addColumn<QByteArray>("library");  // a library only that window uses
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QString>("title");
    QTest::newRow("signal") << "Si&gnal strength..."
                            << "signal" << QByteArray("/radiosetup-signal.so")
                            << QByteArray("/libQt6Charts.so") << QByteArray("SignalWindow")
                            << "Signal strength";
    QTest::newRow("station") << "Production &station..."
                             << "station" << QByteArray("/radiosetup-station.so")
                             << QByteArray("/libQt6Sql.so") << QByteArray("StationWindow")
                             << "Production station";
}

void AppModulesTest::windowLoadsItsModuleWhenOpened() {
    QFETCH(QString, item);
    QFETCH(QString, name);
    QFETCH(QByteArray, module);
    QFETCH(QByteArray, library);
    QFETCH(QByteArray, className);
    QFETCH(QString, title);
    WindowFixture w{kEnglish};
    w.Show();
    TForm1& f = *w.form;
    QVERIFY(!Mapped(module));
    QVERIFY(!Mapped(library));
    QAction* action = nullptr;
    for (QAction* a : f.ToolsMenu->actions())
        if (a->text() == item) action = a;
    QVERIFY2(action, qPrintable(item));
    ClickMenuItem(f, f.ToolsMenu, action);
    QTRY_VERIFY(f.Tool(name) && f.Tool(name)->isVisible());
    QCOMPARE(f.Tool(name)->metaObject()->className(), className);
    QCOMPARE(f.Tool(name)->windowTitle(), title);
    QVERIFY(Mapped(module));
    QVERIFY(Mapped(library));
    QCOMPARE(w.box.Texts, QStringList());
}

void AppModulesTest::unknownModuleIsRefusedInWords() {
    QString error;
    QVERIFY(!ToolModule::Find(QStringLiteral("nothing"), &error));
    QVERIFY2(error.contains(QStringLiteral("radiosetup-nothing")), qPrintable(error));
}

QTEST_MAIN(AppModulesTest)
#include "app_modules.moc"
