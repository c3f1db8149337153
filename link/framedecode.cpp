/*
 * Turns raw traffic bytes into readable parts. DecodeTraffic walks the bytes, gathers those that
 * start no valid frame into runs, and has each frame explained by CommandMeaning or ReplyMeaning,
 * according to the direction. These look the code up in the protocol tables and pick the text
 * helper that fits its parameters. Parameter bytes are read only after a test that enough bytes
 * are available.
 */
#include "link/framedecode.h"

#include <array>

#include "link/codes.h"
#include "link/frame.h"
#include "link/protocol.h"

namespace {

// The captions of the window's lists, "1200bps" .. "38400bps".
QString RateCaption(int index) {
    // The index is not checked here; the callers pass positions from their loops over the
    // six-entry rate tables.
    return QStringLiteral("%1bps").arg(protocol::BitRates[size_t(index)]);
}

QString Hex2(uint8_t byte) {
    // toUpper applies to the digits alone, so the prefix keeps its small x: 0xAB gives "0xAB", 7
    // gives "0x07".
    return QStringLiteral("0x") + QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

QString AirRateText(uint8_t code) {
    for (size_t i = 0; i < protocol::AirRateCodes.size(); ++i)
        if (protocol::AirRateCodes[i] == code) return RateCaption(int(i));
    return QStringLiteral("code %1 (not a rate)").arg(Hex2(code));
}

QString SerialSettingsText(uint8_t byte) {
    // Stays in place when the table has no such rate value, which is the case for 4 and 5.
    QString rate = QStringLiteral("rate %1?").arg(byte & 0x07);
    for (size_t i = 0; i < protocol::SerialRateValues.size(); ++i)
        if (protocol::SerialRateValues[i] == (byte & 0x07)) rate = RateCaption(int(i));
    // The mask 0x30 leaves four possible values and the table holds 0x00, 0x20 and 0x30, so 0x10
    // is the one left to this text.
    QString parity = QStringLiteral("parity 0x10?");
    for (const protocol::Parity& p : protocol::Parities)
        if (p.serialBits == (byte & 0x30)) parity = QString::fromLatin1(p.caption);
    QString text = rate + u' ' + parity;
    // 0xC8 covers the bits that belong to neither rate nor parity. If one is set, the whole byte
    // is shown as well: 0x48 gives "9600bps None (byte 0x48)".
    if (byte & 0xC8) text += QStringLiteral(" (byte %1)").arg(Hex2(byte));
    return text;
}

QString PowerText(uint8_t level) {
    // Levels count from 1 and the names from 0: level 3 takes PowerNames[2] and reads "level 3
    // (10DB)". The test also keeps level 0 from indexing at -1.
    if (level >= 1 && level <= 4)
        return QStringLiteral("level %1 (%2)")
            .arg(level)
            .arg(QString::fromLatin1(protocol::PowerNames[size_t(level - 1)]));
    return QStringLiteral("level %1 (no such level)").arg(level);
}

QString ChannelText(uint8_t channel) {
    return QStringLiteral("channel %1").arg(channel);
}

// Reads frame[4] to frame[12]: the channel, the transmit field at 5 and the receive field at 9.
// The caller must have checked that 13 bytes are available.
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
    const protocol::Command* c = protocol::FindCommand(code);
    return c ? QString::fromLatin1(c->name) : QString();
}
QString ReplyCodeName(uint8_t code) {
    const protocol::Reply* r = protocol::FindReply(code);
    return r ? QString::fromLatin1(r->name) : QString();
}

QString PackedFrequencyText(const uint8_t* field) {
    QString digits;
    bool packed = true;
    for (int i = 0; i < 4; ++i) {
        // The high nibble comes first, so the bytes 43 39 25 00 give the digits 43392500 and the
        // text "433.92500". With 4A as the first byte and zeros behind it the result is
        // "4A0.00000?".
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
            // The rate code is the second parameter here, behind the fixed 0x05; in the reply
            // RPL_AIR_RATE it is the first.
            if (hasP1) values = AirRateText(frame[5]);
            break;
        case CMD_SET_SERIAL:
            if (hasP0) values = SerialSettingsText(frame[4]);
            break;
        case CMD_SET_POWER:
            if (hasP0) values = PowerText(frame[4]);
            break;
        case CMD_WRITE_FREQ:
            // 13 is the four head bytes plus nine parameter bytes; the two sum bytes are not
            // needed for the text.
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
        // A received code that is no reply but a known command is explained as that command, so an
        // echoed command stays readable.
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
    // Closes the open run just before position at. Without an open run it does nothing, so two
    // adjacent frames get no empty part between them.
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
        // On failure the walk moves on by a single byte, so a frame behind stray bytes is still
        // found: 00 55 AA 02 07 00 09 gives a run of length 1 and a frame at offset 1 with length
        // 6.
        if (!IsValidFrameAt(bytes + i, n - i)) {
            if (runStart < 0) runStart = i;
            ++i;
            continue;
        }
        // The run goes into the list before the frame that ends it, which keeps the parts in order
        // of offset.
        endRun(i);
        TrafficPart frame;
        frame.offset = i;
        // Equals the size that IsValidFrameAt has checked against the remaining bytes, so i never
        // passes n.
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
    // Bytes left at the end, such as a frame cut off in the middle, become a last run.
    endRun(n);
    return parts;
}
