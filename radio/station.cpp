#include "radio/station.h"

#include <algorithm>

#include "link/codes.h"
#include "serial/detectscan.h"

namespace {

constexpr int kDetectStepMs = DetectScan::StepMs;

// One value read, asked once; none when it gets no answer.
Outcome<std::optional<uint8_t>> ReadOnce(Radio& r, uint8_t code, uint8_t replyCode) {
    RadioReply reply;
    const CommandRequest command{code, QByteArray(1, '\0'), {replyCode}, std::nullopt, 0};
    switch (r.Session().Exchange(command, &reply)) {
        case RadioSession::Result::Answered:
            return std::optional<uint8_t>(reply.Param(0));
        case RadioSession::Result::Stopped:
            return RadioFailure{.kind = FailureKind::Interrupted};
        default:
            return std::optional<uint8_t>();
    }
}

Outcome<RadioSession::Result> Poll(Radio& r, int waitMs) {
    const CommandRequest detect{
        CMD_DETECT, QByteArray(2, '\0'), {RPL_DETECT}, std::nullopt, waitMs};
    return r.Session().Exchange(detect, nullptr);
}

// Polls the radio just set up with the detect command, each poll sent as soon as the last
// was answered, until one gets no answer (or the device goes away). A radio powered off for
// longer than the poll's wait misses at least one poll. A poll without an answer that the
// radio just set up answers again at once was a lost answer, not a removal. False on a stop.
Outcome<bool> WatchUntilGone(Radio& r, const std::optional<Fingerprint>& last) {
    const int waitMs = PollWaitMs(r.Session().LastAnswerMs());
    while (r.Session().IsOpen()) {
        const auto result = Poll(r, waitMs).Value();
        if (result == RadioSession::Result::Stopped) return false;
        if (result == RadioSession::Result::Answered) continue;
        if (result == RadioSession::Result::NoAnswer && last) {
            const auto same = IsSameRadio(r, *last, waitMs);
            if (!same.Ok()) return same.Failure();
            if (same.Value()) continue;
        }
        break;
    }
    r.Session().Close();
    return true;
}

}  // namespace

Outcome<std::optional<Fingerprint>> ReadFingerprint(Radio& radio) {
    using Read = Outcome<std::optional<uint8_t>>;
    const Read none(std::optional<uint8_t>{});
    const Read channel = ReadOnce(radio, CMD_READ_CHANNEL, RPL_CHANNEL);
    if (!channel.Ok()) return channel.Failure();
    const Read power = channel.Value() ? ReadOnce(radio, CMD_READ_POWER, RPL_POWER) : none;
    if (!power.Ok()) return power.Failure();
    const Read airRate = power.Value() ? ReadOnce(radio, CMD_READ_AIR_RATE, RPL_AIR_RATE) : none;
    if (!airRate.Ok()) return airRate.Failure();
    if (!airRate.Value()) return std::optional<Fingerprint>();
    return std::optional<Fingerprint>(
        Fingerprint{radio.Session().Line(), *channel.Value(), *power.Value(), *airRate.Value()});
}

int PollWaitMs(int answerMs) {
    return std::max(2 * answerMs + 100, 300);
}

Outcome<bool> IsSameRadio(Radio& radio, const Fingerprint& last, int waitMs) {
    if (radio.Session().Line() != last.line) return false;
    const auto answers = radio.Answers(waitMs);
    if (!answers.Ok() || !answers.Value()) return answers;
    const auto now = ReadFingerprint(radio);
    if (!now.Ok()) return now.Failure();
    return now.Value() == last;
}

// A radio that went silent (or whose device went) during its apply is taken as removed
// already: the next radio may be on the line by now, and polls would take it for the last one.
Outcome<Removal> AwaitRemoval(Radio& radio, const ApplyResult& applied) {
    const auto kind = applied.failure ? std::optional(applied.failure->kind) : std::nullopt;
    if (kind == FailureKind::NoAnswer || kind == FailureKind::PortLost) {
        radio.Session().Close();
        return Removal{std::nullopt, true};
    }
    std::optional<Fingerprint> last;
    if (!applied.failure) {
        const auto read = ReadFingerprint(radio);
        if (!read.Ok()) return read.Failure();
        last = read.Value();
        if (!last) {  // silent right after its apply
            radio.Session().Close();
            return Removal{std::nullopt, true};
        }
    }
    const auto gone = WatchUntilGone(radio, last);
    if (!gone.Ok()) return gone.Failure();
    return Removal{last, gone.Value()};
}

std::optional<LineSettings> WaitForRadio(Radio& radio, const LineSettings& line, bool detect,
                                         const ProgressFn& progressFn,
                                         std::optional<LineSettings> first) {
    StopRequest& stop = StopRequest::Instance();
    ProgressScope progress(progressFn);
    while (!stop.Requested()) {
        if (detect) {
            const auto found = radio.Scan(line, progressFn, first);
            if (found.Ok() && found.Value()) return found.Value();
            if (!found.Ok() && found.Failure().kind == FailureKind::Interrupted) break;
        } else if (const Done opened = radio.Open(line); !opened) {
            progress.Show(Progress::Step::Scanning, 1, 1, line);
            const auto answers = radio.Answers(0);
            if (answers.Ok() && answers.Value()) return line;
            if (!answers.Ok() && answers.Failure().kind == FailureKind::Interrupted) break;
        }
        // Any other failure: the device is not there (yet); try again shortly.
        radio.Session().Close();
        radio.Session().Pause(kDetectStepMs / 4);
    }
    return std::nullopt;
}
