/*
 * Turns radio settings into short fixed texts; a power level outside 1 to 4 keeps its number but
 * gets "?" as its name.
 */
#include "radio/settings.h"

#include "link/protocol.h"

QString PowerText(uint8_t level) {
    const QString name = level >= 1 && level <= 4
                             ? QString::fromLatin1(protocol::PowerNames[size_t(level - 1)])
                             : QStringLiteral("?");
    return QStringLiteral("%1 (%2)").arg(level).arg(name);
}

QString ModeText(uint8_t mode) {
    return mode == protocol::ModeBytes[0] ? QStringLiteral("transparent")
                                          : QStringLiteral("frame-head");
}

QString SerialText(const LineSettings& line) {
    return QStringLiteral("%1,%2").arg(line.baud).arg(line.ParityWord());
}

QString FrameHeadText(uint8_t head) {
    // Padded to two digits, so a head of 7 gives "07".
    return QStringLiteral("%1").arg(head, 2, 16, QChar('0')).toUpper();
}
