#pragma once

#include <QString>
#include <cstdio>
#include <functional>
#include <optional>

#include "radio/outcome.h"
#include "radio/verbs.h"

// radioctl's rssi and carrier commands on the radio's tests (radio/rssi.h): what they print
// while the test runs and at its end. Failures are handed back for radioctl to word.

using PrintFn = std::function<void(FILE*, const QString&)>;

// The carrier test is refused for longer: the radio transmits all the time it runs.
constexpr int MaxCarrierSeconds = 60;

// --for: whole seconds, 1 to a day; none for any other text.
std::optional<int> ParseSeconds(const QString& text);

// How a watch of the signal ended: why, when it did not run its time, and how many levels came
// in how many seconds.
struct SignalWatch {
    Done failure;
    int count = 0;
    int seconds = 0;
};
// The receive test for seconds (0: until Ctrl+C): each level on a line of its own ("TIME
// LEVEL", or {"time":...,"rssi":N} with json) as it comes, then the count, minimum, median and
// maximum when there was any.
SignalWatch WatchSignal(Radio& radio, const LineSettings& line, int seconds, bool json,
                        const PrintFn& print);

// The carrier test for seconds; at its end (also when stopped by Ctrl+C) the seconds it ran
// and that the stop was sent.
Done TransmitCarrier(Radio& radio, const LineSettings& line, int seconds, bool json,
                     const PrintFn& print);
