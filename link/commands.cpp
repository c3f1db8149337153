/*
 * Turns list selections and typed texts into the parameter bytes of commands. A list index is
 * checked or shifted before use, so -1 yields a fixed byte or no code. Typed texts go through
 * StrToInt and then CheckedByte, which throws instead of cutting the number to eight bits.
 */
#include "link/commands.h"

#include "link/protocol.h"
#include "platform/convert.h"

uint8_t SerialSettingsByte(int rateIndex, int parityIndex) {
    const uint8_t rate =
        (rateIndex >= 0 && rateIndex < 6) ? protocol::SerialRateValues[size_t(rateIndex)] : 0;
    const uint8_t parity = (parityIndex >= 0 && parityIndex < 3)
                               ? protocol::Parities[size_t(parityIndex)].serialBits
                               : 0;
    // The two tables use separate bits, so OR keeps both: 19200 (index 4) with even parity (index
    // 2) gives 0x06 | 0x30 = 0x36.
    return uint8_t(parity | rate);
}

std::optional<uint8_t> AirRateCode(int index) {
    if (index < 0 || index >= 6) return std::nullopt;
    return protocol::AirRateCodes[size_t(index)];
}

int AirRateIndex(uint8_t code) {
    for (int i = 0; i < 6; ++i)
        if (protocol::AirRateCodes[size_t(i)] == code) return i;
    return -1;
}

uint8_t PowerLevelByte(int selectedIndex) {
    return uint8_t(selectedIndex + 1);
}

uint8_t ModeByte(int selectedIndex) {
    return protocol::ModeBytes[selectedIndex == 0 ? 0 : 1];
}

namespace {
uint8_t CheckedByte(int value, const QString& rangeText) {
    if (value < 0 || value > 0xFF) throw EByteRange(rangeText);
    return uint8_t(value);
}
}  // namespace

uint8_t ChannelByte(const QString& text, const QString& rangeText) {
    return CheckedByte(StrToInt(text), rangeText);
}

void WriteChannelParams(uint8_t* params, const QString& text, const QString& rangeText) {
    params[0] = ChannelByte(text, rangeText);
    params[1] = params[2] = params[3] = 0x00;
}

uint8_t FrameHeadByte(const QString& text, const QString& rangeText) {
    // The prefix has the digits read as hexadecimal: "55" becomes 0x55, not 55.
    return CheckedByte(StrToInt(QStringLiteral("0x") + text), rangeText);
}
