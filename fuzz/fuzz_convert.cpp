// StrToInt and StrToFloat on any text: each either gives the value the accepted form states or
// raises EConvertError with its exact message, and never anything else. The reference below
// states the accepted forms as regular expressions and computes the values on its own.

#include <fuzzer/FuzzedDataProvider.h>

#include <QRegularExpression>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "fuzz/fuzzcheck.h"
#include "platform/convert.h"
#include "platform/errors.h"

namespace {

// Leading blanks, then a signed decimal number or a hexadecimal one behind its prefix.
const QRegularExpression& IntegerForm() {
    static const QRegularExpression form(
        QStringLiteral("\\A *(?:([+-]?)([0-9]+)|(?:\\$|x|X|0x|0X)([0-9A-Fa-f]+))\\z"));
    return form;
}

// Digits of base 10 or 16 as a value, or none above limit.
std::optional<uint64_t> DigitsValue(const QString& digits, int base, uint64_t limit) {
    uint64_t value = 0;
    for (QChar c : digits) {
        const int digit = c.isDigit() ? c.unicode() - '0' : (c.unicode() | 0x20) - 'a' + 10;
        value = value * uint64_t(base) + uint64_t(digit);
        if (value > limit) return std::nullopt;
    }
    return value;
}

// What StrToInt must give: the value, or none for a conversion error.
std::optional<int32_t> ExpectedInteger(const QString& text) {
    const QRegularExpressionMatch match = IntegerForm().match(text);
    if (!match.hasMatch()) return std::nullopt;
    if (match.capturedLength(3) > 0) {
        const auto value = DigitsValue(match.captured(3), 16, 0xFFFFFFFFull);
        if (!value) return std::nullopt;
        return int32_t(uint32_t(*value));
    }
    const bool negative = match.captured(1) == u"-";
    const auto value = DigitsValue(match.captured(2), 10, negative ? 2147483648ull : 2147483647ull);
    if (!value) return std::nullopt;
    return int32_t(negative ? -int64_t(*value) : int64_t(*value));
}

void CheckStrToInt(const QString& text) {
    const std::optional<int32_t> expected = ExpectedInteger(text);
    try {
        const int value = StrToInt(text);
        FUZZ_CHECK(expected.has_value(),
                   QStringLiteral("StrToInt(%1) accepted as %2").arg(Quoted(text)).arg(value));
        FUZZ_CHECK(value == *expected, QStringLiteral("StrToInt(%1) = %2, expected %3")
                                           .arg(Quoted(text))
                                           .arg(value)
                                           .arg(*expected));
    } catch (const EConvertError& e) {
        FUZZ_CHECK(!expected.has_value(), QStringLiteral("StrToInt(%1) refused, expected %2")
                                              .arg(Quoted(text))
                                              .arg(expected.value_or(0)));
        const QString message = u'\'' + text + QStringLiteral("' is not a valid integer value");
        FUZZ_CHECK(e.Message() == message, QStringLiteral("message %1").arg(Quoted(e.Message())));
    }
}

bool SameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The float form for a given regional separator: blanks, sign, digits and/or a fraction,
// exponent, blanks. The point is always a separator as well.
QRegularExpression FloatForm(QChar separator) {
    const QString point =
        QStringLiteral("(?:\\.|%1)").arg(QRegularExpression::escape(QString(separator)));
    return QRegularExpression(
        QStringLiteral("\\A *([+-]?(?:[0-9]+(?:%1[0-9]*)?|%1[0-9]+)(?:[eE][+-]?[0-9]+)?) *\\z")
            .arg(point));
}

// Separators the regional settings can give: point, comma, Arabic decimal separator, middle dot.
constexpr char16_t Separators[] = {u'.', u',', u'\u066B', u'\u00B7'};
constexpr int SeparatorCount = 4;

const QRegularExpression& CachedFloatForm(QChar separator) {
    static const QRegularExpression forms[SeparatorCount] = {
        FloatForm(Separators[0]), FloatForm(Separators[1]), FloatForm(Separators[2]),
        FloatForm(Separators[3])};
    for (int i = 0; i < SeparatorCount; ++i)
        if (separator == Separators[i]) return forms[i];
    std::abort();
}

// What StrToFloat must give: the nearest double, or none when the text is not of the form or
// its value is too large for a double. A value too small for one is its nearest double (which
// may be a subnormal number or zero).
std::optional<double> ExpectedFloat(const QString& text, QChar separator) {
    const QRegularExpressionMatch match = CachedFloatForm(separator).match(text);
    if (!match.hasMatch()) return std::nullopt;
    QString number = match.captured(1);
    if (separator != u'.') number.replace(separator, u'.');
    const QByteArray ascii = number.toLatin1();
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(ascii.constData(), &end);  // the process keeps the C locale
    FUZZ_CHECK(end == ascii.constData() + ascii.size(), QString::fromLatin1(ascii));
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

void CheckStrToFloat(const QString& text, QChar separator) {
    const std::optional<double> expected = ExpectedFloat(text, separator);
    const QString call = QStringLiteral("StrToFloat(%1, %2)").arg(Quoted(text), Quoted(separator));
    try {
        const double value = StrToFloat(text, separator);
        FUZZ_CHECK(expected.has_value(),
                   QStringLiteral("%1 accepted as %2").arg(call).arg(value, 0, 'g', 17));
        FUZZ_CHECK(SameDouble(value, *expected), QStringLiteral("%1 = %2, expected %3")
                                                     .arg(call)
                                                     .arg(value, 0, 'g', 17)
                                                     .arg(*expected, 0, 'g', 17));
    } catch (const EConvertError& e) {
        FUZZ_CHECK(!expected.has_value(), QStringLiteral("%1 refused, expected %2")
                                              .arg(call)
                                              .arg(expected.value_or(0), 0, 'g', 17));
        const QString message =
            u'\'' + text + QStringLiteral("' is not a valid floating point value");
        FUZZ_CHECK(e.Message() == message, QStringLiteral("message %1").arg(Quoted(e.Message())));
    }
}

QChar SeparatorFrom(uint8_t choice) {
    return QChar(Separators[choice % SeparatorCount]);
}

double StrtodOf(const QString& text) {
    return std::strtod(text.toLatin1().constData(), nullptr);
}

// Texts the program itself writes convert back to the same number.
void CheckRoundTrips(int32_t integer, double number, QChar separator) {
    const QString decimal = QString::number(integer);
    FUZZ_CHECK(StrToInt(decimal) == integer, decimal);
    FUZZ_CHECK(StrToInt(QStringLiteral("  ") + decimal) == integer, decimal);
    const QString hex = QString::number(uint32_t(integer), 16);
    for (const QString& prefix : {QStringLiteral("$"), QStringLiteral("x"), QStringLiteral("0X")})
        FUZZ_CHECK(StrToInt(prefix + hex) == integer, prefix + hex);
    FUZZ_CHECK(StrToInt(QStringLiteral("0x") + hex.toUpper()) == integer, hex);

    if (!std::isfinite(number)) return;
    // Equal as numbers: Qt writes -0 as "0".
    const QString shortest = QString::number(number, 'g', 17);
    FUZZ_CHECK(StrToFloat(shortest, separator) == number, shortest);
    FUZZ_CHECK(StrToFloat(QString(shortest).replace(u'.', separator), separator) == number,
               shortest);
    const QString fixed = QString::number(number, 'f', 5);  // the display form of a frequency
    FUZZ_CHECK(SameDouble(StrToFloat(fixed, separator), StrtodOf(fixed)), fixed);
}

}  // namespace

// A number near an edge of the 32-bit ranges, or of any size.
int64_t WideNumber(FuzzedDataProvider& input) {
    const int64_t delta = input.ConsumeIntegral<int8_t>();
    switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return INT32_MAX + delta;
        case 1:
            return INT32_MIN + delta;
        case 2:
            return int64_t(UINT32_MAX) + delta;
        default:
            return input.ConsumeIntegral<int64_t>() >> input.ConsumeIntegralInRange(0, 63);
    }
}

// Decimal and hexadecimal texts of a number that may not fit: the reference decides.
void CheckWideTexts(int64_t wide) {
    CheckStrToInt(QString::number(wide));
    if (wide >= 0) CheckStrToInt(u'+' + QString::number(wide));
    const QString hex = QString::number(uint64_t(wide), 16);
    CheckStrToInt(u'$' + hex);
    CheckStrToInt(QStringLiteral("0x") + hex.toUpper());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int how = input.ConsumeIntegral<uint8_t>();
    const QChar separator = SeparatorFrom(input.ConsumeIntegral<uint8_t>());
    const int32_t integer = input.ConsumeIntegral<int32_t>();
    const uint64_t bits = input.ConsumeIntegral<uint64_t>();  // any double, subnormals and NaN too
    double number;
    std::memcpy(&number, &bits, sizeof number);
    const int64_t wide = WideNumber(input);
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QString text = TextFromBytes(how, QByteArray(rest.data(), qsizetype(rest.size())));

    CheckStrToInt(text);
    CheckStrToFloat(text, separator);
    CheckRoundTrips(integer, number, separator);
    CheckWideTexts(wide);
    return 0;
}
