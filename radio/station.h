#pragma once

#include <cstdint>
#include <functional>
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

// The removal watch polls a radio on the jig at most this often (start to start): 5 a second.
constexpr int kWatchPollPeriodMs = 200;

// How the watch of a radio after its result ended.
enum class AfterResult {
    Gone,     // the radio was taken off: the slot looks for the next one
    Retry,    // the failed radio, still on, is to be set up again
    Stopped,  // a stop request
};

// What tells a radio just finished from the next: for a radio that passed, what it reports, read
// right after its result and before the result is shown, so a radio taken off at its PASS is
// still seen to go. None for a failed radio; silent: a passed radio whose values went
// unanswered (taken off already, or one answer lost), which counts as an unanswered poll.
struct Watched {
    std::optional<Fingerprint> last;
    bool silent = false;
};
Outcome<Watched> ReadBeforeShown(Radio& radio, const ApplyResult& applied);

// Asked between polls of a failed radio: whether the operator wants it set up again.
using RetryWanted = std::function<bool()>;

// After a radio's result, pass or fail: watches it until it is gone, so every radio is set up
// once and its result stays shown while it is on. It is gone when its port is lost, when two
// polls in a row go unanswered, or (a radio that passed, whose channel, power and air rate
// were read) when an unanswered poll is followed by a radio that reports other values. A
// radio whose port went away during its work is waited for: when the port is back, a radio
// that answers at once is watched as that radio; with none there it is gone. watched: from
// ReadBeforeShown. line: where to open the port again when the radio's own line is not known.
// retry: asked between the polls of a failed radio (none: never).
Outcome<AfterResult> AwaitRemoval(Radio& radio, const ApplyResult& applied,
                                  const Watched& watched, const LineSettings& line,
                                  const RetryWanted& retry = {});

// Waits for a radio on the port: the device opened again and the detect command answered at
// line, or the scan when detect is set (trying first first). None on a stop request.
std::optional<LineSettings> WaitForRadio(Radio& radio, const LineSettings& line, bool detect,
                                         const ProgressFn& progress,
                                         std::optional<LineSettings> first = std::nullopt);
