#include "radio/station.h"

#include <QElapsedTimer>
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

// Runs the events until the next poll is due (kWatchPollPeriodMs after the last one began), in
// short steps so a retry is seen at once. False on a retry or a stop.
bool PauseUntilPollDue(Radio& r, const QElapsedTimer& sincePoll, const RetryWanted& retry) {
    constexpr int kStepMs = 20;
    const StopRequest& stop = StopRequest::Instance();
    while (!stop.Requested() && r.Session().IsOpen()) {
        if (retry && retry()) return false;
        const qint64 left = kWatchPollPeriodMs - sincePoll.elapsed();
        if (left <= 0) return true;
        r.Session().Pause(int(std::min<qint64>(left, kStepMs)));
    }
    return !stop.Requested();
}

// Polls the radio with the detect command, one poll begun at most every kWatchPollPeriodMs,
// until it is gone (see AwaitRemoval). last: what the radio reported after its pass, else
// none. A radio powered off for longer than the poll's wait misses two polls in a row.
Outcome<AfterResult> WatchUntilGone(Radio& r, const Watched& watched,
                                    const RetryWanted& retry) {
    const std::optional<Fingerprint>& last = watched.last;
    const StopRequest& stop = StopRequest::Instance();
    const int waitMs = PollWaitMs(r.Session().LastAnswerMs());
    QElapsedTimer sincePoll;
    sincePoll.start();
    int unanswered = watched.silent ? 1 : 0;
    while (r.Session().IsOpen() && unanswered < 2) {
        if (!PauseUntilPollDue(r, sincePoll, retry))
            return stop.Requested() ? AfterResult::Stopped : AfterResult::Retry;
        if (!r.Session().IsOpen()) break;
        sincePoll.start();
        if (unanswered > 0 && last) {  // a lost answer, or the next radio put on at once?
            const auto same = IsSameRadio(r, *last, waitMs);
            if (!same.Ok()) return same.Failure();
            if (!same.Value()) break;  // silent again, or another radio
            unanswered = 0;
            continue;
        }
        const auto result = Poll(r, waitMs).Value();
        if (result == RadioSession::Result::Stopped) return AfterResult::Stopped;
        unanswered = result == RadioSession::Result::Answered ? 0 : unanswered + 1;
    }
    r.Session().Close();
    return AfterResult::Gone;
}

// The port went away during the radio's work: waits for it to come back. Whether a radio
// answers at once then (it is taken for the one that failed); an interruption on a stop.
Outcome<bool> AwaitPortBack(Radio& r, const LineSettings& line) {
    const StopRequest& stop = StopRequest::Instance();
    r.Session().Close();
    while (!stop.Requested()) {
        if (const Done opened = r.Open(line); !opened) {
            const auto answers = r.Answers(0);
            if (!answers.Ok() || !answers.Value()) r.Session().Close();
            return answers;
        }
        r.Session().Pause(kDetectStepMs);
    }
    return RadioFailure{.kind = FailureKind::Interrupted};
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

namespace {

Outcome<AfterResult> AwaitGone(Radio& radio, const ApplyResult& applied,
                               const Watched& watched, const LineSettings& line,
                               const RetryWanted& retry) {
    const auto kind = applied.failure ? std::optional(applied.failure->kind) : std::nullopt;
    if (kind == FailureKind::PortLost) {
        const auto back = AwaitPortBack(radio, radio.RadioLine().value_or(line));
        if (!back.Ok()) return back.Failure();
        if (!back.Value()) return AfterResult::Gone;
        return WatchUntilGone(radio, Watched{}, retry);
    }
    return WatchUntilGone(radio, watched, retry);
}

}  // namespace

Outcome<Watched> ReadBeforeShown(Radio& radio, const ApplyResult& applied) {
    if (applied.failure || !radio.Session().IsOpen()) return Watched{};
    const auto read = ReadFingerprint(radio);
    if (!read.Ok()) return read.Failure();
    return Watched{read.Value(), !read.Value()};
}

Outcome<AfterResult> AwaitRemoval(Radio& radio, const ApplyResult& applied,
                                  const Watched& watched, const LineSettings& line,
                                  const RetryWanted& retry) {
    const auto end = AwaitGone(radio, applied, watched, line, retry);
    if (!end.Ok() && end.Failure().kind == FailureKind::Interrupted) return AfterResult::Stopped;
    return end;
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
