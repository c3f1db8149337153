#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/errors.h"

// Parameter bytes of the commands, from the window's choices. An index of -1 means that the
// combo box has no item selected (its text matches no item).

// CMD_SET_SERIAL: rate value of "1200bps".."38400bps" OR parity value of "None"/"Odd"/"Even";
// no selection counts as 9600 and as no parity.
uint8_t SerialSettingsByte(int rateIndex, int parityIndex);

// CMD_SET_AIR_RATE's code for "1200bps".."38400bps"; none for no selection.
std::optional<uint8_t> AirRateCode(int index);
// The item an RPL_AIR_RATE code selects, or -1 for a code outside the table.
int AirRateIndex(uint8_t code);

// CMD_SET_POWER: "0DB".."15DB" give 1..4; typed text that matches no item gives 0.
uint8_t PowerLevelByte(int selectedIndex);

// CMD_SET_MODE: 0x11 for the first mode, 0x22 for the second and for no selection.
uint8_t ModeByte(int selectedIndex);

// A typed number that does not fit the byte it is sent as: its low 8 bits would send another
// value (channel 300 would go out as 44), so nothing is sent. The message is the front end's.
class EByteRange : public Exception {
  public:
    using Exception::Exception;
};

// Channel byte: the text converted by StrToInt (throws EConvertError); a number outside
// 0..255 throws EByteRange with rangeText.
uint8_t ChannelByte(const QString& text, const QString& rangeText);

// The 4 parameter bytes of CMD_SET_CHANNEL and CMD_AIR_SET_CHANNEL: the channel byte of text,
// then three zero bytes. Throws as ChannelByte does, before writing anything.
constexpr int ChannelParamCount = 4;
void WriteChannelParams(uint8_t* params, const QString& text, const QString& rangeText);

// Frame-head byte: "0x" + text converted by StrToInt (throws EConvertError); above 0xFF it
// throws EByteRange with rangeText. The edit takes two digits, but a program may set more.
uint8_t FrameHeadByte(const QString& text, const QString& rangeText);
