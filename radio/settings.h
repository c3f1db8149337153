#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "freq/freqcodec.h"
#include "radio/session.h"

// The radio's settings that a set or an apply sets, each optional.
struct RadioSettings {
    std::optional<uint8_t> channel;
    std::optional<uint8_t> power;  // level 1..4
    std::optional<int> airRate;    // bit/s
    std::optional<uint8_t> mode;   // 0x11 or 0x22
    std::optional<uint8_t> frameHead;
    std::optional<LineSettings> serial;

    bool Empty() const { return !channel && !power && !airRate && !mode && !frameHead && !serial; }
};

// Value texts, the same in every language: as they are printed, recorded and compared when
// read back.
QString PowerText(uint8_t level);              // "3 (10DB)"
QString ModeText(uint8_t mode);                // "transparent", "frame-head"
QString SerialText(const LineSettings& line);  // "19200,even"
QString FrameHeadText(uint8_t head);           // "7E"

// A channel pair checked and packed for the write command.
struct PackedPair {
    PackedFrequency tx{};
    PackedFrequency rx{};
    bool operator==(const PackedPair&) const = default;
};
