/*
 * Holds the command and reply tables and the lookups on them. Commands name their answers by code
 * only; AnswerBytes joins the two tables by looking each of those codes up among the replies. The
 * spans and pointers handed out refer to constant static tables, so they stay valid for the whole
 * run and nobody has to free them.
 */
#include "link/protocol.h"

#include <algorithm>

namespace protocol {

namespace {

using L = Layout;

// The parameter count has to agree with the layout: FreqWrite carries 1 + 4 + 4 = 9 bytes, which
// makes a frame of 15. The number behind the answer list has to equal the entries in it, since the
// array itself is always two long and filled up with 0. A row that ends there leaves
// answerNamesChannel false; CMD_READ_FREQ alone sets it.
constexpr Command kCommands[] = {
    {CMD_SET_CHANNEL, "CMD_SET_CHANNEL", "set channel", 4, L::Channel, {RPL_OK}, 1},
    {CMD_SET_AIR_RATE, "CMD_SET_AIR_RATE", "set air-rate", 2, L::AirRate, {RPL_OK}, 1},
    {CMD_READ_AIR_RATE, "CMD_READ_AIR_RATE", "read air-rate", 1, L::Zero, {RPL_AIR_RATE}, 1},
    {CMD_READ_CHANNEL, "CMD_READ_CHANNEL", "read channel", 1, L::Zero, {RPL_CHANNEL}, 1},
    {CMD_DETECT, "CMD_DETECT", "detect", 2, L::Zero, {RPL_DETECT}, 1},
    {CMD_SET_SERIAL, "CMD_SET_SERIAL", "set serial", 1, L::Serial, {RPL_OK}, 1},
    {CMD_SET_POWER, "CMD_SET_POWER", "set power", 1, L::Power, {RPL_OK}, 1},
    {CMD_FREQ_UP_1K, "CMD_FREQ_UP_1K", "frequency up 1 kHz", 1, L::Step1k, {}, 0},
    {CMD_FREQ_DOWN_1K, "CMD_FREQ_DOWN_1K", "frequency down 1 kHz", 1, L::Step1k, {}, 0},
    {CMD_READ_POWER, "CMD_READ_POWER", "read power", 1, L::Zero, {RPL_POWER}, 1},
    {CMD_WRITE_FREQ,
     "CMD_WRITE_FREQ",
     "write frequencies",
     9,
     L::FreqWrite,
     {RPL_OK, RPL_FREQ_WRITTEN},
     2},
    {CMD_READ_FREQ, "CMD_READ_FREQ", "read frequencies", 2, L::FreqRead, {RPL_FREQ}, 1, true},
    {CMD_TEST_RX, "CMD_TEST_RX", "receive test", 1, L::Zero, {}, 0},
    {CMD_TEST_CARRIER, "CMD_TEST_CARRIER", "carrier test", 1, L::Zero, {}, 0},
    {CMD_TEST_STOP, "CMD_TEST_STOP", "stop test", 1, L::Zero, {}, 0},
    {CMD_TEST_01, "CMD_TEST_01", "01 test", 1, L::Zero, {}, 0},
    {CMD_FREQ_UP_100, "CMD_FREQ_UP_100", "frequency up 0.1 kHz", 1, L::Zero, {}, 0},
    {CMD_FREQ_DOWN_100, "CMD_FREQ_DOWN_100", "frequency down 0.1 kHz", 1, L::Zero, {}, 0},
    {CMD_SET_MODE, "CMD_SET_MODE", "set mode", 1, L::Mode, {RPL_OK}, 1},
    {CMD_SET_FRAME_HEAD, "CMD_SET_FRAME_HEAD", "set frame-head", 1, L::FrameHead, {RPL_OK}, 1},
    {CMD_AIR_SET_CHANNEL, "CMD_AIR_SET_CHANNEL", "over-the-air channel", 4, L::Channel, {}, 0},
};

// The number is the parameter count, so RPL_FREQ with 9 makes a frame of 15 bytes. A reply code
// used in a command's answers needs a row here, or AnswerBytes passes over it.
constexpr Reply kReplies[] = {
    {RPL_OK, "RPL_OK", 0},           {RPL_AIR_RATE, "RPL_AIR_RATE", 1},
    {RPL_CHANNEL, "RPL_CHANNEL", 1}, {RPL_DETECT, "RPL_DETECT", 0},
    {RPL_POWER, "RPL_POWER", 1},     {RPL_FREQ_WRITTEN, "RPL_FREQ_WRITTEN", 0},
    {RPL_FREQ, "RPL_FREQ", 9},
};

}  // namespace

bool Command::AnsweredBy(uint8_t reply) const {
    // The search stops at answerCount, so the 0 that fills an unused place never counts as an
    // answer.
    return std::find(answers.begin(), answers.begin() + answerCount, reply) !=
           answers.begin() + answerCount;
}

// Takes the maximum over the possible answers, because which one will come is not known
// beforehand. CMD_WRITE_FREQ has two answers of 6 bytes each and gives 6; CMD_READ_FREQ gives 9 +
// 6 = 15.
int Command::AnswerBytes() const {
    int longest = 0;
    for (int i = 0; i < answerCount; ++i)
        if (const Reply* r = FindReply(answers[size_t(i)]))
            longest = std::max(longest, r->FrameBytes());
    return longest;
}

std::span<const Command> Commands() {
    return kCommands;
}

std::span<const Reply> Replies() {
    return kReplies;
}

const Command* FindCommand(uint8_t code) {
    // The first match wins, so a second row with the same code would never be found.
    for (const Command& c : kCommands)
        if (c.code == code) return &c;
    return nullptr;
}

const Reply* FindReply(uint8_t code) {
    for (const Reply& r : kReplies)
        if (r.code == code) return &r;
    return nullptr;
}

int BitRateIndex(int baud) {
    const auto it = std::find(BitRates.begin(), BitRates.end(), baud);
    return it == BitRates.end() ? -1 : int(it - BitRates.begin());
}

QString LineSettingsText(int baud, int parityIndex, int dataBits, int stopBits) {
    // An index outside the table, such as -1 for no selection, shows as no parity: 9600 with -1
    // gives "9600 8N1", with 1 "9600 8O1".
    const char letter = parityIndex >= 0 && parityIndex < int(Parities.size())
                            ? Parities[size_t(parityIndex)].letter
                            : 'N';
    return QStringLiteral("%1 %2%3%4")
        .arg(baud)
        .arg(dataBits)
        .arg(QLatin1Char(letter))
        .arg(stopBits);
}

}  // namespace protocol
