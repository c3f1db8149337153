#pragma once

#include <cstdint>
#include <optional>

#include "radio/outcome.h"
#include "radio/session.h"
#include "radio/verbs.h"

// A station sets up one radio after another on the same port. What tells the radio just set up
// from the next one on the same line: where it listens and the values it reports (a radio set
// up identically cannot be told apart).
struct Fingerprint {
    LineSettings line;
    uint8_t channel = 0;
    uint8_t power = 0;
    uint8_t airRate = 0;
    bool operator==(const Fingerprint&) const = default;
};

// The three values read, each asked once: none when one gets no answer (the radio is going, or
// gone). A second ask could be answered by the next radio and mix two radios' values.
Outcome<std::optional<Fingerprint>> ReadFingerprint(Radio& radio);

// The poll's wait for the radio just set up: twice its measured answer time plus 100 ms, at
// least 300 ms, so a slow answer is not taken for a removed radio.
int PollWaitMs(int answerMs);

// Whether the radio on the line is the one last set up.
Outcome<bool> IsSameRadio(Radio& radio, const Fingerprint& last, int waitMs);

// After a radio's apply: its removal seen (the port closed), or a stop request. What tells the
// radio just set up from the next, and whether it was seen to go.
struct Removal {
    std::optional<Fingerprint> last;
    bool gone = false;
};
Outcome<Removal> AwaitRemoval(Radio& radio, const ApplyResult& applied);

// Waits for a radio on the port: the device opened again and the detect command answered at
// line, or the scan when detect is set (trying first first). None on a stop request.
std::optional<LineSettings> WaitForRadio(Radio& radio, const LineSettings& line, bool detect,
                                         const ProgressFn& progress,
                                         std::optional<LineSettings> first = std::nullopt);
