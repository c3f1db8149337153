// A finished radio's row and the failed row a retry names: the radio set up again by Retry, or
// a radio whose unit label is the failed row's; any other radio is a new unit.
#include <QTest>

#include "records/finished.h"

class RecordsFinishedTest : public QObject {
    Q_OBJECT
  private slots:
    void retryNamesTheFailedRow_data();
    void retryNamesTheFailedRow();
};

void RecordsFinishedTest::retryNamesTheFailedRow_data() {
    QTest::addColumn<QString>("result");  // of the slot's last row
    QTest::addColumn<QString>("unit");    // its unit
    QTest::addColumn<bool>("retried");    // the next radio set up again by Retry
    QTest::addColumn<QString>("nextUnit");
    QTest::addColumn<bool>("named");  // the next row names the last one
    QTest::newRow("Retry of a failed radio") << "fail" << "" << true << "" << true;
    QTest::newRow("Retry keeps the unit") << "fail" << "SN-1" << true << "SN-1" << true;
    QTest::newRow("a check that failed, retried") << "check-fail" << "" << true << "" << true;
    QTest::newRow("put back, its label scanned") << "fail" << "SN-1" << false << "SN-1" << true;
    QTest::newRow("put back, no label") << "fail" << "" << false << "" << false;
    QTest::newRow("another unit's label") << "fail" << "SN-1" << false << "SN-2" << false;
    QTest::newRow("after a pass, the same label") << "pass" << "SN-1" << false << "SN-1" << false;
}

void RecordsFinishedTest::retryNamesTheFailedRow() {
    QFETCH(QString, result);
    QFETCH(QString, unit);
    QFETCH(bool, retried);
    QFETCH(QString, nextUnit);
    QFETCH(bool, named);
    const RecordingStation station = StationOf(QStringLiteral("op"), QStringLiteral("bench"));
    SlotFailure failed;
    QCOMPARE(failed.RetryOf(false, unit), QString());  // nothing failed on the slot yet
    const RecordRow last =
        FinishedRow({{"result", result}, {"port", "ttyUSB0"}}, unit, station, 1200);
    QCOMPARE(last.retryOf, QString());
    QVERIFY(!last.id.isEmpty());
    failed.Finished(last);
    const RecordRow next = FinishedRow({{"result", "pass"}, {"port", "ttyUSB0"}}, nextUnit,
                                       station, 900, failed.RetryOf(retried, nextUnit));
    QCOMPARE(next.retryOf, named ? last.id : QString());
    QVERIFY(next.id != last.id);
    failed.Finished(next);  // it passed: nothing left to retry
    QCOMPARE(failed.RetryOf(true, nextUnit), QString());
}

QTEST_GUILESS_MAIN(RecordsFinishedTest)
#include "records_finished.moc"
