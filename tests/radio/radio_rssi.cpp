// The receive test's signal levels as the radio library reads them from a package: every byte
// outside a valid frame; and their summary.
#include <QTest>

#include "radio/rssi.h"

// Checks how SignalLevels picks level bytes out of a package and how Summarize condenses such
// levels. A byte counts as a level unless it belongs to a complete frame: 55 AA, a length, that
// many bytes, and a sum over the length and those bytes. Rows give levels as plain integers, and
// the tests convert to or from bytes around each call.
class RadioRssiTest : public QObject {
    Q_OBJECT
  private slots:
    void levelsOfAPackage_data();
    void levelsOfAPackage();
    void summary_data();
    void summary();
};

void RadioRssiTest::levelsOfAPackage_data() {
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QList<int>>("levels");
    QTest::newRow("one level") << QByteArray::fromHex("48") << QList<int>{72};
    // The sum holds, 02 + 20 + 00 = 22, so these six bytes are skipped and only 48 (72) and 4B
    // (75) remain.
    QTest::newRow("the OK between two levels")
        << QByteArray::fromHex("4855AA022000224B") << QList<int>{72, 75};
    QTest::newRow("only the OK") << QByteArray::fromHex("55AA02200022") << QList<int>{};
    QTest::newRow("an echoed test command")
        << QByteArray::fromHex("55AA036600006947") << QList<int>{71};
    // With 23 in place of 22 there is no valid frame, so all six bytes count as levels.
    QTest::newRow("a header whose sum is wrong")
        << QByteArray::fromHex("55AA02200023") << QList<int>{0x55, 0xAA, 0x02, 0x20, 0x00, 0x23};
    // The length promises two bytes and a sum, but only one byte follows.
    QTest::newRow("a frame cut off by the package's end")
        << QByteArray::fromHex("4B55AA0220") << QList<int>{0x4B, 0x55, 0xAA, 0x02, 0x20};
    // Length 0 and sum 0 would agree, yet a frame without a code is not accepted.
    QTest::newRow("a header with no code")
        << QByteArray::fromHex("55AA0000") << QList<int>{0x55, 0xAA, 0x00, 0x00};
    QTest::newRow("extremes") << QByteArray::fromHex("00FF") << QList<int>{0, 255};
}

void RadioRssiTest::levelsOfAPackage() {
    QFETCH(QByteArray, package);
    QFETCH(QList<int>, levels);
    const QList<uint8_t> read =
        SignalLevels(reinterpret_cast<const uint8_t*>(package.constData()), int(package.size()));
    QList<int> got(read.begin(), read.end());
    QCOMPARE(got, levels);
}

void RadioRssiTest::summary_data() {
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<double>("median");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<double>("mean");
    // An empty list gives zeros throughout, with no division by the count.
    QTest::newRow("none") << QList<int>{} << 0 << 0 << 0.0 << 0 << 0.0;
    QTest::newRow("one") << QList<int>{85} << 1 << 85 << 85.0 << 85 << 85.0;
    QTest::newRow("odd count, unsorted") << QList<int>{78, 69, 72} << 3 << 69 << 72.0 << 78 << 73.0;
    // Sorted, these are 71, 72, 75, 78: the median is (72 + 75) / 2 = 73.5 and the mean 296 / 4 =
    // 74.
    QTest::newRow("even count") << QList<int>{72, 75, 71, 78} << 4 << 71 << 73.5 << 78 << 74.0;
    QTest::newRow("extremes") << QList<int>{255, 0} << 2 << 0 << 127.5 << 255 << 127.5;
}

void RadioRssiTest::summary() {
    QFETCH(QList<int>, levels);
    QList<uint8_t> bytes;
    for (int l : levels) bytes << uint8_t(l);
    const SignalSummary s = Summarize(bytes);
    // QTEST fetches the expected value from the named column itself, so no QFETCH is needed for
    // it.
    QTEST(s.count, "count");
    QTEST(s.minimum, "minimum");
    QTEST(s.median, "median");
    QTEST(s.maximum, "maximum");
    QTEST(s.mean, "mean");
}

QTEST_MAIN(RadioRssiTest)
#include "radio_rssi.moc"
