// The link state and the traffic monitor with the real serial device against the simulated
// radio on a pseudo-terminal: open, a detection step reopening the port, the adapter pulled
// out, and an echoing line seen in the monitor.

#include <QMenuBar>
#include <QTest>

#include "app/trafficmonitor.h"
#include "tests/e2efixture.h"

class E2eFeedbackTest : public QObject {
    Q_OBJECT
  private slots:
    void panelThroughOpenScanVanish();
    void monitorShowsEcho();
};

void E2eFeedbackTest::panelThroughOpenScanVanish() {
    E2eFixture f;
    E2E_START(f);
    QLabel* panel = f.form->StatusPanels[0];
    QCOMPARE(panel->toolTip(), f.name + QStringLiteral(" 9600 8N1 已打开"));
    QVERIFY2(panel->text().endsWith(QStringLiteral(" 9600 8N1")), qPrintable(panel->text()));

    // The radio listens at 9600 Odd: the scan's first step reopens the port there and finds it.
    f.sim.SetSerial(9600, SimParity::Odd);
    QTest::mouseClick(f.form->Button(2), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(panel->toolTip(), f.name + QStringLiteral(" 9600 8O1 已打开"), 5000);
    QVERIFY(f.device.Active());
    QTRY_VERIFY(f.form->Memo1->Lines().contains(QStringLiteral("检测到电台")));
    QVERIFY2(panel->text().endsWith(QStringLiteral(" 9600 8O1")), qPrintable(panel->text()));

    f.sim.HangUp();  // the adapter is pulled out
    QTRY_VERIFY_WITH_TIMEOUT(!f.device.Active(), 5000);
    QCOMPARE(panel->toolTip(), f.name + QStringLiteral(" 已关闭"));
    QVERIFY2(panel->text().endsWith(QStringLiteral(" 已关闭")), qPrintable(panel->text()));
    QTRY_VERIFY(!f.box.Texts.isEmpty());
    QVERIFY(f.box.Texts.last().startsWith(QStringLiteral("错误类型: ")));
}

// On a line that echoes, the monitor shows the command coming back before the radio's answer.
void E2eFeedbackTest::monitorShowsEcho() {
    E2eFixture f;
    E2E_START(f);
    QMenuBar* bar = f.form->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(f.form->ToolsMenu->menuAction()).center());
    QTRY_VERIFY(f.form->ToolsMenu->isVisible());
    QTest::mouseClick(f.form->ToolsMenu, Qt::LeftButton, {},
                      f.form->ToolsMenu->actionGeometry(f.form->TrafficMonitorItem).center());
    TrafficMonitor* m = f.form->Monitor();
    QVERIFY(m && m->isVisible());

    f.sim.SetEcho(true);
    f.form->Edit1->setText("5");
    QTest::mouseClick(f.form->Button(8), Qt::LeftButton);
    QTRY_VERIFY(m->Log()->rowCount() >= 2);
    QCOMPARE(m->Log()->Row(0).direction, QStringLiteral("发送"));
    QCOMPARE(m->Log()->Row(0).meaning, QStringLiteral("CMD_SET_CHANNEL channel 5"));
    QCOMPARE(m->Log()->Row(1).direction, QStringLiteral("接收"));
    QVERIFY2(m->Log()->Row(1).meaning.startsWith(
                 QStringLiteral("CMD_SET_CHANNEL channel 5 (收到的是命令码：回波？)")),
             qPrintable(m->Log()->Row(1).meaning));
    QCOMPARE(TrafficLog::HexText(m->Log()->Row(1).bytes).left(29),
             QStringLiteral("55 AA 06 07 05 00 00 00 00 12"));
    QTRY_VERIFY(m->Log()->Row(m->Log()->rowCount() - 1).meaning.contains(QStringLiteral("RPL_OK")));
}

QTEST_MAIN(E2eFeedbackTest)
#include "e2e_feedback.moc"
