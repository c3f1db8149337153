#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// A channel frequency travels as 4 bytes of packed decimal digits: the frequency in units of
// 10 Hz as eight digits, two per byte, high nibble first (433.925 MHz is 43 39 25 00).

constexpr double FreqMin = 100.0;   // MHz
constexpr double FreqMax = 1000.0;  // MHz

using PackedFrequency = std::array<uint8_t, 4>;

// Both bounds are included; NaN is out of range.
bool FrequencyInRange(double mhz);

// The display text "ddd.ddddd" of 4 packed bytes: each byte as two upper-case hexadecimal
// digits, so a nibble above 9 shows as a letter (4A 39 25 00 gives "4A3.92500").
QString FrequencyText(const uint8_t* four);

// Spaces removed, the text is read two characters at a time ("0x" + pair through StrToInt),
// a single last character making a byte of its own. Stores the low 8 bits of each pair into
// dest and returns the number of bytes stored. Pairs beyond destSize bytes are not read.
// The first bad pair raises EConvertError for "0x" + pair; bytes stored before it stay.
int HexPairsToBytes(uint8_t* dest, int destSize, const QString& text);

// The packed form of a frequency: its value in 10 Hz units, rounded to the nearest unit.
// None when that does not fit eight decimal digits (1000 MHz and above, negative, NaN).
std::optional<PackedFrequency> PackFrequency(double mhz);

// The 10 Hz units held by 4 packed bytes; none when a nibble is above 9.
std::optional<int> UnpackFrequencyUnits(const uint8_t* four);
