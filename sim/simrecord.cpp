#include "simrecord.h"

#include "radiologic.h"

QString WhatName(SimWhat what) {
    switch (what) {
        case SimWhat::Command: return "command";
        case SimWhat::Garbage: return "garbage";
        case SimWhat::StopBurst: return "stop burst";
        case SimWhat::Unheard: return "unheard";
        case SimWhat::Reply: return "reply";
        case SimWhat::ReplyPart: return "reply part";
        case SimWhat::Dropped: return "dropped";
        case SimWhat::Echo: return "echo";
        case SimWhat::Noise: return "noise";
        case SimWhat::Flood: return "flood";
        case SimWhat::Rssi: return "rssi";
    }
    return {};
}

QString FormatRecord(const SimRecord& record) {
    const QString dir = record.dir == SimDir::Received ? "RX" : "TX";
    return QString("%1 %2 %3  %4")
        .arg(record.ms, 10, 'f', 3)
        .arg(dir, HexBytes(record.bytes), record.text);
}
