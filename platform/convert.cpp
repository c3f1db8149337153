#include "platform/convert.h"

#include <QLocale>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/errors.h"

namespace {

bool IsDecimalDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

int HexDigitValue(QChar c) {
    if (IsDecimalDigit(c)) return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    return -1;
}

// Length of the hexadecimal prefix at pos ("$", "x", "X", "0x", "0X"), or 0.
qsizetype HexPrefixLength(const QString& text, qsizetype pos) {
    const QChar c = text.at(pos);
    if (c == u'$' || c == u'x' || c == u'X') return 1;
    if (c == u'0' && pos + 1 < text.size()) {
        const QChar next = text.at(pos + 1);
        if (next == u'x' || next == u'X') return 2;
    }
    return 0;
}

// Hex digits from pos to the end, at most 0xFFFFFFFF; read as a signed 32-bit pattern.
std::optional<int32_t> ParseHex(const QString& text, qsizetype pos) {
    if (pos >= text.size()) return std::nullopt;
    uint64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = HexDigitValue(text.at(pos));
        if (digit < 0) return std::nullopt;
        value = value * 16 + uint64_t(digit);
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return int32_t(uint32_t(value));
}

// Optional sign and decimal digits from pos to the end, within the signed 32-bit range.
std::optional<int32_t> ParseDecimal(const QString& text, qsizetype pos) {
    bool negative = false;
    if (pos < text.size() && (text.at(pos) == u'+' || text.at(pos) == u'-')) {
        negative = text.at(pos) == u'-';
        ++pos;
    }
    if (pos >= text.size()) return std::nullopt;
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    uint64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const QChar c = text.at(pos);
        if (!IsDecimalDigit(c)) return std::nullopt;
        value = value * 10 + uint64_t(c.unicode() - u'0');
        if (value > limit) return std::nullopt;
    }
    return int32_t(negative ? -int64_t(value) : int64_t(value));
}

std::optional<int32_t> ParseInteger(const QString& text) {
    qsizetype pos = 0;
    while (pos < text.size() && text.at(pos) == u' ') ++pos;
    if (pos >= text.size()) return std::nullopt;
    if (const qsizetype prefix = HexPrefixLength(text, pos)) return ParseHex(text, pos + prefix);
    return ParseDecimal(text, pos);
}

// A small scanner for: blanks, sign, digits and/or separator + digits, exponent, blanks.
// Returns the number rewritten with "." as separator and without blanks, or nothing.
std::optional<QString> NormalizeFloatText(const QString& text, QChar localeSeparator) {
    QString out;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    auto at = [&](qsizetype i) { return i < size ? text.at(i) : QChar(); };
    auto takeDigits = [&] {
        const qsizetype start = pos;
        while (pos < size && IsDecimalDigit(text.at(pos))) out += text.at(pos++);
        return pos - start;
    };

    while (at(pos) == u' ') ++pos;
    if (at(pos) == u'+' || at(pos) == u'-') out += text.at(pos++);
    qsizetype digits = takeDigits();
    if (pos < size && (at(pos) == u'.' || at(pos) == localeSeparator)) {
        out += u'.';
        ++pos;
        digits += takeDigits();
    }
    if (digits == 0) return std::nullopt;
    if (at(pos) == u'e' || at(pos) == u'E') {
        out += u'e';
        ++pos;
        if (at(pos) == u'+' || at(pos) == u'-') out += text.at(pos++);
        if (takeDigits() == 0) return std::nullopt;
    }
    while (at(pos) == u' ') ++pos;
    if (pos != size) return std::nullopt;
    return out;
}

}  // namespace

int StrToInt(const QString& text) {
    if (const auto value = ParseInteger(text)) return *value;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

QChar LocaleDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    return point.size() == 1 ? point.at(0) : QChar(u'.');
}

double StrToFloat(const QString& text, QChar localeSeparator) {
    if (const auto normalized = NormalizeFloatText(text, localeSeparator)) {
        bool ok = false;
        const double value = QLocale::c().toDouble(*normalized, &ok);
        if (ok) return value;
        // Qt refuses both overflow and underflow; a value too small for a double is zero.
        if (value == 0.0 && std::isfinite(value)) return normalized->startsWith(u'-') ? -0.0 : 0.0;
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}
