#pragma once

#include <QDateTime>
#include <QList>
#include <cstdint>
#include <functional>

#include "radio/outcome.h"
#include "radio/verbs.h"

// The radio's tests. In the receive test the radio reports the signal it hears as a stream of
// single bytes, 0 to 255 as the radio sends them (no unit is claimed); its answers (the OK to a
// test command) are frames among them. In the carrier test it transmits without a pause.

// The signal levels in a package: every byte that is not part of a valid frame.
QList<uint8_t> SignalLevels(const uint8_t* bytes, int count);

// What a run of levels comes to; all 0 for none.
struct SignalSummary {
    int count = 0;
    int minimum = 0;
    int maximum = 0;
    double median = 0;  // the mean of the two middle levels for an even count
    double mean = 0;
};
SignalSummary Summarize(QList<uint8_t> levels);

// One level, when it was received.
struct SignalLevel {
    QDateTime time;
    uint8_t level = 0;
};
using SignalFn = std::function<void(const SignalLevel&)>;
// A level's time as it is printed and saved: to the millisecond, with the offset from UTC.
QString SignalTimeText(const QDateTime& time);

// What a front end says as a test starts, and while it ends on a lost port.
enum class TestEvent {
    Started,      // the test command went out
    PortLost,     // the radio may still be testing: the port is waited for
    StopSent,     // the port came back and the stop went out
    PortNotBack,  // the port did not come back in time: the radio may still be testing
};
using TestEventFn = std::function<void(TestEvent)>;

// How long a lost port is waited for, to send the stop when it comes back.
constexpr int TestReturnMs = 5000;

// Opens line (checking it for an echo), starts the test of testCode, lets it run for ms
// milliseconds (0: until a stop request) and sends the stop command: at the end, on a stop
// request (then failing as interrupted), and when the port is lost, once it comes back within
// TestReturnMs (failing as port-lost). Each level received goes to onLevel.
Done RunRadioTest(Radio& radio, const LineSettings& line, uint8_t testCode, int ms,
                  const SignalFn& onLevel, const TestEventFn& events);
