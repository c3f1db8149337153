#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// Frames carry no direction: what is sent is read as a command, what is received as a reply,
// by its code alone, as the tool itself reads them.
enum class TrafficDirection { Sent, Received };

// One run of a byte sequence: a whole frame with a correct sum, or bytes that form none.
struct TrafficPart {
    int offset = 0;
    int length = 0;
    bool isFrame = false;
    uint8_t code = 0;
    // A received frame whose code is a command code and no reply code (0x07, 0x96, ...): the
    // line echoed a command, or a second tool is sending.
    bool commandCodeReceived = false;
    QString meaning;  // "CMD_SET_CHANNEL channel 5"; empty for bytes that form no frame
};

// The name of a command or reply code ("CMD_SET_CHANNEL", "RPL_FREQ"); empty when none.
QString CommandCodeName(uint8_t code);
QString ReplyCodeName(uint8_t code);

// A packed frequency field (8 decimal digits in units of 10 Hz) as "433.92500"; a nibble
// above 9 shows as its hex digit with a "?" behind the whole text.
QString PackedFrequencyText(const uint8_t* field);

// The meaning of the frame at frame[0..avail): its name and values, read at the fixed offsets
// the tool reads them (parameters may lie behind a short frame while within avail).
QString CommandMeaning(const uint8_t* frame, int avail);
QString ReplyMeaning(const uint8_t* frame, int avail);

// Splits n bytes into frames and runs of bytes that form no frame, left to right; a frame is
// taken whole, so a frame hidden inside another's parameters is not listed separately.
QList<TrafficPart> DecodeTraffic(const uint8_t* bytes, int n, TrafficDirection direction);
