/*
 * Turns the program's command line and the lines on its standard input into checked settings for a
 * RadioSim. ParseSimOptions fills a SimOptions, which ApplySimOptions copies into the radio; the
 * name, log and flood choices are not applied there and remain for the caller. ParseControlLine
 * yields a SwapRequest holding only the settings given, SwappedRadio lays it over the current
 * state to make the next radio, and DescribeSwap words the result. Bad input comes back as an
 * error text, and a running radio is touched only by ApplySimOptions.
 */
#include "sim/simoptions.h"

#include <QCommandLineParser>

#include "sim/radiosim.h"

namespace {

// The swap keys and their meaning are spelled out by hand here, so a change in ReadSwapSetting or
// SwappedRadio has to be repeated in this text.
const char* const DESCRIPTION =
    "Simulated radio module on a pseudo-terminal. The port is published as a link in the\n"
    "simulated port directory, so the setup tool lists it under its name (default ttySIM0).\n"
    "The radio hears the tool only while the tool's bit rate and parity match its own and\n"
    "answers every command with one write. Stop it with Ctrl+C or SIGTERM; the link is\n"
    "removed.\n"
    "\n"
    "Lines on standard input control the running radio:\n"
    "  swap SILENT_MS [baud=R] [parity=none|odd|even] [channel=N] [power=N] [air-rate=R]\n"
    "       [latency=MS] [ignore=CODES] [deaf-after-serial=MS]\n"
    "    takes the radio off the open line for SILENT_MS (it hears, answers and sends\n"
    "    nothing), then puts another radio there: the settings given, the others as before,\n"
    "    and another frequency table (every frequency 1 kHz above the last radio's);\n"
    "    latency and deaf-after-serial as the options of those names.\n"
    "    ignore=CODES: the next radio ignores these command codes (as --ignore); without it\n"
    "    the next radio answers every command.";

// Both bounds are allowed, and *value is written only on success, so a caller's default survives
// bad text.
bool ParseInt(const QString& text, int min, int max, int* value) {
    bool ok = false;
    // Base 0 follows the C prefixes: "0x10" is 16, and a leading zero means octal, so "010" is 8.
    const int v = text.toInt(&ok, 0);
    if (!ok || v < min || v > max) return false;
    *value = v;
    return true;
}

// The position links the two tables: 9600 is at index 3, as is its code 0x96. The rates must stay
// in the order of SIM_AIR_RATE_CODES. Callers test for a negative result to refuse an unknown
// rate.
int AirRateCode(int baud) {
    const int rates[] = {1200, 2400, 4800, 9600, 19200, 38400};
    for (int i = 0; i < 6; ++i) {
        if (rates[i] == baud) return SIM_AIR_RATE_CODES[i];
    }
    return -1;
}

// The options are members so that ReadOptions can look each one up by object instead of repeating
// its name. Defaults are given as text and pass through the same checks as typed values. A new
// option must also be added to the parser in the constructor, or parsing rejects it as unknown.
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
    QCommandLineOption deafAfterSerial{"deaf-after-serial",
                                       "Fault: after its OK of a serial change the radio hears "
                                       "nothing for this long while it switches its line "
                                       "(default 0).",
                                       "ms", "0"};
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
    QCommandLineOption loopback{"loopback",
                                "Fault: a loopback plug and no radio: everything sent comes "
                                "straight back, at any line settings, and nothing answers."};
    QCommandLineOption flood{"flood", "Fault: send garbage continuously at the line rate."};
    QCommandLineOption lenientParity{
        "lenient-parity",
        "Hear a line whose parity a pseudo-terminal cannot show (even parity set without input "
        "parity checking looks like none) at both none and even, instead of as no parity."};
    QCommandLineOption strictParity{"strict-parity",
                                    "Accepted for older scripts: strict parity is the default."};
    QCommandLineOption channel{"channel", "Initial working channel (default 1).", "n", "1"};
    QCommandLineOption power{"power", "Initial power level 1-4 (default 4).", "n", "4"};
    QCommandLineOption airRate{"air-rate", "Initial air rate in bit/s (default 9600).", "rate",
                               "9600"};
    QCommandLineOption ignore{"ignore",
                              "Fault: hear these command codes (hex, comma-separated: 58,07) but "
                              "neither act on nor answer them.",
                              "codes"};
    QCommandLineOption help{{"h", "help"}, "Show this help and exit."};
    QCommandLineOption version{{"v", "version"}, "Show the version and exit."};

    Parser() {
        p.setApplicationDescription(DESCRIPTION);
        // With this, -baud means the same as --baud; by default Qt would read it as the four short
        // options b, a, u and d.
        p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        p.addOptions({name,         baud,  parity,        latency,      log,      writeReply,
                      drop,         split, splitPause,    echo,         loopback, garbage,
                      garbageBytes, flood, lenientParity, strictParity, channel,  power,
                      airRate,      help,  version});
        p.addOption(ignore);
        p.addOption(deafAfterSerial);
    }
};

// Returns the text of the first error, or an empty string when all is well. The options before the
// failing one are already stored by then, so o is usable only after an empty result.
QString ReadOptions(const Parser& ps, SimOptions& o) {
    const QCommandLineParser& p = ps.p;
    o.name = p.value(ps.name);
    if (!PortLink::IsValidName(o.name)) return "bad --name: " + o.name;
    // The numeric range only bounds the parsing; IsRadioBaud makes the real choice and reads the
    // value ParseInt has just stored, so the order matters. 5000 passes the first test and fails
    // the second.
    if (!ParseInt(p.value(ps.baud), 0, 1000000, &o.serial.baud) || !IsRadioBaud(o.serial.baud))
        return "bad --baud: " + p.value(ps.baud);
    const auto parity = ParseParity(p.value(ps.parity));
    if (!parity) return "bad --parity: " + p.value(ps.parity);
    o.serial.parity = *parity;
    if (!ParseInt(p.value(ps.latency), 0, 60000, &o.latencyMs))
        return "bad --latency: " + p.value(ps.latency);
    if (!ParseInt(p.value(ps.deafAfterSerial), 0, 60000, &o.deafAfterSerialMs))
        return "bad --deaf-after-serial: " + p.value(ps.deafAfterSerial);
    const auto mode = ParseWriteReplyMode(p.value(ps.writeReply));
    if (!mode) return "bad --write-reply: " + p.value(ps.writeReply);
    o.writeReply = *mode;
    if (!ParseInt(p.value(ps.drop), 0, 1000000, &o.dropEvery))
        return "bad --drop: " + p.value(ps.drop);
    if (!ParseInt(p.value(ps.splitPause), 0, 60000, &o.splitPauseMs))
        return "bad --split-pause: " + p.value(ps.splitPause);
    // Any byte value is accepted, including those outside the 1..32 of the frequency table.
    if (!ParseInt(p.value(ps.channel), 0, 255, &o.channel))
        return "bad --channel: " + p.value(ps.channel);
    if (!ParseInt(p.value(ps.power), 1, 4, &o.power)) return "bad --power: " + p.value(ps.power);
    int airBaud = 0;
    if (!ParseInt(p.value(ps.airRate), 0, 1000000, &airBaud) || AirRateCode(airBaud) < 0)
        return "bad --air-rate: " + p.value(ps.airRate);
    o.airRateCode = AirRateCode(airBaud);
    if (p.isSet(ps.ignore)) {
        // Repeated options add up: --ignore 58 --ignore 07 is read as "58,07". A list without any
        // code, such as a lone comma, is refused here, whereas a swap line may give an empty one.
        const auto codes = ParseCodes(p.values(ps.ignore).join(u','));
        if (!codes || codes->isEmpty()) return "bad --ignore: " + p.values(ps.ignore).join(u',');
        o.ignored = *codes;
    }
    o.log = p.isSet(ps.log);
    o.split = p.isSet(ps.split);
    o.echo = p.isSet(ps.echo);
    o.flood = p.isSet(ps.flood);
    o.loopback = p.isSet(ps.loopback);
    // Only the lenient option is looked at, so it wins when both are given.
    o.strictParity = !p.isSet(ps.lenientParity);
    // Explicit bytes take precedence over the default ones when both options are present.
    if (p.isSet(ps.garbageBytes)) {
        QByteArray hex = p.value(ps.garbageBytes).toLatin1();
        hex.replace(' ', "");
        o.garbage = QByteArray::fromHex(hex);
        // fromHex skips characters that are not hex digits, so the bytes are turned back into text
        // and compared. "00ZZ" yields the single byte 00, whose text "00" differs from the input,
        // and is refused. An odd number of digits fails as well, since toHex writes two per byte.
        // Spaces were removed above, so "00 FF" is fine.
        if (o.garbage.isEmpty() || o.garbage.toHex().toUpper() != hex.toUpper())
            return "bad --garbage-bytes: " + p.value(ps.garbageBytes);
    } else if (p.isSet(ps.garbage)) {
        o.garbage = RadioSim::DefaultGarbage();
    }
    return {};
}

}  // namespace

namespace {

// One key=value of a swap line into the request; false when the key or the value is bad.
bool ReadSwapSetting(const QString& key, const QString& value, SwapRequest& r) {
    // The ranges below repeat those in ReadOptions and have to be kept in step with them. A key
    // given twice takes the later value.
    int n = 0;
    if (key == "baud") {
        if (!ParseInt(value, 0, 1000000, &n) || !IsRadioBaud(n)) return false;
        r.baud = n;
    } else if (key == "parity") {
        // Stored before it is checked; on a bad value the field is left empty and the caller
        // throws the whole request away.
        r.parity = ParseParity(value);
        return r.parity.has_value();
    } else if (key == "channel") {
        if (!ParseInt(value, 0, 255, &n)) return false;
        r.channel = n;
    } else if (key == "power") {
        if (!ParseInt(value, 1, 4, &n)) return false;
        r.power = n;
    } else if (key == "air-rate") {
        if (!ParseInt(value, 0, 1000000, &n) || AirRateCode(n) < 0) return false;
        r.airRateCode = AirRateCode(n);
    } else if (key == "latency") {
        if (!ParseInt(value, 0, 60000, &n)) return false;
        r.latencyMs = n;
    } else if (key == "ignore") {
        // An empty value is valid and gives an empty list, which means the same as leaving the key
        // out: the next radio ignores nothing.
        r.ignored = ParseCodes(value);
        return r.ignored.has_value();
    } else if (key == "deaf-after-serial") {
        if (!ParseInt(value, 0, 60000, &n)) return false;
        r.deafAfterSerialMs = n;
    } else {
        return false;
    }
    return true;
}

// The reverse of AirRateCode: 0x96 gives "9600". The state holds a plain byte, so one that is not
// in the table is shown as its hex code instead of a rate.
QString AirRateText(int code) {
    const int rates[] = {1200, 2400, 4800, 9600, 19200, 38400};
    for (int i = 0; i < 6; ++i) {
        if (SIM_AIR_RATE_CODES[i] == code) return QString::number(rates[i]);
    }
    return QString("code 0x%1").arg(code, 2, 16, QChar('0'));
}

// ", ignores 58 07" when the radio ignores command codes.
QString IgnoredText(const QList<uint8_t>& codes) {
    QStringList hex;
    for (uint8_t code : codes) hex << QString("%1").arg(code, 2, 16, QChar('0')).toUpper();
    return hex.isEmpty() ? QString() : ", ignores " + hex.join(' ');
}

}  // namespace

// There are three outcomes: a blank line gives neither swap nor error, a bad line gives only an
// error, and a good one gives only a swap. "swap 500 baud=19200" yields a silence of 500 ms and
// that bit rate, with the other settings left unset.
ControlLineResult ParseControlLine(const QString& line) {
    ControlLineResult result;
    // Spaces separate the words, so none may stand inside a setting: in "ignore=58, 07" the "07"
    // becomes a word of its own and fails for want of an equals sign.
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return result;
    if (words[0] != "swap") {
        result.error =
            "unknown control line '" + line.trimmed() + "' (expected: swap SILENT_MS ...)";
        return result;
    }
    SwapRequest request;
    // The size is tested first, as words[1] does not exist for a bare "swap". Zero is allowed, and
    // the longest silence is one hour.
    if (words.size() < 2 || !ParseInt(words[1], 0, 3600000, &request.silentMs)) {
        result.error = "swap: bad or missing SILENT_MS in '" + line.trimmed() + "'";
        return result;
    }
    for (const QString& word : words.mid(2)) {
        const qsizetype eq = word.indexOf('=');
        // indexOf gives -1 without an equals sign and 0 when the key is empty, so one test refuses
        // both.
        if (eq <= 0 || !ReadSwapSetting(word.left(eq), word.mid(eq + 1), request)) {
            result.error = "swap: bad setting '" + word + "'";
            return result;
        }
    }
    // Assigned only once every setting has been read, so a bad word never leaves a half-filled
    // swap behind.
    result.swap = request;
    return result;
}

// Starts from a full copy, so fields not named below, such as mode and frameHead, carry over.
// Latency and deaf time are not part of RadioState and have to be applied to the simulator
// separately.
RadioState SwappedRadio(const RadioState& current, const SwapRequest& r, int radio) {
    RadioState next = current;
    next.serial.baud = r.baud.value_or(current.serial.baud);
    next.serial.parity = r.parity.value_or(current.serial.parity);
    next.channel = uint8_t(r.channel.value_or(current.channel));
    next.power = uint8_t(r.power.value_or(current.power));
    next.airRate = uint8_t(r.airRateCode.value_or(current.airRate));
    // The table depends on the radio number alone, not on the current one, so frequencies written
    // earlier are lost. For radio 1, channel 1 transmits at 433.126 MHz instead of 433.125.
    next.freqs = RadioState::FreqTable(radio);
    // Trim, test and ignored codes do not carry over from the old radio, unlike the settings
    // above.
    next.trim100Hz = 0;
    next.test = RadioTest::None;
    next.ignored = r.ignored.value_or(QList<uint8_t>());
    return next;
}

// The latency is passed in because the request may leave it unset and the state does not hold it.
QString DescribeSwap(const SwapRequest& r, const RadioState& next, int latencyMs) {
    const QString deaf =
        r.deafAfterSerialMs
            ? QString(", deaf %1 ms after a serial change").arg(*r.deafAfterSerialMs)
            : QString();
    return QString(
               "swap: silent for %1 ms, then %2, channel %3, power %4, air rate %5, "
               "latency %6 ms, channel 1 TX %7")
               .arg(r.silentMs)
               .arg(SerialText(next.serial))
               .arg(next.channel)
               .arg(next.power)
               .arg(AirRateText(next.airRate))
               .arg(latencyMs)
               .arg(FreqText(next.Freq(1).tx)) +
           deaf + IgnoredText(next.ignored);
}

// Empty text gives an empty list, not a failure; the callers decide whether that is acceptable.
// Order and repeated codes are kept.
std::optional<QList<uint8_t>> ParseCodes(const QString& text) {
    QList<uint8_t> codes;
    for (const QString& word : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint code = word.trimmed().toUInt(&ok, 16);
        // The length limit refuses forms that toUInt would take in base 16, such as "0x58" or
        // "058". One digit is enough: "7" is 0x07.
        if (!ok || code > 0xFF || word.trimmed().size() > 2) return std::nullopt;
        codes << uint8_t(code);
    }
    return codes;
}

SimOptionsResult ParseSimOptions(const QStringList& arguments) {
    Parser ps;
    SimOptionsResult result;
    // Built before parsing, so the text is there for the caller even when an error is returned.
    result.helpText = ps.p.helpText();
    // parse() reports a failure to the caller, where process() would print it and end the program.
    // It expects the program name as the first argument and skips it.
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
    // A request for help or the version skips the value checks, so "--help --baud 7" is no error.
    // An unknown option still is, as parsing has already refused it.
    if (!result.options.help && !result.options.version) {
        result.error = ReadOptions(ps, result.options);
    }
    return result;
}

// Meant to run before Start, which opens the line at the bit rate held in the state. Serial
// settings set this way do not emit SerialChanged.
void ApplySimOptions(const SimOptions& o, RadioSim& sim) {
    sim.SetSerial(o.serial);
    sim.SetLatency(o.latencyMs);
    sim.SetDeafAfterSerial(o.deafAfterSerialMs);
    sim.SetWriteReplyMode(o.writeReply);
    sim.SetDropEvery(o.dropEvery);
    // The tail length is not an option and stays at the default of 2 bytes, as the help text says.
    sim.SetSplitReplies(o.split, o.splitPauseMs);
    sim.SetEcho(o.echo);
    sim.SetLoopback(o.loopback);
    sim.SetGarbage(o.garbage);
    sim.SetStrictParity(o.strictParity);
    sim.State().channel = uint8_t(o.channel);
    sim.State().power = uint8_t(o.power);
    sim.State().airRate = uint8_t(o.airRateCode);
    sim.State().ignored = o.ignored;
}
