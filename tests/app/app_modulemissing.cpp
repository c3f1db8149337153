// A tool window whose module is not where the program looks (this suite runs from the tests'
// folder and links no tool window in): asking for it says so in the window's language, and
// the window works on.

#include <QTest>

#include "app/trafficmonitor.h"
#include "tests/windowfixture.h"

class AppModuleMissingTest : public QObject {
    Q_OBJECT
  private slots:
    void missingModuleIsSaid_data();
    void missingModuleIsSaid();
};

void AppModuleMissingTest::missingModuleIsSaid_data() {
    QTest::addColumn<uint>("langId");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");
    QTest::newRow("signal, English")
        << 1033u << "Si&gnal strength..."
        << "signal"
        << "The Signal strength window cannot open: a file of the program is missing or damaged.\n";
    QTest::newRow("station, Simplified Chinese") << 2052u << "生产工位(&S)..."
                                                 << "station"
                                                 << "无法打开“生产工位”窗口，程序的文件不全：\n";
    QTest::newRow("station, Traditional Chinese") << 1028u << "生產工位(&S)..."
                                                  << "station"
                                                  << "無法開啟「生產工位」視窗，程式的檔案不全：\n";
}

void AppModuleMissingTest::missingModuleIsSaid() {
    QFETCH(uint, langId);
    QFETCH(QString, item);
    QFETCH(QString, name);
    QFETCH(QString, said);
    WindowFixture w{uint16_t(langId)};
    w.Show();
    TForm1& f = *w.form;
    QAction* action = nullptr;
    for (QAction* a : f.ToolsMenu->actions())
        if (a->text() == item) action = a;
    QVERIFY2(action, qPrintable(item));
    ClickMenuItem(f, f.ToolsMenu, action);
    QTRY_COMPARE(w.box.Texts.size(), 1);
    QVERIFY2(w.box.Texts[0].startsWith(said), qPrintable(w.box.Texts[0]));
    QVERIFY2(w.box.Texts[0].contains("radiosetup-" + name), qPrintable(w.box.Texts[0]));
    QVERIFY(!f.Tool(name));
    // The window works on: the traffic monitor, in the program itself, still opens.
    ClickMenuItem(f, f.ToolsMenu, f.TrafficMonitorItem);
    QTRY_VERIFY(f.Monitor() && f.Monitor()->isVisible());
}

QTEST_MAIN(AppModuleMissingTest)
#include "app_modulemissing.moc"
