/*
 * Decides what the radio does with one command frame and puts frames into words for the log.
 * Respond checks the lengths, then RespondKnown switches on the code byte, changes the caller's
 * RadioState and builds the replies. The Describe functions read frames through the same
 * accessors, which do no length checks of their own, so the checks have to come first. Nothing is
 * kept between calls. New serial settings are returned rather than stored, so that the caller can
 * still send the reply at the old ones.
 */
#include "sim/radiologic.h"

#include "sim/simcodes.h"
#include "sim/simframe.h"

using namespace simcodes;

namespace {

// Two header bytes, the length and the code come before the parameters; two more bytes follow
// them.
constexpr int PARAM_OFFSET = 4;
constexpr int STEP_1K = 100;  // 1 kHz in 10 Hz units
constexpr int STEP_100 = 10;  // 0.1 kHz

// The length byte counts two more than the parameters: 55 AA 03 24 00 00 27 has length 3, so one
// parameter. A length of 0 or 1 gives a negative count, which fails the comparison in Respond.
int ParamCount(const QByteArray& frame) {
    return uint8_t(frame.at(2)) - 2;
}
// i counts from 0 and must be below the checked parameter count. The cast keeps bytes from 0x80 up
// from turning negative.
uint8_t Param(const QByteArray& frame, int i) {
    return uint8_t(frame.at(PARAM_OFFSET + i));
}

// first is a parameter index, not a byte offset: in a frequency write TX starts at 1 and RX at 5.
PackedFreq ParamFreq(const QByteArray& frame, int first) {
    PackedFreq f{};
    for (int i = 0; i < 4; ++i) f[size_t(i)] = Param(frame, first + i);
    return f;
}

// TX before RX, the same order in which a frequency write carries them.
QByteArray FreqPairBytes(const FreqPair& pair) {
    QByteArray bytes;
    for (uint8_t b : pair.tx) bytes.append(char(b));
    for (uint8_t b : pair.rx) bytes.append(char(b));
    return bytes;
}

QByteArray Ok() {
    return SimFrame::Make(RPL_OK, {});
}

// Moves the working channel's two frequencies; a table entry that is not packed decimal, or a
// working channel outside the table, is only counted.
void Trim(RadioState& state, int tensOfHz) {
    // Counts in steps of 0.1 kHz, so 1 kHz up adds 10 and 0.1 kHz down subtracts 1. It runs before
    // the channel test so that the count changes in every case.
    state.trim100Hz += tensOfHz / STEP_100;
    if (!RadioState::IsFreqChannel(state.channel)) return;
    FreqPair& pair = state.Freq(state.channel);
    // The two are handled separately: one can move while the other stays put.
    for (PackedFreq* f : {&pair.tx, &pair.rx}) {
        const std::optional<uint32_t> value = UnpackFreq(*f);
        if (!value) continue;
        // Signed, so a step below zero is seen as such: 50 - 100 gives -50 and is refused instead
        // of wrapping to a huge value.
        const int64_t moved = int64_t(*value) + tensOfHz;
        // Eight decimal digits are all that four packed bytes hold. A step beyond either end
        // leaves the frequency as it was.
        if (moved >= 0 && moved <= 99999999) *f = PackFreq(uint32_t(moved));
    }
}

bool IsAirRateCode(uint8_t code) {
    for (uint8_t c : SIM_AIR_RATE_CODES) {
        if (c == code) return true;
    }
    return false;
}

// Parameters each command needs before the radio acts on it.
int NeededParams(uint8_t code) {
    switch (code) {
        case CMD_SET_AIR_RATE:
            // Only the second parameter is used, but it cannot be read without the first being
            // there.
            return 2;
        case CMD_WRITE_FREQ:
            // The channel, then four bytes each for TX and RX.
            return 9;
        case CMD_SET_CHANNEL:
        case CMD_SET_SERIAL:
        case CMD_SET_POWER:
        case CMD_READ_FREQ:
        case CMD_SET_MODE:
        case CMD_SET_FRAME_HEAD:
        case CMD_AIR_SET_CHANNEL:
            return 1;
        // Unknown codes need nothing here and so pass the length check; RespondKnown then leaves
        // them unanswered.
        default:
            return 0;
    }
}

QList<QByteArray> WriteFreqReplies(WriteReplyMode mode) {
    const QByteArray written = SimFrame::Make(RPL_FREQ_WRITTEN, {});
    switch (mode) {
        case WriteReplyMode::Written:
            return {written};
        case WriteReplyMode::Both:
            // Sent in this order, with the plain OK last.
            return {written, Ok()};
        case WriteReplyMode::Ok:
            break;
    }
    return {Ok()};
}

// Queries and frequency commands return from their case with their own replies. The other handled
// commands break out of the switch and share the OK at the end.
RadioAnswer RespondKnown(RadioState& state, const QByteArray& frame, WriteReplyMode mode) {
    const uint8_t code = uint8_t(frame.at(3));
    RadioAnswer answer;
    switch (code) {
        case CMD_DETECT:
            answer.replies = {SimFrame::Make(RPL_DETECT, {})};
            return answer;
        case CMD_READ_CHANNEL:
            answer.replies = {SimFrame::Make(RPL_CHANNEL, {state.channel})};
            return answer;
        case CMD_READ_AIR_RATE:
            answer.replies = {SimFrame::Make(RPL_AIR_RATE, {state.airRate})};
            return answer;
        case CMD_READ_POWER:
            answer.replies = {SimFrame::Make(RPL_POWER, {state.power})};
            return answer;
        case CMD_READ_FREQ: {
            const uint8_t channel = Param(frame, 0);
            // Tested before state.Freq is used; a channel outside the table gets no reply at all.
            if (!RadioState::IsFreqChannel(channel)) return answer;
            answer.replies = {SimFrame::Make(
                RPL_FREQ, QByteArray(1, char(channel)) + FreqPairBytes(state.Freq(channel)))};
            return answer;
        }
        case CMD_WRITE_FREQ: {
            const uint8_t channel = Param(frame, 0);
            if (!RadioState::IsFreqChannel(channel)) return answer;
            // Stored as received, without a check for packed decimal. Trim copes with that by
            // skipping an entry it cannot unpack.
            state.Freq(channel) = {ParamFreq(frame, 1), ParamFreq(frame, 5)};
            answer.replies = WriteFreqReplies(mode);
            return answer;
        }
        case CMD_SET_SERIAL:
            // state.serial stays as it is here; the change travels in the answer, to be made after
            // the OK has gone out.
            answer.newSerial = ApplySerialByte(Param(frame, 0), state.serial);
            break;
        case CMD_SET_CHANNEL:
            // Any byte is accepted. With a channel outside the frequency table, later trims are
            // only counted.
            state.channel = Param(frame, 0);
            break;
        case CMD_SET_AIR_RATE:
            // An unknown rate code leaves the rate alone but is still answered with OK. A power
            // outside 1 to 4 is treated the same way below.
            if (IsAirRateCode(Param(frame, 1))) state.airRate = Param(frame, 1);
            break;
        case CMD_SET_POWER:
            if (Param(frame, 0) >= 1 && Param(frame, 0) <= 4) state.power = Param(frame, 0);
            break;
        case CMD_SET_MODE:
            state.mode = Param(frame, 0);
            break;
        case CMD_SET_FRAME_HEAD:
            state.frameHead = Param(frame, 0);
            break;
        case CMD_FREQ_UP_1K:
            Trim(state, STEP_1K);
            break;
        case CMD_FREQ_DOWN_1K:
            Trim(state, -STEP_1K);
            break;
        case CMD_FREQ_UP_100:
            Trim(state, STEP_100);
            break;
        case CMD_FREQ_DOWN_100:
            Trim(state, -STEP_100);
            break;
        case CMD_TEST_RX:
            // Only the state changes here; RadioSim looks at it afterwards to start or stop the
            // RSSI bytes.
            state.test = RadioTest::Receive;
            break;
        case CMD_TEST_CARRIER:
            state.test = RadioTest::Carrier;
            break;
        case CMD_TEST_01:
            state.test = RadioTest::Pattern01;
            break;
        case CMD_TEST_STOP:
            state.test = RadioTest::None;
            break;
        default:
            return answer;  // the over-the-air channel change and unknown codes
    }
    answer.replies = {Ok()};
    return answer;
}

// Only the digits are upper-cased, so 10 becomes 0x0A and the prefix keeps its small x.
QString Hex2(uint8_t b) {
    return "0x" + QString("%1").arg(b, 2, 16, QChar('0')).toUpper();
}

// RATES runs parallel to SIM_AIR_RATE_CODES, so both need the same order and length. A code not in
// the table shows as bare hex.
QString AirRateText(uint8_t code) {
    static const char* const RATES[] = {"1200", "2400", "4800", "9600", "19200", "38400"};
    for (int i = 0; i < 6; ++i) {
        if (SIM_AIR_RATE_CODES[i] == code) return QString("%1 (%2)").arg(Hex2(code), RATES[i]);
    }
    return Hex2(code);
}

QString FreqPairText(const QByteArray& frame, int first) {
    return QString("TX %1 RX %2")
        .arg(FreqText(ParamFreq(frame, first)), FreqText(ParamFreq(frame, first + 4)));
}

struct CodeName {
    uint8_t code;
    const char* name;
};

// N comes from the array itself, so a longer table needs no other change. No match gives an empty
// string, which the callers take as "unknown".
template <size_t N>
QString NameOf(const CodeName (&names)[N], uint8_t code) {
    for (const CodeName& n : names) {
        if (n.code == code) return n.name;
    }
    return {};
}

}  // namespace

QString WriteReplyModeName(WriteReplyMode mode) {
    switch (mode) {
        case WriteReplyMode::Written:
            return "written";
        case WriteReplyMode::Both:
            return "both";
        case WriteReplyMode::Ok:
            break;
    }
    return "ok";
}

// Case and outer spaces are ignored, so " Both " is accepted. Anything else, empty text included,
// gives nullopt.
std::optional<WriteReplyMode> ParseWriteReplyMode(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == "ok") return WriteReplyMode::Ok;
    if (t == "written") return WriteReplyMode::Written;
    if (t == "both") return WriteReplyMode::Both;
    return std::nullopt;
}

RadioAnswer Respond(RadioState& state, const QByteArray& frame, WriteReplyMode mode) {
    // The size test has to come first, because the bytes at 2 and 3 are read right after it. Six
    // bytes is a frame without parameters. A frequency write with length 9 has 7 parameters where
    // 9 are needed, so it changes nothing and gets no reply. The length byte is not compared with
    // the real size here: the caller must pass a frame already found valid.
    if (frame.size() < 6 || ParamCount(frame) < NeededParams(uint8_t(frame.at(3)))) return {};
    return RespondKnown(state, frame, mode);
}

QString CommandName(uint8_t code) {
    static const CodeName NAMES[] = {{CMD_SET_CHANNEL, "SET_CHANNEL"},
                                     {CMD_SET_AIR_RATE, "SET_AIR_RATE"},
                                     {CMD_READ_AIR_RATE, "READ_AIR_RATE"},
                                     {CMD_READ_CHANNEL, "READ_CHANNEL"},
                                     {CMD_DETECT, "DETECT"},
                                     {CMD_SET_SERIAL, "SET_SERIAL"},
                                     {CMD_SET_POWER, "SET_POWER"},
                                     {CMD_FREQ_UP_1K, "FREQ_UP_1K"},
                                     {CMD_FREQ_DOWN_1K, "FREQ_DOWN_1K"},
                                     {CMD_READ_POWER, "READ_POWER"},
                                     {CMD_WRITE_FREQ, "WRITE_FREQ"},
                                     {CMD_READ_FREQ, "READ_FREQ"},
                                     {CMD_TEST_RX, "TEST_RX"},
                                     {CMD_TEST_CARRIER, "TEST_CARRIER"},
                                     {CMD_TEST_STOP, "TEST_STOP"},
                                     {CMD_TEST_01, "TEST_01"},
                                     {CMD_FREQ_UP_100, "FREQ_UP_100"},
                                     {CMD_FREQ_DOWN_100, "FREQ_DOWN_100"},
                                     {CMD_SET_MODE, "SET_MODE"},
                                     {CMD_SET_FRAME_HEAD, "SET_FRAME_HEAD"},
                                     {CMD_AIR_SET_CHANNEL, "AIR_SET_CHANNEL"}};
    return NameOf(NAMES, code);
}

QString ReplyName(uint8_t code) {
    static const CodeName NAMES[] = {{RPL_OK, "OK"},           {RPL_AIR_RATE, "AIR_RATE"},
                                     {RPL_CHANNEL, "CHANNEL"}, {RPL_DETECT, "DETECT"},
                                     {RPL_POWER, "POWER"},     {RPL_FREQ_WRITTEN, "FREQ_WRITTEN"},
                                     {RPL_FREQ, "FREQ"}};
    return NameOf(NAMES, code);
}

QString DescribeCommand(const QByteArray& frame) {
    if (frame.size() < 6) return "SHORT FRAME";
    const uint8_t code = uint8_t(frame.at(3));
    const QString name = CommandName(code);
    if (name.isEmpty()) return "UNKNOWN " + Hex2(code);
    if (ParamCount(frame) < NeededParams(code)) return name + " (too short)";
    switch (code) {
        case CMD_SET_CHANNEL:
        case CMD_AIR_SET_CHANNEL:
        case CMD_READ_FREQ:
        case CMD_SET_POWER:
            return QString("%1 %2").arg(name).arg(Param(frame, 0));
        case CMD_SET_AIR_RATE:
            return name + " " + AirRateText(Param(frame, 1));
        case CMD_SET_SERIAL: {
            // A rate value the radio does not know shows as "?".
            const uint8_t value = Param(frame, 0);
            // Starts from baud 0 instead of the radio's own rate, so a value that sets no rate can
            // be told from one that does.
            const SerialSettings s = ApplySerialByte(value, {0, SimParity::None});
            const QString baud = s.baud ? QString::number(s.baud) : QString("?");
            // Bits 4 and 5 carry the parity, and the pattern 0x10 is shown as unknown: 0x13 & 0x30
            // is 0x10.
            const QString parity = (value & 0x30) == 0x10 ? QString("?") : ParityName(s.parity);
            return QString("%1 %2 (%3 %4)").arg(name, Hex2(value), baud, parity);
        }
        case CMD_SET_MODE:
        case CMD_SET_FRAME_HEAD:
            return name + " " + Hex2(Param(frame, 0));
        case CMD_WRITE_FREQ:
            return QString("%1 %2 %3").arg(name).arg(Param(frame, 0)).arg(FreqPairText(frame, 1));
        default:
            return name;
    }
}

QString DescribeReply(const QByteArray& frame) {
    if (frame.size() < 6) return "SHORT FRAME";
    const uint8_t code = uint8_t(frame.at(3));
    const QString name = ReplyName(code);
    if (name.isEmpty()) return "UNKNOWN " + Hex2(code);
    switch (code) {
        case RPL_CHANNEL:
        case RPL_POWER:
            // Parameter 0 is at index 4, which exists even in the shortest frame let through
            // above.
            return QString("%1 %2").arg(name).arg(Param(frame, 0));
        case RPL_AIR_RATE:
            return name + " " + AirRateText(Param(frame, 0));
        case RPL_FREQ:
            // Nine parameters on top of the six bytes of an empty frame.
            if (frame.size() < 15) return name + " (too short)";
            return QString("%1 %2 %3").arg(name).arg(Param(frame, 0)).arg(FreqPairText(frame, 1));
        default:
            return name;
    }
}

QString HexBytes(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
