// The frequency codec: display text, hexadecimal pairs, packing of a checked value.

#include <QtTest>
#include <cmath>
#include <limits>

#include "freq/freqcodec.h"
#include "platform/convert.h"
#include "platform/errors.h"

namespace {
// The count must not be negative, since QByteArray would then look for a terminating zero instead.
// A count of 0 gives an empty array that compares equal to QByteArray(), which the rows without
// output rely on.
QByteArray Bytes(const uint8_t* data, int count) {
    return QByteArray(reinterpret_cast<const char*>(data), count);
}
}  // namespace

// Qt Test runs the private slots in declaration order. A slot named with _data fills a table, and
// the slot of the same name without the suffix then runs once per row, so the two must keep
// matching names and column types. The tests share no state.
class FreqCodecTest : public QObject {
    Q_OBJECT
  private slots:
    void frequencyText_data();
    void frequencyText();
    void inRange_data();
    void inRange();
    void hexPairs_data();
    void hexPairs();
    void hexPairsBadPair_data();
    void hexPairsBadPair();
    void hexPairsNeverWritesPastDestination();
    void packing_data();
    void packing();
    void displayTextsPackToTheirOwnBytes();
    void unpack_data();
    void unpack();
};

// Four bytes give eight digits with the point after the third, so it falls inside the second byte:
// 43 39 25 00 becomes 433 and 92500.
void FreqCodecTest::frequencyText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("433.925") << QByteArray::fromHex("43392500") << "433.92500";
    // Nibbles are shown as hexadecimal digits, so bytes that are not decimal still have a text.
    // Unpacking the same bytes yields no value, as the unpack table expects.
    QTest::newRow("nibble above 9") << QByteArray::fromHex("4A392500") << "4A3.92500";
    QTest::newRow("lower limit") << QByteArray::fromHex("10000000") << "100.00000";
    QTest::newRow("all zero") << QByteArray::fromHex("00000000") << "000.00000";
    QTest::newRow("upper case letters") << QByteArray::fromHex("abcdef01") << "ABC.DEF01";
}

void FreqCodecTest::frequencyText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(FrequencyText(reinterpret_cast<const uint8_t*>(bytes.constData())), text);
}

// Both limits belong to the range. The rows beside them lie 0.00001 away, which is one unit of the
// last packed digit.
void FreqCodecTest::inRange_data() {
    QTest::addColumn<double>("mhz");
    QTest::addColumn<bool>("inRange");
    QTest::newRow("just below the minimum") << 99.99999 << false;
    QTest::newRow("minimum") << 100.0 << true;
    QTest::newRow("inside") << 433.925 << true;
    // In range, yet 1000 does not pack: the packing table expects no value for it, because eight
    // digits leave only three before the point.
    QTest::newRow("maximum") << 1000.0 << true;
    QTest::newRow("just above the maximum") << 1000.00001 << false;
    QTest::newRow("negative") << -433.925 << false;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false;
    // Comparisons of NaN with < and > are false, so a check that only rejects values below the
    // minimum or above the maximum would let it through.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false;
}

void FreqCodecTest::inRange() {
    QFETCH(double, mhz);
    QFETCH(bool, inRange);
    QCOMPARE(FrequencyInRange(mhz), inRange);
}

void FreqCodecTest::hexPairs_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("eight digits") << "43392500" << QByteArray::fromHex("43392500");
    QTest::newRow("one character") << "7" << QByteArray::fromHex("07");
    QTest::newRow("one letter") << "A" << QByteArray::fromHex("0A");
    // Pairs are taken from the left and a single last character makes a byte of its own: 12, 34,
    // then 05.
    QTest::newRow("odd length") << "12345" << QByteArray::fromHex("123405");
    QTest::newRow("spaces removed") << "43 39 25 00" << QByteArray::fromHex("43392500");
    // Spaces go before the pairs are formed: the text becomes 433, which splits into 43 and 03.
    QTest::newRow("space splits no pair") << " 4 3 3" << QByteArray::fromHex("4303");
    QTest::newRow("lower case") << "ab0f" << QByteArray::fromHex("AB0F");
    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("only spaces") << "   " << QByteArray();
}

void FreqCodecTest::hexPairs() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    uint8_t dest[8];
    // The filler shows which bytes were written. No expected byte in the table is 0xEE, so an
    // unwritten byte cannot pass for a stored one.
    std::fill(std::begin(dest), std::end(dest), 0xEE);
    QCOMPARE(HexPairsToBytes(dest, 8, text), bytes.size());
    QCOMPARE(Bytes(dest, int(bytes.size())), bytes);
    // The byte after the last expected one must still be filler. This needs rows of fewer than 8
    // bytes; the longest has 4.
    QCOMPARE(int(dest[bytes.size()]), 0xEE);
}

// The message quotes the first pair that fails, with 0x before it and its case kept. The
// storedBefore column holds the bytes of the good pairs ahead of it.
void FreqCodecTest::hexPairsBadPair_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("storedBefore");
    // Without the blank the pairs are 43, .9, 25 and 0, so the second one fails after one byte is
    // stored.
    QTest::newRow("point in the second pair")
        << " 43.9250"
        << "'0x.9' is not a valid integer value" << QByteArray::fromHex("43");
    QTest::newRow("letter beyond F")
        << "434G00"
        << "'0x4G' is not a valid integer value" << QByteArray::fromHex("43");
    // A sign is not accepted as part of a pair, and nothing is stored.
    QTest::newRow("first pair bad") << "-1"
                                    << "'0x-1' is not a valid integer value" << QByteArray();
    QTest::newRow("single last character bad")
        << "4339Z"
        << "'0xZ' is not a valid integer value" << QByteArray::fromHex("4339");
    QTest::newRow("first of two bad pairs")
        << "12x.y."
        << "'0xx.' is not a valid integer value" << QByteArray::fromHex("12");
}

void FreqCodecTest::hexPairsBadPair() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QByteArray, storedBefore);
    uint8_t dest[8];
    std::fill(std::begin(dest), std::end(dest), 0xEE);
    try {
        HexPairsToBytes(dest, 8, text);
        // QFAIL leaves the function, so the checks after the handler are reached only when the
        // conversion error was caught.
        QFAIL("no conversion error");
    } catch (const EConvertError& e) {
        QCOMPARE(e.Message(), message);
    }
    // An error does not undo earlier pairs: their bytes stay in the destination, and the place of
    // the bad pair keeps its filler.
    QCOMPARE(Bytes(dest, int(storedBefore.size())), storedBefore);
    QCOMPARE(int(dest[storedBefore.size()]), 0xEE);
}

void FreqCodecTest::hexPairsNeverWritesPastDestination() {
    // The array is two bytes larger than the size passed on, so a write past the limit would land
    // in bytes 4 and 5 and show in the comparison.
    uint8_t dest[6];
    std::fill(std::begin(dest), std::end(dest), 0xEE);
    // The text holds six pairs but the result is 4: it counts stored bytes, not pairs in the text.
    QCOMPARE(HexPairsToBytes(dest, 4, QStringLiteral("433925001234")), 4);
    QCOMPARE(Bytes(dest, 6), QByteArray::fromHex("43392500EEEE"));
}

void FreqCodecTest::packing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");  // empty: does not pack
    QTest::newRow("display form") << "433.92500" << QByteArray::fromHex("43392500");
    QTest::newRow("three fraction digits") << "433.925" << QByteArray::fromHex("43392500");
    QTest::newRow("four fraction digits") << "433.9250" << QByteArray::fromHex("43392500");
    QTest::newRow("one fraction digit") << "433.9" << QByteArray::fromHex("43390000");
    // Missing fraction digits count as zeros: 433 is 433.00000, whose digits 43300000 pack two to
    // a byte.
    QTest::newRow("no point") << "433" << QByteArray::fromHex("43300000");
    QTest::newRow("minimum") << "100" << QByteArray::fromHex("10000000");
    QTest::newRow("leading zero") << "0433.925" << QByteArray::fromHex("43392500");
    QTest::newRow("leading blank") << " 433.925" << QByteArray::fromHex("43392500");
    QTest::newRow("exponent") << "5e2" << QByteArray::fromHex("50000000");
    // The fifth fraction digit is rounded: 433.12345678 becomes 433.12346, so the last byte is 46
    // and not 45.
    QTest::newRow("12 characters, rounded") << "433.12345678" << QByteArray::fromHex("43312346");
    QTest::newRow("12 characters, exact") << "433.92500000" << QByteArray::fromHex("43392500");
    QTest::newRow("largest") << "999.99999" << QByteArray::fromHex("99999999");
    // In units of 0.00001 this is 99999999.6, which rounds to 100000000. That has nine digits and
    // no longer fits four bytes, so the limit has to hold after rounding.
    QTest::newRow("rounds up to 1000") << "999.999996" << QByteArray();
    QTest::newRow("1000") << "1000.0" << QByteArray();
    QTest::newRow("negative") << "-433.925" << QByteArray();
}

void FreqCodecTest::packing() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const std::optional<PackedFrequency> packed = PackFrequency(StrToFloat(text, QChar('.')));
    QCOMPARE(packed.has_value(), !bytes.isEmpty());
    // Rows that expect no value end with an empty optional, which must not be dereferenced.
    if (packed) QCOMPARE(Bytes(packed->data(), 4), bytes);
}

// A table read from the radio must write back unchanged: every display text of a packed
// value packs to that value again (this fails with truncation instead of rounding).
void FreqCodecTest::displayTextsPackToTheirOwnBytes() {
    // The units are 0.00001 MHz. The step shares no factor with 10, so the last digits run through
    // all their values while about 90,000 of the 90 million values are tried.
    for (int units = 10000000; units <= 99999999; units += 997) {
        const QString digits = QStringLiteral("%1").arg(units, 8, 10, QChar('0'));
        // For example, 43392500 gives 433 and 92500, joined to 433.92500.
        const QString text = digits.left(3) + QChar('.') + digits.mid(3);
        const std::optional<PackedFrequency> packed = PackFrequency(StrToFloat(text, QChar('.')));
        QVERIFY2(packed, qPrintable(text));
        QCOMPARE(FrequencyText(packed->data()), text);
        // The loop never reaches -1, so a missing value fails the comparison too.
        QCOMPARE(UnpackFrequencyUnits(packed->data()).value_or(-1), units);
    }
}

// Zero is a valid result although it lies below the range for frequencies. A missing value
// therefore needs its own marker, -1, which no decimal bytes can give.
void FreqCodecTest::unpack_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("units");  // -1: not decimal
    QTest::newRow("433.925") << QByteArray::fromHex("43392500") << 43392500;
    QTest::newRow("zero") << QByteArray::fromHex("00000000") << 0;
    QTest::newRow("high nibble above 9") << QByteArray::fromHex("4A392500") << -1;
    QTest::newRow("low nibble above 9") << QByteArray::fromHex("4339250F") << -1;
}

void FreqCodecTest::unpack() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, units);
    QCOMPARE(UnpackFrequencyUnits(reinterpret_cast<const uint8_t*>(bytes.constData())).value_or(-1),
             units);
}

// These tests use no widgets or event loop, so no application object is created.
QTEST_APPLESS_MAIN(FreqCodecTest)
#include "freq_codec.moc"
