#include "link/framedecode.h"

#include <array>

#include "link/codes.h"
#include "link/frame.h"

namespace {

struct CodeName {
    uint8_t code;
    const char* name;
};

constexpr std::array<CodeName, 21> kCommands = {{
    {CMD_SET_CHANNEL, "CMD_SET_CHANNEL"},
    {CMD_SET_AIR_RATE, "CMD_SET_AIR_RATE"},
    {CMD_READ_AIR_RATE, "CMD_READ_AIR_RATE"},
    {CMD_READ_CHANNEL, "CMD_READ_CHANNEL"},
    {CMD_DETECT, "CMD_DETECT"},
    {CMD_SET_SERIAL, "CMD_SET_SERIAL"},
    {CMD_SET_POWER, "CMD_SET_POWER"},
    {CMD_FREQ_UP_1K, "CMD_FREQ_UP_1K"},
    {CMD_FREQ_DOWN_1K, "CMD_FREQ_DOWN_1K"},
    {CMD_READ_POWER, "CMD_READ_POWER"},
    {CMD_WRITE_FREQ, "CMD_WRITE_FREQ"},
    {CMD_READ_FREQ, "CMD_READ_FREQ"},
    {CMD_TEST_RX, "CMD_TEST_RX"},
    {CMD_TEST_CARRIER, "CMD_TEST_CARRIER"},
    {CMD_TEST_STOP, "CMD_TEST_STOP"},
    {CMD_TEST_01, "CMD_TEST_01"},
    {CMD_FREQ_UP_100, "CMD_FREQ_UP_100"},
    {CMD_FREQ_DOWN_100, "CMD_FREQ_DOWN_100"},
    {CMD_SET_MODE, "CMD_SET_MODE"},
    {CMD_SET_FRAME_HEAD, "CMD_SET_FRAME_HEAD"},
    {CMD_AIR_SET_CHANNEL, "CMD_AIR_SET_CHANNEL"},
}};

constexpr std::array<CodeName, 7> kReplies = {{
    {RPL_OK, "RPL_OK"},
    {RPL_AIR_RATE, "RPL_AIR_RATE"},
    {RPL_CHANNEL, "RPL_CHANNEL"},
    {RPL_DETECT, "RPL_DETECT"},
    {RPL_POWER, "RPL_POWER"},
    {RPL_FREQ_WRITTEN, "RPL_FREQ_WRITTEN"},
    {RPL_FREQ, "RPL_FREQ"},
}};

const char* const kRateNames[6] = {"1200bps", "2400bps",  "4800bps",
                                   "9600bps", "19200bps", "38400bps"};
const char* const kPowerNames[4] = {"0DB", "5DB", "10DB", "15DB"};

template <class A>
QString NameIn(const A& table, uint8_t code) {
    for (const CodeName& c : table)
        if (c.code == code) return QString::fromLatin1(c.name);
    return {};
}

QString Hex2(uint8_t byte) {
    return QStringLiteral("0x") + QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

QString AirRateText(uint8_t code) {
    for (int i = 0; i < 6; ++i)
        if (AIR_RATE_CODES[i] == code) return QString::fromLatin1(kRateNames[i]);
    return QStringLiteral("code %1 (not a rate)").arg(Hex2(code));
}

QString SerialSettingsText(uint8_t byte) {
    QString rate = QStringLiteral("rate %1?").arg(byte & 0x07);
    for (int i = 0; i < 6; ++i)
        if (SERIAL_RATE_VALUES[i] == (byte & 0x07)) rate = QString::fromLatin1(kRateNames[i]);
    const char* const parities[4] = {"None", "parity 0x10?", "Odd", "Even"};
    QString text = rate + u' ' + QString::fromLatin1(parities[(byte >> 4) & 0x03]);
    if (byte & 0xC8) text += QStringLiteral(" (byte %1)").arg(Hex2(byte));
    return text;
}

QString PowerText(uint8_t level) {
    if (level >= 1 && level <= 4)
        return QStringLiteral("level %1 (%2)")
            .arg(level)
            .arg(QString::fromLatin1(kPowerNames[level - 1]));
    return QStringLiteral("level %1 (no such level)").arg(level);
}

QString ChannelText(uint8_t channel) {
    return QStringLiteral("channel %1").arg(channel);
}

QString FrequencyPairText(const uint8_t* frame) {
    return ChannelText(frame[4]) + u' ' + PackedFrequencyText(frame + 5) + QStringLiteral(" / ") +
           PackedFrequencyText(frame + 9);
}

// Name plus values; the values need byte 4 (or 4..12) within avail.
QString WithValues(const QString& name, const QString& values) {
    return values.isEmpty() ? name : name + u' ' + values;
}

}  // namespace

QString CommandCodeName(uint8_t code) {
    return NameIn(kCommands, code);
}
QString ReplyCodeName(uint8_t code) {
    return NameIn(kReplies, code);
}

QString PackedFrequencyText(const uint8_t* field) {
    QString digits;
    bool packed = true;
    for (int i = 0; i < 4; ++i) {
        for (int nibble : {field[i] >> 4, field[i] & 0x0F}) {
            packed &= nibble <= 9;
            digits += QChar::fromLatin1("0123456789ABCDEF"[nibble]);
        }
    }
    // 8 digits in units of 10 Hz: MHz are the first three.
    QString text = digits.left(3) + u'.' + digits.mid(3);
    if (!packed) text += u'?';
    return text;
}

QString CommandMeaning(const uint8_t* frame, int avail) {
    const uint8_t code = frame[3];
    const QString name = CommandCodeName(code);
    if (name.isEmpty()) return QStringLiteral("code %1 (unknown)").arg(Hex2(code));
    const bool hasP0 = avail > 4, hasP1 = avail > 5;
    QString values;
    switch (code) {
        case CMD_SET_CHANNEL:
        case CMD_AIR_SET_CHANNEL:
        case CMD_READ_FREQ:
            if (hasP0) values = ChannelText(frame[4]);
            break;
        case CMD_SET_AIR_RATE:
            if (hasP1) values = AirRateText(frame[5]);
            break;
        case CMD_SET_SERIAL:
            if (hasP0) values = SerialSettingsText(frame[4]);
            break;
        case CMD_SET_POWER:
            if (hasP0) values = PowerText(frame[4]);
            break;
        case CMD_WRITE_FREQ:
            if (avail >= 13) values = FrequencyPairText(frame);
            break;
        case CMD_SET_MODE:
            if (hasP0) values = QStringLiteral("mode %1").arg(Hex2(frame[4]));
            break;
        case CMD_SET_FRAME_HEAD:
            if (hasP0) values = QStringLiteral("head %1").arg(Hex2(frame[4]));
            break;
        default:
            break;  // fixed parameters carry no value
    }
    return WithValues(name, values);
}

QString ReplyMeaning(const uint8_t* frame, int avail) {
    const uint8_t code = frame[3];
    const QString name = ReplyCodeName(code);
    if (name.isEmpty()) {
        if (!CommandCodeName(code).isEmpty()) return CommandMeaning(frame, avail);
        return QStringLiteral("code %1 (unknown)").arg(Hex2(code));
    }
    const bool hasP0 = avail > 4;
    QString values;
    switch (code) {
        case RPL_AIR_RATE:
            if (hasP0) values = AirRateText(frame[4]);
            break;
        case RPL_CHANNEL:
            if (hasP0) values = ChannelText(frame[4]);
            break;
        case RPL_POWER:
            if (hasP0) values = PowerText(frame[4]);
            break;
        case RPL_FREQ:
            // The tool ignores a frequency reply whose 13 bytes are not all received.
            values =
                avail >= 13 ? FrequencyPairText(frame) : QStringLiteral("(too short: ignored)");
            break;
        default:
            break;
    }
    return WithValues(name, values);
}

QList<TrafficPart> DecodeTraffic(const uint8_t* bytes, int n, TrafficDirection direction) {
    QList<TrafficPart> parts;
    int runStart = -1;
    auto endRun = [&](int at) {
        if (runStart < 0) return;
        TrafficPart run;
        run.offset = runStart;
        run.length = at - runStart;
        parts.append(run);
        runStart = -1;
    };
    int i = 0;
    while (i < n) {
        if (!IsValidFrameAt(bytes + i, n - i)) {
            if (runStart < 0) runStart = i;
            ++i;
            continue;
        }
        endRun(i);
        TrafficPart frame;
        frame.offset = i;
        frame.length = bytes[i + 2] + 4;
        frame.isFrame = true;
        frame.code = bytes[i + 3];
        if (direction == TrafficDirection::Sent) {
            frame.meaning = CommandMeaning(bytes + i, n - i);
        } else {
            frame.meaning = ReplyMeaning(bytes + i, n - i);
            frame.commandCodeReceived =
                ReplyCodeName(frame.code).isEmpty() && !CommandCodeName(frame.code).isEmpty();
        }
        parts.append(frame);
        i += frame.length;
    }
    endRun(n);
    return parts;
}
