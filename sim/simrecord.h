#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <chrono>

enum class SimDir { Received, Sent };

enum class SimWhat {
    Command,    // received: a frame with a correct sum
    Garbage,    // received: bytes holding no frame (a candidate with a wrong sum included)
    StopBurst,  // received: the seven 0x55 bytes that end an over-the-air channel change
    Unheard,  // received while the line's bit rate or parity differ from the radio's, or in a swap
    Reply,    // sent: a whole reply frame
    ReplyPart,  // sent: one piece of a reply split across a pause
    Dropped,    // a reply held back by the drop fault; never written
    Echo,       // sent: received bytes sent straight back by the echo fault
    Noise,      // sent: the garbage fault's bytes in front of a reply
    Flood,      // sent: the flood fault's continuous garbage
    Rssi,       // sent: a signal-strength byte of the receive test
};

// One entry of the simulator's traffic record.
struct SimRecord {
    double ms = 0;  // since the simulator was created, on the monotonic clock
    std::chrono::steady_clock::time_point steady;  // the same moment, for correlation
    QDateTime wallTime;                            // the same moment, local wall-clock time
    SimDir dir = SimDir::Received;
    SimWhat what = SimWhat::Command;
    QByteArray bytes;
    // Received: heard at the radio's settings. Sent: written to the line in full.
    bool heard = true;
    int code = -1;  // the frame's code (also of a reply part or a dropped reply), else -1
    QString text;   // decoded meaning: "READ_CHANNEL", "CHANNEL 5", "garbage", ...

    bool IsFrame() const { return what == SimWhat::Command || what == SimWhat::Reply; }
};
Q_DECLARE_METATYPE(SimRecord)

QString WhatName(SimWhat what);
// One log line: "  1234.567 RX 55 AA 03 24 00 00 27  READ_CHANNEL".
QString FormatRecord(const SimRecord& record);
