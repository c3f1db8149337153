#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <span>

#include "link/codes.h"

// The radio's protocol in one table: every command with its parameter layout and the replies
// that answer it, every reply with its size, and the line settings, air rates, power levels and
// modes with their bytes and texts. The send path, the traffic monitor's decoder, the window's
// answer waits and radioctl read these facts here; the simulated radio keeps its own copy on
// purpose, as the tests' oracle.
namespace protocol {

// What a command's parameter bytes carry (offsets from the first parameter byte).
enum class Layout {
    Zero,       // every byte 0x00
    Step1k,     // 0x0A: a 1 kHz step
    Channel,    // channel 0-255, then three 0x00
    AirRate,    // 0x05, then the air-rate code
    Serial,     // the serial settings byte (rate bits 2-0, parity bits 5-4)
    Power,      // the power level 1-4
    Mode,       // the mode byte (0x11, 0x22)
    FrameHead,  // the frame-head byte
    FreqRead,   // channel 1-32, then 0x00
    FreqWrite,  // channel 1-32, transmit field (4 bytes), receive field (4 bytes)
};

struct Command {
    uint8_t code;
    const char* name;       // "CMD_SET_CHANNEL"
    const char* shortName;  // "set channel", for messages
    int paramCount;         // L - 2
    Layout layout;
    std::array<uint8_t, 2> answers;  // the reply codes that answer it, 0 for none
    int answerCount;
    // The answer carries the asked channel as its first parameter (a frequency read), so a late
    // answer to an earlier ask can be told apart.
    bool answerNamesChannel = false;

    int FrameBytes() const { return paramCount + 6; }
    bool AnsweredBy(uint8_t reply) const;
    // The longest answer's frame size; 0 for a command the radio does not answer.
    int AnswerBytes() const;
};

struct Reply {
    uint8_t code;
    const char* name;  // "RPL_FREQ"
    int paramCount;    // the parameter bytes it carries (the smallest L - 2 that holds them)
    int FrameBytes() const { return paramCount + 6; }
};

std::span<const Command> Commands();
std::span<const Reply> Replies();
// nullptr for a code that is not a command (or reply) code.
const Command* FindCommand(uint8_t code);
const Reply* FindReply(uint8_t code);

// Line settings. The bit rates the radio knows, in the order of the window's lists.
constexpr std::array<int, 6> BitRates = {1200, 2400, 4800, 9600, 19200, 38400};
// Index 0..5 of baud in BitRates, -1 for any other.
int BitRateIndex(int baud);
// The rate value of the serial settings byte, by bit-rate index.
constexpr std::array<uint8_t, 6> SerialRateValues = {3, 2, 1, 0, 6, 7};

struct Parity {
    const char* caption;  // "None", as the window's lists show it
    const char* word;     // "none", as radioctl takes and prints it
    char letter;          // 'N', in "9600 8N1"
    uint8_t serialBits;   // bits 5-4 of the serial settings byte
};
constexpr std::array<Parity, 3> Parities = {{
    {"None", "none", 'N', 0x00},
    {"Odd", "odd", 'O', 0x20},
    {"Even", "even", 'E', 0x30},
}};
// "9600 8N1", "19200 8E1", "9600 7O2": bit rate, data bits, parity letter, stop bits; radioctl
// always opens the port with 8 data bits and 1 stop bit.
QString LineSettingsText(int baud, int parityIndex, int dataBits = 8, int stopBits = 1);

// Air-rate codes by bit-rate index: the first two decimal digits of the rate as hex digits.
constexpr std::array<uint8_t, 6> AirRateCodes = {0x12, 0x24, 0x48, 0x96, 0x19, 0x38};
// Power levels 1-4 by their names.
constexpr std::array<const char*, 4> PowerNames = {"0DB", "5DB", "10DB", "15DB"};
// Mode bytes: the first mode, the second.
constexpr std::array<uint8_t, 2> ModeBytes = {0x11, 0x22};

}  // namespace protocol
