/*
 * Builds one English sentence from a RadioFailure. FailureEnglish has KindEnglish choose a
 * template by the failure's kind and fill it from the fields that kind uses, then adds how far a
 * table write got. The other functions word single parts of a failure, and none of them keeps
 * state.
 */
#include "radio/failurewords.h"

#include <QStringList>

#include "link/codes.h"
#include "link/protocol.h"
#include "platform/openerror.h"

namespace {
QString Words(const char* text) {
    return QString::fromUtf8(text);
}

QString KindEnglish(const RadioFailure& f, const QString& verb) {
    using namespace failure_words;
    switch (f.kind) {
        case FailureKind::NoAnswer:
            return Words(kNoAnswer).arg(verb, AskedText(f)).arg(f.waitMs);
        case FailureKind::Mismatch:
            // One arg call fills all three places at once, so a "%2" inside a compared text is not
            // taken for a placeholder.
            return Words(kMismatch).arg(MismatchedText(f), f.read, f.expected);
        case FailureKind::PortOpen:
            return Words(kPortOpen).arg(f.port, CommErrorText::Worded(f.cause));
        case FailureKind::PortLost:
            return Words(kPortLost).arg(f.port, CommErrorText::Worded(f.cause));
        case FailureKind::Interrupted:
            break;
        case FailureKind::Echo:
            return Words(kLineEchoes).arg(verb, f.port);
        case FailureKind::NoRadio:
            return Words(kNoRadio).arg(f.port);
        case FailureKind::NoRadioEcho:
            return Words(kNoRadioEcho).arg(f.port);
        case FailureKind::BadFrequency:
            return Words(kNotDecimal).arg(verb, ChannelRuns(f.channels));
        case FailureKind::BadValue:
            return Words(kBadValue).arg(verb, f.setting, ValueHex(f.value));
    }
    return Words(kInterrupted);
}
}  // namespace

QString AskedText(const RadioFailure& f) {
    if (f.command == CMD_READ_FREQ)
        return QStringLiteral("read channel %1 frequencies").arg(f.channel);
    if (f.command == CMD_WRITE_FREQ)
        return QStringLiteral("write channel %1 frequencies").arg(f.channel);
    // A detect without line settings falls through to the command table's short name; a code the
    // table lacks is shown as a decimal number.
    if (f.command == CMD_DETECT && f.line)
        return QStringLiteral("detect at %1").arg(f.line->Text());
    const protocol::Command* command = protocol::FindCommand(f.command);
    return command ? QLatin1String(command->shortName) : QString::number(f.command);
}

QString MismatchedText(const RadioFailure& f) {
    return f.setting.isEmpty() ? QStringLiteral("channel %1").arg(f.channel) : f.setting;
}

// Runs follow the order given, so the list should be ascending: 1, 2, 3, 7 gives "1-3, 7". An
// empty list gives an empty text.
QString ChannelRuns(const QList<int>& channels) {
    QStringList runs;
    for (qsizetype i = 0; i < channels.size();) {
        qsizetype j = i;
        while (j + 1 < channels.size() && channels[j + 1] == channels[j] + 1) ++j;
        runs << (j == i ? QString::number(channels[i])
                        : QStringLiteral("%1-%2").arg(channels[i]).arg(channels[j]));
        i = j + 1;
    }
    return runs.join(QStringLiteral(", "));
}

QString ValueHex(uint8_t value) {
    return QStringLiteral("%1").arg(value, 2, 16, QChar('0')).toUpper();
}

QString FailureEnglish(const RadioFailure& f, const QString& verb) {
    QString words = KindEnglish(f, verb);
    // Tests for presence, not for a count above zero: a stored 0 still gives "0 channels written,
    // channel 1 not confirmed".
    if (f.written)
        words += QStringLiteral("; ") +
                 Words(failure_words::kHalfWritten).arg(*f.written).arg(*f.written + 1);
    return words;
}
