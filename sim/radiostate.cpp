/*
 * Translates the radio's settings between the values the simulator works with, the bytes of the
 * serial line and readable text. SerialByte and ApplySerialByte share one rate table and one set
 * of parity masks, so a byte built by the first is read back by the second for known rates.
 * Frequencies go through PackFreq into decimal nibbles, which UnpackFreq checks and FreqText
 * prints, and FreqTable uses PackFreq to build a radio's channel memory.
 */
#include "sim/radiostate.h"

namespace {

struct RateValue {
    int value;
    int baud;
};
constexpr RateValue RATE_VALUES[] = {{3, 1200}, {2, 2400},  {1, 4800},
                                     {0, 9600}, {6, 19200}, {7, 38400}};

constexpr uint8_t PARITY_MASK = 0x30;
constexpr uint8_t PARITY_ODD = 0x20;
constexpr uint8_t PARITY_EVEN = 0x30;
constexpr uint8_t RATE_MASK = 0x07;

}  // namespace

QString ParityName(SimParity parity) {
    switch (parity) {
        case SimParity::Odd:
            return "odd";
        case SimParity::Even:
            return "even";
        case SimParity::None:
            break;
    }
    return "none";
}

std::optional<SimParity> ParseParity(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == "none" || t == "n") return SimParity::None;
    if (t == "odd" || t == "o") return SimParity::Odd;
    if (t == "even" || t == "e") return SimParity::Even;
    return std::nullopt;
}

QString SerialText(const SerialSettings& s) {
    return QString("%1 %2").arg(s.baud).arg(ParityName(s.parity));
}

bool IsRadioBaud(int baud) {
    for (const RateValue& r : RATE_VALUES) {
        if (r.baud == baud) return true;
    }
    return false;
}

// Starts from the current settings and overwrites the halves it recognises. 0x26 gives rate value
// 6 and parity 0x20, so 19200 odd, while rate values 4 and 5 match no row and keep the old baud.
// Bits 3, 6 and 7 are masked away.
SerialSettings ApplySerialByte(uint8_t value, const SerialSettings& current) {
    SerialSettings next = current;
    for (const RateValue& r : RATE_VALUES) {
        if (r.value == (value & RATE_MASK)) next.baud = r.baud;
    }
    switch (value & PARITY_MASK) {
        case 0x00:
            next.parity = SimParity::None;
            break;
        case PARITY_ODD:
            next.parity = SimParity::Odd;
            break;
        case PARITY_EVEN:
            next.parity = SimParity::Even;
            break;
        default:
            break;  // 0x10: no parity setting of the radio
    }
    return next;
}

// 38400 even becomes 0x37. A baud outside the table leaves the rate bits at 0, which reads back as
// 9600.
uint8_t SerialByte(const SerialSettings& s) {
    uint8_t value = 0;
    for (const RateValue& r : RATE_VALUES) {
        if (r.baud == s.baud) value = uint8_t(r.value);
    }
    if (s.parity == SimParity::Odd) value |= PARITY_ODD;
    if (s.parity == SimParity::Even) value |= PARITY_EVEN;
    return value;
}

PackedFreq PackFreq(uint32_t tensOfHz) {
    PackedFreq packed{};
    // Eight digits are all that fit, so larger values wrap. Pairs are then taken from the low end,
    // filling the last byte first: 43392500 gives 00, 25, 39, 43.
    uint32_t rest = tensOfHz % 100000000u;
    for (int i = 3; i >= 0; --i) {
        const uint32_t pair = rest % 100;
        rest /= 100;
        packed[size_t(i)] = uint8_t((pair / 10) << 4 | (pair % 10));
    }
    return packed;
}

std::optional<uint32_t> UnpackFreq(const PackedFreq& packed) {
    uint32_t value = 0;
    for (uint8_t byte : packed) {
        const int high = byte >> 4;
        const int low = byte & 0x0F;
        if (high > 9 || low > 9) return std::nullopt;
        value = value * 100 + uint32_t(high * 10 + low);
    }
    return value;
}

QString FreqText(const PackedFreq& packed) {
    QString digits;
    // Each nibble is one decimal digit, so printing the bytes in hex gives the number directly.
    for (uint8_t byte : packed) digits += QString("%1").arg(byte, 2, 16, QChar('0')).toUpper();
    return digits.left(3) + "." + digits.mid(3);
}

std::array<FreqPair, RADIO_CHANNELS> RadioState::FreqTable(int radio) {
    constexpr uint32_t TX_BASE = 43300000;  // 433.000 MHz in 10 Hz
    constexpr uint32_t RX_BASE = 44000000;  // 440.000 MHz
    constexpr uint32_t STEP = 12500;        // 0.125 MHz
    constexpr uint32_t KHZ = 100;
    constexpr int RADIOS = 1000;
    // The second modulo brings a negative radio into range, so -1 counts as 999. Radio 1 adds 100
    // units, making channel 1 TX 43312600, or 433.12600 MHz.
    const uint32_t offset = uint32_t((radio % RADIOS + RADIOS) % RADIOS) * KHZ;
    std::array<FreqPair, RADIO_CHANNELS> table{};
    for (int n = 1; n <= RADIO_CHANNELS; ++n) {
        table[size_t(n - 1)] = {PackFreq(TX_BASE + uint32_t(n) * STEP + offset),
                                PackFreq(RX_BASE + uint32_t(n) * STEP + offset)};
    }
    return table;
}
