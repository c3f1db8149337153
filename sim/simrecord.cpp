/*
 * Turns the simulator's traffic records into text for logs and displays.
 */
#include "sim/simrecord.h"

#include "sim/radiologic.h"

QString WhatName(SimWhat what) {
    // Indexed by the enum's value, so the order must match SimWhat's declaration.
    static const char* const NAMES[] = {"command", "garbage",    "stop burst", "unheard",
                                        "reply",   "reply part", "dropped",    "echo",
                                        "noise",   "flood",      "rssi"};
    return NAMES[int(what)];
}

QString FormatRecord(const SimRecord& record) {
    const QString dir = record.dir == SimDir::Received ? "RX" : "TX";
    // The three strings go in together, so a "%1" inside the text stays literal.
    return QString("%1 %2 %3  %4")
        .arg(record.ms, 10, 'f', 3)
        .arg(dir, HexBytes(record.bytes), record.text);
}
