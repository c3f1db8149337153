/*
 * Converts channel frequencies between MHz values, the radio's packed bytes and display text,
 * keeping no state. Packing goes through text: the rounded unit count is printed as eight decimal
 * digits, and HexPairsToBytes reads those back as hexadecimal pairs, so each decimal digit lands
 * in its own nibble. Unpacking refuses nibbles that are no decimal digit, while the display form
 * shows them.
 */
#include "freq/freqcodec.h"

#include <cmath>

#include "platform/convert.h"

namespace {
constexpr double UnitsPerMHz = 100000.0;     // 10 Hz units
constexpr long long UnitsLimit = 100000000;  // eight decimal digits
}  // namespace

bool FrequencyInRange(double mhz) {
    return mhz >= FreqMin && mhz <= FreqMax;
}

QString FrequencyText(const uint8_t* four) {
    QString digits;
    for (int i = 0; i < 4; ++i)
        digits += QStringLiteral("%1").arg(uint(four[i]), 2, 16, QChar('0'));
    digits = digits.toUpper();
    return digits.left(3) + QChar('.') + digits.right(5);
}

int HexPairsToBytes(uint8_t* dest, int destSize, const QString& text) {
    const QString digits = QString(text).remove(QChar(' '));
    int stored = 0;
    for (int pos = 0; pos < digits.size() && stored < destSize; pos += 2) {
        const int value = StrToInt(QStringLiteral("0x") + digits.mid(pos, 2));
        dest[stored++] = uint8_t(value & 0xFF);
    }
    return stored;
}

std::optional<PackedFrequency> PackFrequency(double mhz) {
    const double scaled = mhz * UnitsPerMHz;
    // Checked before rounding: llround is only defined for values it can represent.
    if (!(scaled >= 0.0 && scaled < double(UnitsLimit) - 0.5)) return std::nullopt;
    // At most 99999999 comes out: 99999999.5 would round up to nine digits and shift every pair.
    const long long units = std::llround(scaled);
    PackedFrequency packed{};
    HexPairsToBytes(packed.data(), int(packed.size()),
                    QStringLiteral("%1").arg(units, 8, 10, QChar('0')));
    return packed;
}

std::optional<int> UnpackFrequencyUnits(const uint8_t* four) {
    int units = 0;
    for (int i = 0; i < 4; ++i) {
        const int high = four[i] >> 4, low = four[i] & 0x0F;
        if (high > 9 || low > 9) return std::nullopt;
        // Bytes 43 39 25 00 build up as 43, 4339, 433925, 43392500.
        units = units * 100 + high * 10 + low;
    }
    return units;
}
