#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "sim/radiologic.h"
#include "sim/radiostate.h"

class RadioSim;

// The radiosim program's command line.
struct SimOptions {
    QString name = "ttySIM0";
    SerialSettings serial;
    int latencyMs = 10;
    int deafAfterSerialMs = 0;
    bool log = false;
    WriteReplyMode writeReply = WriteReplyMode::Ok;
    int dropEvery = 0;
    bool split = false;
    int splitPauseMs = 150;
    bool echo = false;
    bool loopback = false;
    QByteArray garbage;  // empty: off
    bool flood = false;
    bool strictParity = true;  // false with --lenient-parity
    int channel = 1;
    int power = 4;
    int airRateCode = 0x96;
    QList<uint8_t> ignored;  // --ignore: command codes the radio neither acts on nor answers

    bool help = false;
    bool version = false;
};

struct SimOptionsResult {
    SimOptions options;
    QString error;     // empty when the command line is fine
    QString helpText;  // the text of --help
};

// Command codes in hex, separated by commas ("58" or "58,07"); none when one is not a code.
// Empty text is no code.
std::optional<QList<uint8_t>> ParseCodes(const QString& text);

// Parses arguments (the program name first, as in argv).
SimOptionsResult ParseSimOptions(const QStringList& arguments);
void ApplySimOptions(const SimOptions& options, RadioSim& sim);

// A swap asked for on the running program's standard input:
// "swap SILENT_MS [baud=R] [parity=P] [channel=N] [power=N] [air-rate=R] [latency=MS]
// [ignore=CODES] [deaf-after-serial=MS]".
// A setting not given stays as the last radio's.
struct SwapRequest {
    int silentMs = 0;
    std::optional<int> baud;
    std::optional<SimParity> parity;
    std::optional<int> channel;
    std::optional<int> power;
    std::optional<int> airRateCode;
    std::optional<int> latencyMs;
    std::optional<QList<uint8_t>> ignored;  // ignore=CODES; not given: the next radio answers all
    std::optional<int> deafAfterSerialMs;
};

struct ControlLineResult {
    std::optional<SwapRequest> swap;  // none for a blank line or an error
    QString error;                    // empty when the line is fine
};

ControlLineResult ParseControlLine(const QString& line);
// The radio a swap puts on the line: current with the request's settings, the test stopped, no
// trim, and the frequency table of the radio-th radio (RadioState::FreqTable).
RadioState SwappedRadio(const RadioState& current, const SwapRequest& request, int radio);
// What the log says of a swap: "swap: silent for 500 ms, then 19200 even, channel 3, ...".
QString DescribeSwap(const SwapRequest& request, const RadioState& next, int latencyMs);
