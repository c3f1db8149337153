#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "sim/radiologic.h"
#include "sim/radiostate.h"

class RadioSim;

// The radiosim program's command line.
struct SimOptions {
    QString name = "ttySIM0";
    SerialSettings serial;
    int latencyMs = 10;
    bool log = false;
    WriteReplyMode writeReply = WriteReplyMode::Ok;
    int dropEvery = 0;
    bool split = false;
    int splitPauseMs = 150;
    bool echo = false;
    QByteArray garbage;  // empty: off
    bool flood = false;
    bool strictParity = false;
    int channel = 1;
    int power = 4;
    int airRateCode = 0x96;

    bool help = false;
    bool version = false;
};

struct SimOptionsResult {
    SimOptions options;
    QString error;     // empty when the command line is fine
    QString helpText;  // the text of --help
};

// Parses arguments (the program name first, as in argv).
SimOptionsResult ParseSimOptions(const QStringList& arguments);
void ApplySimOptions(const SimOptions& options, RadioSim& sim);
