#pragma once

#include <QString>
#include <cstdint>
#include <optional>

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

// Channel byte: the low 8 bits of the text converted by StrToInt (throws EConvertError).
uint8_t ChannelByte(const QString& text);

// The 4 parameter bytes of CMD_SET_CHANNEL and CMD_AIR_SET_CHANNEL: the channel byte of text,
// then three zero bytes. Throws EConvertError before writing anything.
constexpr int ChannelParamCount = 4;
void WriteChannelParams(uint8_t* params, const QString& text);

// Frame-head byte: the low 8 bits of "0x" + text converted by StrToInt (throws EConvertError).
uint8_t FrameHeadByte(const QString& text);
