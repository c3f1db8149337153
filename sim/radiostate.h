#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

enum class SimParity { None, Odd, Even };

QString ParityName(SimParity parity);  // "none", "odd", "even"
std::optional<SimParity> ParseParity(const QString& text);

// The radio's own serial line settings.
struct SerialSettings {
    int baud = 9600;
    SimParity parity = SimParity::None;
    bool operator==(const SerialSettings&) const = default;
};

QString SerialText(const SerialSettings& s);  // "9600 none"
// The bit rates the radio knows: 1200 .. 38400.
bool IsRadioBaud(int baud);
// The air-rate codes of 1200 .. 38400 bit/s: the first two decimal digits of the rate written
// as two hex digits. The simulator's own copy, apart from the tool's.
constexpr uint8_t SIM_AIR_RATE_CODES[6] = {0x12, 0x24, 0x48, 0x96, 0x19, 0x38};
// The settings byte of the set-serial command: rate value in bits 2-0 (3, 2, 1, 0, 6, 7 for
// 1200 .. 38400), parity in bits 5-4 (0x00 none, 0x20 odd, 0x30 even). A rate or parity value
// the radio does not know leaves that half of the current settings as it is.
SerialSettings ApplySerialByte(uint8_t value, const SerialSettings& current);
uint8_t SerialByte(const SerialSettings& s);

// A frequency as the radio holds it: 8 packed decimal digits, the frequency in units of 10 Hz
// (433.925 MHz is 43 39 25 00).
using PackedFreq = std::array<uint8_t, 4>;
PackedFreq PackFreq(uint32_t tensOfHz);                        // 0 .. 99999999
std::optional<uint32_t> UnpackFreq(const PackedFreq& packed);  // none when a nibble is above 9
QString FreqText(const PackedFreq& packed);  // "433.92500"; a nibble above 9 shows as a letter

struct FreqPair {
    PackedFreq tx{};
    PackedFreq rx{};
    bool operator==(const FreqPair&) const = default;
};

constexpr int RADIO_CHANNELS = 32;

enum class RadioTest { None, Receive, Carrier, Pattern01 };

// Everything the radio remembers.
struct RadioState {
    SerialSettings serial;
    uint8_t airRate = 0x96;
    uint8_t channel = 1;
    uint8_t power = 4;
    uint8_t mode = 0x11;
    uint8_t frameHead = 0xA5;
    std::array<FreqPair, RADIO_CHANNELS> freqs = DefaultFreqTable();
    int trim100Hz = 0;  // net trim of the working channel, in 0.1 kHz steps
    RadioTest test = RadioTest::None;
    QList<uint8_t> ignored;  // command codes heard and neither acted on nor answered (a fault)

    // Channel n (1..32): TX 433.000 + n * 0.125 MHz, RX 440.000 + n * 0.125 MHz.
    static std::array<FreqPair, RADIO_CHANNELS> DefaultFreqTable() { return FreqTable(0); }
    // The memory of the radio-th radio put on the line: every frequency radio kHz above the
    // default table's (radio counted modulo 1000), so radios swapped in differ.
    static std::array<FreqPair, RADIO_CHANNELS> FreqTable(int radio);
    static bool IsFreqChannel(int channel) { return channel >= 1 && channel <= RADIO_CHANNELS; }
    FreqPair& Freq(int channel) { return freqs[size_t(channel - 1)]; }
    const FreqPair& Freq(int channel) const { return freqs[size_t(channel - 1)]; }
};
