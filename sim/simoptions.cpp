#include "sim/simoptions.h"

#include <QCommandLineParser>

#include "link/codes.h"
#include "sim/radiosim.h"

namespace {

const char* const DESCRIPTION =
    "Simulated radio module on a pseudo-terminal. The port is published as a link in the\n"
    "simulated port directory, so the setup tool lists it under its name (default ttySIM0).\n"
    "The radio hears the tool only while the tool's bit rate and parity match its own and\n"
    "answers every command with one write. Stop it with Ctrl+C or SIGTERM; the link is\n"
    "removed.";

bool ParseInt(const QString& text, int min, int max, int* value) {
    bool ok = false;
    const int v = text.toInt(&ok, 0);
    if (!ok || v < min || v > max) return false;
    *value = v;
    return true;
}

int AirRateCode(int baud) {
    const int rates[] = {1200, 2400, 4800, 9600, 19200, 38400};
    for (int i = 0; i < 6; ++i) {
        if (rates[i] == baud) return AIR_RATE_CODES[i];
    }
    return -1;
}

struct Parser {
    QCommandLineParser p;
    QCommandLineOption name{"name", "Port name of the link (default ttySIM0).", "name", "ttySIM0"};
    QCommandLineOption baud{"baud",
                            "The radio's serial bit rate: 1200, 2400, 4800, 9600 (default), "
                            "19200 or 38400.",
                            "rate", "9600"};
    QCommandLineOption parity{"parity", "The radio's parity: none (default), odd or even.",
                              "parity", "none"};
    QCommandLineOption latency{"latency", "Time from a command to its answer (default 10).", "ms",
                               "10"};
    QCommandLineOption log{"log",
                           "Print every byte run received and sent: time in ms, RX or TX, the "
                           "bytes in hex, the decoded command or reply."};
    QCommandLineOption writeReply{"write-reply",
                                  "Answer to a frequency write: ok (default), written, or both "
                                  "(written, then ok).",
                                  "mode", "ok"};
    QCommandLineOption drop{"drop", "Fault: drop every n-th answer (0, the default: none).", "n",
                            "0"};
    QCommandLineOption split{"split",
                             "Fault: send each answer in two writes, all but its last 2 bytes "
                             "first, the rest after a pause longer than the idle gap."};
    QCommandLineOption splitPause{"split-pause", "The pause of --split (default 150).", "ms",
                                  "150"};
    QCommandLineOption echo{"echo", "Fault: send everything heard straight back."};
    QCommandLineOption garbage{"garbage",
                               "Fault: send garbage bytes in front of every answer (default "
                               "bytes 00 FF 55 13 AA 55 AA 7E)."};
    QCommandLineOption garbageBytes{"garbage-bytes",
                                    "The bytes of --garbage, in hex (\"00FF55\"); implies "
                                    "--garbage.",
                                    "hex"};
    QCommandLineOption flood{"flood", "Fault: send garbage continuously at the line rate."};
    QCommandLineOption strictParity{
        "strict-parity",
        "Take a line whose parity a pseudo-terminal cannot show (none or even) as no parity, "
        "instead of hearing it at both."};
    QCommandLineOption channel{"channel", "Initial working channel (default 1).", "n", "1"};
    QCommandLineOption power{"power", "Initial power level 1-4 (default 4).", "n", "4"};
    QCommandLineOption airRate{"air-rate", "Initial air rate in bit/s (default 9600).", "rate",
                               "9600"};
    QCommandLineOption help{{"h", "help"}, "Show this help and exit."};
    QCommandLineOption version{{"v", "version"}, "Show the version and exit."};

    Parser() {
        p.setApplicationDescription(DESCRIPTION);
        p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        p.addOptions({name, baud, parity, latency, log, writeReply, drop, split, splitPause, echo,
                      garbage, garbageBytes, flood, strictParity, channel, power, airRate, help,
                      version});
    }
};

QString ReadOptions(const Parser& ps, SimOptions& o) {
    const QCommandLineParser& p = ps.p;
    o.name = p.value(ps.name);
    if (!PortLink::IsValidName(o.name)) return "bad --name: " + o.name;
    if (!ParseInt(p.value(ps.baud), 0, 1000000, &o.serial.baud) || !IsRadioBaud(o.serial.baud))
        return "bad --baud: " + p.value(ps.baud);
    const auto parity = ParseParity(p.value(ps.parity));
    if (!parity) return "bad --parity: " + p.value(ps.parity);
    o.serial.parity = *parity;
    if (!ParseInt(p.value(ps.latency), 0, 60000, &o.latencyMs))
        return "bad --latency: " + p.value(ps.latency);
    const auto mode = ParseWriteReplyMode(p.value(ps.writeReply));
    if (!mode) return "bad --write-reply: " + p.value(ps.writeReply);
    o.writeReply = *mode;
    if (!ParseInt(p.value(ps.drop), 0, 1000000, &o.dropEvery))
        return "bad --drop: " + p.value(ps.drop);
    if (!ParseInt(p.value(ps.splitPause), 0, 60000, &o.splitPauseMs))
        return "bad --split-pause: " + p.value(ps.splitPause);
    if (!ParseInt(p.value(ps.channel), 0, 255, &o.channel))
        return "bad --channel: " + p.value(ps.channel);
    if (!ParseInt(p.value(ps.power), 1, 4, &o.power)) return "bad --power: " + p.value(ps.power);
    int airBaud = 0;
    if (!ParseInt(p.value(ps.airRate), 0, 1000000, &airBaud) || AirRateCode(airBaud) < 0)
        return "bad --air-rate: " + p.value(ps.airRate);
    o.airRateCode = AirRateCode(airBaud);
    o.log = p.isSet(ps.log);
    o.split = p.isSet(ps.split);
    o.echo = p.isSet(ps.echo);
    o.flood = p.isSet(ps.flood);
    o.strictParity = p.isSet(ps.strictParity);
    if (p.isSet(ps.garbageBytes)) {
        QByteArray hex = p.value(ps.garbageBytes).toLatin1();
        hex.replace(' ', "");
        o.garbage = QByteArray::fromHex(hex);
        if (o.garbage.isEmpty() || o.garbage.toHex().toUpper() != hex.toUpper())
            return "bad --garbage-bytes: " + p.value(ps.garbageBytes);
    } else if (p.isSet(ps.garbage)) {
        o.garbage = RadioSim::DefaultGarbage();
    }
    return {};
}

}  // namespace

SimOptionsResult ParseSimOptions(const QStringList& arguments) {
    Parser ps;
    SimOptionsResult result;
    result.helpText = ps.p.helpText();
    if (!ps.p.parse(arguments)) {
        result.error = ps.p.errorText();
        return result;
    }
    if (!ps.p.positionalArguments().isEmpty()) {
        result.error = "unexpected argument: " + ps.p.positionalArguments().first();
        return result;
    }
    result.options.help = ps.p.isSet(ps.help);
    result.options.version = ps.p.isSet(ps.version);
    if (!result.options.help && !result.options.version) {
        result.error = ReadOptions(ps, result.options);
    }
    return result;
}

void ApplySimOptions(const SimOptions& o, RadioSim& sim) {
    sim.SetSerial(o.serial);
    sim.SetLatency(o.latencyMs);
    sim.SetWriteReplyMode(o.writeReply);
    sim.SetDropEvery(o.dropEvery);
    sim.SetSplitReplies(o.split, o.splitPauseMs);
    sim.SetEcho(o.echo);
    sim.SetGarbage(o.garbage);
    sim.SetStrictParity(o.strictParity);
    sim.State().channel = uint8_t(o.channel);
    sim.State().power = uint8_t(o.power);
    sim.State().airRate = uint8_t(o.airRateCode);
}
