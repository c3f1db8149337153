// The signal window against the simulated radio on a pseudo-terminal: opened by clicks on the
// Tools menu it starts the receive test and draws the radio's stream (72 75 71 78 74 69 76 73,
// a level every 100 ms); closing it, or the main window, sends the stop.
#include <QLineSeries>
#include <QTest>

#include "app/signalwindow.h"
#include "tests/e2efixture.h"

namespace {
const QByteArray kTestRx = QByteArray::fromHex("55AA0366000069");
const QByteArray kTestStop = QByteArray::fromHex("55AA036800006B");
const QList<double> kCycle = {72, 75, 71, 78, 74, 69, 76, 73};

QList<QByteArray> Heard(const RadioSim& sim) {
    QList<QByteArray> frames;
    for (const SimRecord& r : sim.Received()) frames << r.bytes;
    return frames;
}
}  // namespace

class E2eSignalTest : public QObject {
    Q_OBJECT
  private slots:
    void drawsTheStreamAndStops_data();
    void drawsTheStreamAndStops();
};

void E2eSignalTest::drawsTheStreamAndStops_data() {
    QTest::addColumn<bool>("closeMainWindow");
    QTest::newRow("Escape closes the signal window") << false;
    QTest::newRow("the main window goes") << true;
}

// The levels drawn are the radio's, in its order; however the window goes, the radio hears the
// stop last and stops testing.
void E2eSignalTest::drawsTheStreamAndStops() {
    QFETCH(bool, closeMainWindow);
    E2eFixture f(1033);
    E2E_START(f);
    ClickMenuItem(*f.form, f.form->ToolsMenu, f.form->SignalItem);
    auto* s = qobject_cast<SignalWindow*>(f.form->Tool("signal"));
    QVERIFY(s && s->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(s->Series()->count() >= 6, 5000);
    QCOMPARE(Heard(f.sim).last(), kTestRx);
    QCOMPARE(f.sim.State().test, RadioTest::Receive);
    const QList<QPointF> points = s->Series()->points();
    for (qsizetype i = 0; i < points.size(); ++i) {
        QCOMPARE(points[i].y(), kCycle[i % kCycle.size()]);
        if (i > 0) QVERIFY(points[i].x() > points[i - 1].x());
    }
    QVERIFY2(s->Stats->text().contains("minimum 69"), qPrintable(s->Stats->text()));
    if (closeMainWindow)
        f.form.reset();
    else
        QTest::keyClick(s, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!Heard(f.sim).isEmpty() && Heard(f.sim).last() == kTestStop, 3000);
    QCOMPARE(f.sim.State().test, RadioTest::None);
}

QTEST_MAIN(E2eSignalTest)
#include "e2e_signal.moc"
