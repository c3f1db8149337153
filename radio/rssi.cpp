#include "radio/rssi.h"

#include <QElapsedTimer>
#include <algorithm>
#include <numeric>

#include "link/codes.h"
#include "link/frame.h"

namespace {

constexpr int kReopenStepMs = 250;  // between the tries to open a lost port again
constexpr int kWatchStepMs = 1000;  // a run without an end wakes this often

CommandRequest TestCommand(uint8_t code) {
    // The radio answers a test command with OK, or not at all: neither is a failure.
    return CommandRequest{code, QByteArray(1, '\0'), {RPL_OK}, std::nullopt, 0};
}

// Sends the stop on a port that was lost once it is there again; whether it went out.
bool StopWhenBack(Radio& radio, const LineSettings& line) {
    StopRequest& stop = StopRequest::Instance();
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < TestReturnMs && !stop.Requested()) {
        if (!radio.Open(line)) {
            const auto sent =
                radio.Session().ExchangeDespiteStop(TestCommand(CMD_TEST_STOP), nullptr);
            if (sent != RadioSession::Result::PortClosed) return true;
        }
        radio.Session().Pause(kReopenStepMs);
    }
    return false;
}

// Runs the event loop until the end of the test's time, a stop request or the port's loss.
void RunFor(RadioSession& session, int ms, const QElapsedTimer& clock) {
    StopRequest& stop = StopRequest::Instance();
    while (session.IsOpen() && !stop.Requested()) {
        const qint64 left = ms - clock.elapsed();
        if (ms > 0 && left <= 0) break;
        session.Pause(ms > 0 ? int(std::min<qint64>(left, kWatchStepMs)) : kWatchStepMs);
    }
}

// The port was lost during the test: the stop goes out if it comes back in time.
RadioFailure LostDuringTest(Radio& radio, const LineSettings& line, const TestEventFn& events) {
    const RadioFailure lost{.kind = FailureKind::PortLost,
                            .port = radio.PortName(),
                            .cause = radio.Session().LostCause()};
    if (events) events(TestEvent::PortLost);
    const bool stopped = StopWhenBack(radio, line);
    radio.Session().Close();
    if (events) events(stopped ? TestEvent::StopSent : TestEvent::PortNotBack);
    return lost;
}

// A frame with a code (L of 2 or more) and a correct sum starts at bytes.
bool FrameAt(const uint8_t* bytes, int avail) {
    return IsValidFrameAt(bytes, avail) && bytes[2] >= 2;
}

}  // namespace

QList<uint8_t> SignalLevels(const uint8_t* bytes, int count) {
    QList<uint8_t> levels;
    for (int i = 0; i < count;) {
        if (FrameAt(bytes + i, count - i)) {
            i += bytes[i + 2] + 4;
            continue;
        }
        levels << bytes[i++];
    }
    return levels;
}

QString SignalTimeText(const QDateTime& time) {
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

SignalSummary Summarize(QList<uint8_t> levels) {
    if (levels.isEmpty()) return {};
    std::sort(levels.begin(), levels.end());
    const qsizetype n = levels.size();
    const double median = n % 2 ? levels[n / 2] : (levels[n / 2 - 1] + levels[n / 2]) / 2.0;
    const double sum = std::accumulate(levels.begin(), levels.end(), 0.0);
    return {int(n), levels.first(), levels.last(), median, sum / double(n)};
}

Done RunRadioTest(Radio& radio, const LineSettings& line, uint8_t testCode, int ms,
                  const SignalFn& onLevel, const TestEventFn& events) {
    if (const Done opened = radio.OpenChecked(line)) return opened;
    RadioSession& session = radio.Session();
    const int tap = session.Received().Add([&onLevel](const ReceivedPackage& p) {
        if (p.discarded || p.count <= 0 || !onLevel) return;  // a line error spoils the bytes
        const QDateTime now = QDateTime::currentDateTime();
        for (uint8_t level : SignalLevels(p.bytes, p.count)) onLevel({now, level});
    });
    QElapsedTimer clock;
    clock.start();
    const auto sent = session.Exchange(TestCommand(testCode), nullptr);  // an OK ends it early
    if (events && sent != RadioSession::Result::Stopped) events(TestEvent::Started);
    RunFor(session, ms, clock);
    session.Received().Remove(tap);
    if (!session.IsOpen()) return LostDuringTest(radio, line, events);
    if (session.ExchangeDespiteStop(TestCommand(CMD_TEST_STOP), nullptr) ==
        RadioSession::Result::PortClosed)
        return LostDuringTest(radio, line, events);
    session.Close();
    if (StopRequest::Instance().Requested()) return RadioFailure{.kind = FailureKind::Interrupted};
    return std::nullopt;
}
