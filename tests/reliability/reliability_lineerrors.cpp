// Line errors while traffic goes on: after a 0x80 event every package is discarded (neither
// dispatched nor logged) until one second passes without any event of the device, whatever
// its kind, and then replies are dispatched and logged again.

#include <QElapsedTimer>
#include <QTest>

#include "link/codes.h"
#include "tests/reliability_probes.h"
#include "tests/windowfixture.h"

class ReliabilityLineErrorsTest : public QObject {
    Q_OBJECT
  private slots:
    void discardingEndsOneQuietSecondAfterTraffic_data();
    void discardingEndsOneQuietSecondAfterTraffic();
};

void ReliabilityLineErrorsTest::discardingEndsOneQuietSecondAfterTraffic_data() {
    QTest::addColumn<int>("notifyType");  // of the events that keep coming after the line error
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("count");
    QTest::newRow("line errors again") << EV_LINE_ERROR << 300 << 3;
    QTest::newRow("replies") << EV_PACKAGE << 300 << 3;
    QTest::newRow("signal-strength bytes") << EV_PACKAGE << 100 << 15;
    QTest::newRow("replies with line errors") << (EV_PACKAGE | EV_LINE_ERROR) << 300 << 3;
    QTest::newRow("transmit queue drained") << 0x04 << 300 << 3;
    QTest::newRow("modem lines") << 0x10 << 300 << 3;
    QTest::newRow("receive queue 80 % full") << 0x400 << 900 << 2;
}

void ReliabilityLineErrorsTest::discardingEndsOneQuietSecondAfterTraffic() {
    QFETCH(int, notifyType);
    QFETCH(int, intervalMs);
    QFETCH(int, count);
    const QByteArray discarded = Hex("55 AA 03 24 09 00 30");
    const QByteArray accepted = Hex("55 AA 03 24 06 00 2D");
    WindowFixture w;
    w.Show();
    w.OpenPort();
    w.Click(17);  // the receive test: every byte dispatched is also logged
    TForm1& f = *w.form;
    QTRY_VERIFY(!f.Timer2->isActive());  // the start-up tick has passed

    QElapsedTimer sinceLastEvent;
    qint64 endedAfterMs = -1;
    connect(f.Timer2, &QTimer::timeout, this, [&] {
        if (endedAfterMs < 0 && !f.Dispatcher().Discarding())
            endedAfterMs = sinceLastEvent.elapsed();
    });

    w.device.EmitPackage(EV_LINE_ERROR);
    sinceLastEvent.start();
    for (int i = 0; i < count; ++i) {
        probe::Spin(intervalMs);
        QVERIFY2(f.Dispatcher().Discarding(), qPrintable(QString("event %1").arg(i)));
        if (notifyType & EV_PACKAGE) w.device.PushPackage(discarded);
        w.device.EmitPackage(notifyType);
        sinceLastEvent.start();
    }
    QCOMPARE(f.Edit1->text(), QString());
    QCOMPARE(f.Memo1->toPlainText(), QString());
    QCOMPARE(w.device.PendingPackages(), 0);  // read and dropped, not left waiting

    QTRY_VERIFY_WITH_TIMEOUT(endedAfterMs >= 0, 2000);
    qInfo("discarding ended %lld ms after the last event", endedAfterMs);
    QVERIFY2(endedAfterMs >= 995 && endedAfterMs <= 1100,
             qPrintable(QString::number(endedAfterMs)));
    QVERIFY(!f.Timer2->isActive());

    w.device.Deliver(accepted);
    QCOMPARE(f.Edit1->text(), QStringLiteral("6"));
    QCOMPARE(f.Memo1->Lines().size(), accepted.size());
    QCOMPARE(f.Memo1->Lines().last(), QStringLiteral("RSSI:%1").arg(uint8_t(accepted.back())));
}

QTEST_MAIN(ReliabilityLineErrorsTest)
#include "reliability_lineerrors.moc"
