#include "link/request.h"

#include <algorithm>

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
    return !command.firstParam ||
           (!reply.params.isEmpty() && reply.Param(0) == *command.firstParam);
}

int AnswerWaitMs(int baud, bool parity, int idleGapMs, int commandBytes, int answerBytes,
                 int marginMs) {
    if (baud <= 0) return idleGapMs + marginMs;
    const int bitsPerByte = 10 + (parity ? 1 : 0);
    const int wireMs = ((commandBytes + answerBytes) * bitsPerByte * 1000 + baud - 1) / baud;
    return wireMs + idleGapMs + marginMs;
}

int LongestAnswerBytes(const QList<uint8_t>& codes) {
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
    Await(command);
    const QByteArray params = command.params;
    link_.SendCommand(command.code, int(params.size()),
                      [&](uint8_t* out) { std::copy(params.begin(), params.end(), out); });
    return true;
}

void RadioRequest::OnReply(const RadioReply& reply) {
    if (!pending_ || !Answers(command_, reply)) return;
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
