/*
 * Turns a radio's reported state into profile text, a parameter section followed by the TX and RX
 * tables, and encodes that text in code page 936 for a file.
 */
#include "radio/profilewriter.h"

#include <QStringEncoder>

#include "platform/errors.h"
#include "radio/profile.h"

namespace {

constexpr char kCodePage[] = "GBK";  // code page 936

// Each entry ends with CRLF, the last one too, so the extra CRLF that ProfileText puts between
// sections leaves one blank line.
QString Section(const QString& name, const QStringList& entries) {
    return u'[' + name + QStringLiteral("]\r\n") + entries.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\n");
}

}  // namespace

QString ProfileText(const RadioReadout& state) {
    const QStringList parameters = {
        QStringLiteral("channel=%1").arg(state.channel),
        QStringLiteral("power=%1").arg(state.power),
        QStringLiteral("air-rate=%1").arg(state.airRate),
        QStringLiteral("serial=%1").arg(SerialText(state.line)),
    };
    QStringList tx, rx;
    for (int n = 1; n <= FrequencyPlan::Channels; ++n) {
        tx << QStringLiteral("TX%1=%2").arg(n).arg(state.table.Tx(n));
        rx << QStringLiteral("RX%1=%2").arg(n).arg(state.table.Rx(n));
    }
    return Section(ParameterSection, parameters) + QStringLiteral("\r\n") +
           Section(QStringLiteral("TX"), tx) + QStringLiteral("\r\n") +
           Section(QStringLiteral("RX"), rx);
}

QByteArray ProfileBytes(const RadioReadout& state) {
    QStringEncoder encoder(kCodePage);
    // Checked first: the text holds a section name outside ASCII, which needs this code page.
    if (!encoder.isValid()) throw Exception(QStringLiteral("code page 936 is not available"));
    return encoder.encode(ProfileText(state));
}
