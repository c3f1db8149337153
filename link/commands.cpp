#include "link/commands.h"

#include "link/protocol.h"
#include "platform/convert.h"

uint8_t SerialSettingsByte(int rateIndex, int parityIndex) {
    const uint8_t rate =
        (rateIndex >= 0 && rateIndex < 6) ? protocol::SerialRateValues[size_t(rateIndex)] : 0;
    const uint8_t parity = (parityIndex >= 0 && parityIndex < 3)
                               ? protocol::Parities[size_t(parityIndex)].serialBits
                               : 0;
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

uint8_t PowerLevelByte(int selectedIndex) { return uint8_t(selectedIndex + 1); }

uint8_t ModeByte(int selectedIndex) { return protocol::ModeBytes[selectedIndex == 0 ? 0 : 1]; }

uint8_t ChannelByte(const QString& text) { return uint8_t(StrToInt(text) & 0xFF); }

void WriteChannelParams(uint8_t* params, const QString& text) {
    params[0] = ChannelByte(text);
    params[1] = params[2] = params[3] = 0x00;
}

uint8_t FrameHeadByte(const QString& text) {
    return uint8_t(StrToInt(QStringLiteral("0x") + text) & 0xFF);
}
