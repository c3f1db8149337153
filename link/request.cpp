/*
 * Sends one radio command at a time and waits for its answer. Start arms the deadline and sends;
 * OnReply or OnDeadline then ends the wait with a signal, while Cancel ends it silently, all
 * through the shared pending_ flag. Separate helpers estimate wire time for timeouts and cut whole
 * frames out of bytes that arrive in pieces.
 */
#include "link/request.h"

#include <algorithm>
#include <utility>

#include "link/frame.h"
#include "link/protocol.h"

RadioRequest::RadioRequest(RadioLink& link, QObject* parent) : QObject(parent), link_(link) {
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);
    connect(&deadline_, &QTimer::timeout, this, &RadioRequest::OnDeadline);
}

QByteArray RadioRequest::Frame(const CommandRequest& command) {
    return MakeFrame(command.code, command.params);
}

bool RadioRequest::Answers(const CommandRequest& command, const RadioReply& reply) {
    if (!command.answeredBy.contains(reply.code)) return false;
    // Param gives 0 for a missing byte, so without the emptiness test a reply with no parameters
    // would pass for channel 0.
    return !command.firstParam ||
           (!reply.params.isEmpty() && reply.Param(0) == *command.firstParam);
}

int AnswerWaitMs(int baud, bool parity, int idleGapMs, int commandBytes, int answerBytes,
                 int marginMs) {
    return WireMs(baud, parity, commandBytes + answerBytes) + idleGapMs + marginMs;
}

int WireMs(int baud, bool parity, int count) {
    if (baud <= 0) return 0;
    const int bitsPerByte = 10 + (parity ? 1 : 0);
    // Rounds up: 10 bytes at 9600 baud without parity take 10.4 ms and give 11.
    return (count * bitsPerByte * 1000 + baud - 1) / baud;
}

QList<QByteArray> FrameCollector::Add(const QByteArray& bytes) {
    held_ += bytes;
    QList<QByteArray> frames;
    const auto* data = reinterpret_cast<const uint8_t*>(held_.constData());
    const int n = int(held_.size());
    int taken = 0;  // bytes up to the end of the last frame found
    for (int i = 0; i + 4 <= n; ++i) {
        if (!IsValidFrameAt(data + i, n - i)) continue;
        const int size = data[i + 2] + 4;
        frames << held_.mid(i, size);
        // With the loop's own increment, the scan resumes just behind the frame, so nothing inside
        // its parameters is taken as another.
        i += size - 1;
        taken = i + 1;
    }
    held_.remove(0, taken);
    // Noise without a frame is not kept beyond what a package holds.
    if (held_.size() > ICommDevice::PackageSize)
        held_.remove(0, held_.size() - ICommDevice::PackageSize);
    return frames;
}

int FrameCollector::BytesToCome() const {
    const auto* data = reinterpret_cast<const uint8_t*>(held_.constData());
    const int n = int(held_.size());
    for (int i = 0; i < n; ++i) {
        // A lone 0x55 at the very end counts as a possible start, with two bytes still to come up
        // to the length.
        if (data[i] != FRAME_HEAD_1 || (i + 1 < n && data[i + 1] != FRAME_HEAD_2)) continue;
        if (i + 2 >= n) return i + 3 - n;  // the length byte is still to come
        // With only 55 AA 03 held, the frame is 7 bytes long and 4 are to come.
        const int rest = data[i + 2] + 4 - (n - i);
        if (rest > 0) return rest;  // a whole candidate with a wrong sum is no frame: go on
    }
    return 0;
}

QByteArray FrameCollector::TakeRest() {
    return std::exchange(held_, QByteArray());
}

int LongestAnswerBytes(const QList<uint8_t>& codes) {
    // The size of a frame without parameters, also the result when no code is known.
    int longest = 6;
    for (uint8_t code : codes)
        if (const protocol::Reply* reply = protocol::FindReply(code))
            longest = std::max(longest, reply->FrameBytes());
    return longest;
}

void RadioRequest::Await(const CommandRequest& command) {
    command_ = command;
    pending_ = true;
    deadline_.start(command.timeoutMs);
}

bool RadioRequest::Start(const CommandRequest& command) {
    if (pending_ || !link_.PortOpen()) return false;
    // Waiting begins before the send, so a reply handled during it still counts.
    Await(command);
    const QByteArray params = command.params;
    link_.SendCommand(command.code, int(params.size()),
                      [&](uint8_t* out) { std::copy(params.begin(), params.end(), out); });
    return true;
}

void RadioRequest::OnReply(const RadioReply& reply) {
    if (!pending_ || !Answers(command_, reply)) return;
    // Cleared before the signal, so a directly connected slot can call Start again.
    pending_ = false;
    deadline_.stop();
    emit Answered(reply);
}

void RadioRequest::Cancel() {
    pending_ = false;
    deadline_.stop();
}

void RadioRequest::OnDeadline() {
    if (!pending_) return;
    pending_ = false;
    emit TimedOut();
}
