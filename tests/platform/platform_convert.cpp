/*
 * Pins down which texts StrToInt and StrToFloat take, what value they give and what message their
 * EConvertError carries. Each _data function fills a table, and the test function of the same name
 * runs once per row. The integer rules are the stricter about blanks, while the floating point
 * rules also depend on a decimal separator that the caller passes in. Texts beyond the range are
 * refused in both, but a floating point value too close to zero becomes zero.
 */
#include <QtTest>

#include "platform/convert.h"
#include "platform/errors.h"

class PlatformConvertTest : public QObject {
    Q_OBJECT

  private slots:
    void strToIntAccepts_data();
    void strToIntAccepts();
    void strToIntRefuses_data();
    void strToIntRefuses();
    void strToFloatAccepts_data();
    void strToFloatAccepts();
    void strToFloatRefuses_data();
    void strToFloatRefuses();
    void strToFloatTooSmallIsZero();
};

// Blanks may lead, then comes either a signed decimal number or a hex prefix ($, x, X, 0x or 0X)
// with digits of either case.
void PlatformConvertTest::strToIntAccepts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("0x prefix") << "0x1F" << 31;
    QTest::newRow("0X prefix") << "0X1f" << 31;
    QTest::newRow("dollar") << "$10" << 16;
    QTest::newRow("x prefix") << "x7" << 7;
    QTest::newRow("X prefix") << "XA5" << 0xA5;
    QTest::newRow("lower-case hex") << "0xff" << 255;
    QTest::newRow("decimal") << "256" << 256;
    QTest::newRow("leading blank") << " 7" << 7;
    QTest::newRow("leading blanks before hex") << "   $ff" << 255;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("minus") << "-1" << -1;
    QTest::newRow("plus") << "+12" << 12;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
    // have a wider type.
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    // Hex digits are taken as a 32-bit pattern, so values from 80000000 up come out negative.
    QTest::newRow("hex all ones") << "$FFFFFFFF" << -1;
    QTest::newRow("hex sign bit") << "0x80000000" << int(-2147483647 - 1);
    QTest::newRow("hex largest positive") << "0x7FFFFFFF" << 2147483647;
    // The limit is on the value, not on the number of digits: twelve digits still give 16.
    QTest::newRow("hex leading zeros") << "$000000000010" << 16;
    QTest::newRow("frame head 0x + A5") << "0xA5" << 0xA5;
}

void PlatformConvertTest::strToIntAccepts() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(StrToInt(text), value);
}

// Blanks are skipped only in front, a hex number takes no sign, and there must be at least one
// digit after a sign or prefix.
void PlatformConvertTest::strToIntRefuses_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("trailing blank") << "7 ";
    QTest::newRow("letter first") << "G1";
    QTest::newRow("hex digit without prefix") << "ff";
    QTest::newRow("bad hex digit") << "0xG1";
    QTest::newRow("prefix only 0x") << "0x";
    QTest::newRow("prefix only $") << "$";
    QTest::newRow("sign only") << "-";
    QTest::newRow("sign before hex") << "-$10";
    QTest::newRow("double sign") << "--1";
    // One above the largest int. The next row is one below the smallest.
    QTest::newRow("too large") << "2147483648";
    QTest::newRow("too small") << "-2147483649";
    QTest::newRow("far too large") << "99999999999999999999";
    // Two to the power 32, the first value that needs a 33rd bit.
    QTest::newRow("hex too large") << "$100000000";
    QTest::newRow("decimal point") << "1.5";
    QTest::newRow("inner blank") << "1 2";
    // A tab does not count as a leading blank.
    QTest::newRow("tab before") << "\t7";
    // Unicode calls this and the next character digits, so a check with QChar::isDigit would let
    // them through. Only 0 to 9 may pass.
    QTest::newRow("full-width digit") << QString::fromUtf8("７");
    QTest::newRow("Arabic-Indic digit") << QString(QChar(0x0663));
}

void PlatformConvertTest::strToIntRefuses() {
    QFETCH(QString, text);
    try {
        const int value = StrToInt(text);
        // Reached only when nothing was thrown; the value in the message shows how the text was
        // misread.
        QFAIL(qPrintable(QStringLiteral("accepted, gave %1").arg(value)));
    } catch (const EConvertError& e) {
        // The message quotes the text unchanged, blanks included: "7 " gives '7 ' with the blank
        // inside the quotes.
        QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

// Digits may be missing on one side of the separator, and blanks are allowed at both ends, unlike
// in StrToInt.
void PlatformConvertTest::strToFloatAccepts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<double>("value");
    const QChar point(u'.');
    const QChar comma(u',');
    QTest::newRow("display form") << "433.92500" << point << 433.925;
    QTest::newRow("integer") << "433" << point << 433.0;
    QTest::newRow("fraction only") << ".5" << point << 0.5;
    QTest::newRow("trailing point") << "433." << point << 433.0;
    QTest::newRow("blanks around") << "  433.925  " << point << 433.925;
    QTest::newRow("minus") << "-1.25" << point << -1.25;
    QTest::newRow("plus") << "+1.25" << point << 1.25;
    QTest::newRow("exponent") << "4.33925E2" << point << 433.925;
    // 43392.5 times 10 to the power -2 is 433.925.
    QTest::newRow("lower-case exponent with sign") << "43392.5e-2" << point << 433.925;
    QTest::newRow("exponent with plus") << "1e+3" << point << 1000.0;
    QTest::newRow("leading zero") << "0433.925" << point << 433.925;
    QTest::newRow("regional comma") << "433,925" << comma << 433.925;
    // The point is accepted beside a regional comma. The reverse does not hold: with the point as
    // separator, "433,925" is refused.
    QTest::newRow("point beside regional comma") << "433.925" << comma << 433.925;
    // Still within a double, whose largest value is about 1.8e308.
    QTest::newRow("large") << "1e308" << point << 1e308;
}

void PlatformConvertTest::strToFloatAccepts() {
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(double, value);
    // QCOMPARE allows doubles a tiny relative difference, so the spellings of 433.925 need not
    // agree to the last bit.
    QCOMPARE(StrToFloat(text, separator), value);
}

// The whole text must be one number: a unit, a group separator or a second decimal separator
// spoils it.
void PlatformConvertTest::strToFloatRefuses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    const QChar point(u'.');
    QTest::newRow("empty") << "" << point;
    QTest::newRow("blanks only") << "   " << point;
    QTest::newRow("separator only") << "." << point;
    QTest::newRow("sign only") << "-" << point;
    QTest::newRow("comma where the point is regional") << "433,925" << point;
    QTest::newRow("two points") << "433.92.5" << point;
    QTest::newRow("word") << "abc" << point;
    // Many C and C++ parsers take the words for infinity and not-a-number, so they have to be
    // ruled out explicitly.
    QTest::newRow("inf") << "inf" << point;
    QTest::newRow("infinity") << "Infinity" << point;
    QTest::newRow("nan") << "nan" << point;
    QTest::newRow("hex") << "0x1A" << point;
    QTest::newRow("thousands separator") << "1,000.5" << point;
    QTest::newRow("exponent without digits") << "1e" << point;
    QTest::newRow("exponent sign without digits") << "1e+" << point;
    QTest::newRow("exponent without mantissa") << "e5" << point;
    QTest::newRow("inner blank") << "433 .925" << point;
    QTest::newRow("sign after blank after sign") << "- 1" << point;
    QTest::newRow("trailing letter") << "433.925MHz" << point;
    QTest::newRow("tab") << "\t1" << point;
    QTest::newRow("full-width digit") << QString::fromUtf8("４３３") << point;
    // Too large is an error, whereas too small is not; see strToFloatTooSmallIsZero.
    QTest::newRow("overflow") << "1e999" << point;
    // Either character would do as the separator here, but only one may appear.
    QTest::newRow("two separators, comma regional") << "1.2,5" << QChar(u',');
}

void PlatformConvertTest::strToFloatRefuses() {
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    try {
        const double value = StrToFloat(text, separator);
        QFAIL(qPrintable(QStringLiteral("accepted, gave %1").arg(value)));
    } catch (const EConvertError& e) {
        QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
}

// The smallest positive double is about 4.9e-324, so 1e-400 cannot be held. Against 0.0 the
// tolerance of QCOMPARE shrinks to nothing, so the result must be exactly zero.
void PlatformConvertTest::strToFloatTooSmallIsZero() {
    QCOMPARE(StrToFloat(QStringLiteral("1e-400"), u'.'), 0.0);
    // Minus zero equals zero in a comparison, so only the sign bit shows that the minus was kept.
    QVERIFY(std::signbit(StrToFloat(QStringLiteral("-1e-400"), u'.')));
}

// No application object is created; the conversions get all they need as arguments.
QTEST_APPLESS_MAIN(PlatformConvertTest)
#include "platform_convert.moc"
