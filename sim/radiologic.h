#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "sim/radiostate.h"

// How the radio answers a frequency write.
enum class WriteReplyMode { Ok, Written, Both };
QString WriteReplyModeName(WriteReplyMode mode);  // "ok", "written", "both"
std::optional<WriteReplyMode> ParseWriteReplyMode(const QString& text);

// What the radio does about one command frame.
struct RadioAnswer {
    QList<QByteArray> replies;                // reply frames, sent together; empty: no answer
    std::optional<SerialSettings> newSerial;  // switch to these once the replies are out
};

// Applies a valid command frame to the state and builds the answer. Commands the radio does not
// answer (the over-the-air channel change, a frequency channel outside 1..32, a frame too short
// for its parameters, an unknown code) give no replies.
RadioAnswer Respond(RadioState& state, const QByteArray& frame, WriteReplyMode mode);

// Names and decoded values for the traffic log.
QString CommandName(uint8_t code);                 // "READ_CHANNEL"; empty for an unknown code
QString ReplyName(uint8_t code);                   // "CHANNEL"; empty for an unknown code
QString DescribeCommand(const QByteArray& frame);  // "SET_CHANNEL 5"
QString DescribeReply(const QByteArray& frame);    // "FREQ 17 TX 435.12500 RX 442.12500"
QString HexBytes(const QByteArray& bytes);         // "55 AA 03 24 00 00 27"
