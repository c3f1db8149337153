/*
 * Turns the traffic of radio sessions into lines of text. SessionTrace registers for sessions as
 * they are made and, for each, listens to what it sends and receives; every such event is
 * formatted at once by SentTraceLine or ReceivedTraceLine and passed to print_.
 */
#include "cli/trace.h"

#include <QStringList>

#include "link/framedecode.h"
#include "platform/commdevice.h"
#include "radio/session.h"

namespace {

QString Hex(const uint8_t* bytes, int n) {
    // fromRawData does not copy the bytes, which is enough because toHex builds its own array
    // within the statement.
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), n).toHex(' ').toUpper());
}

// The frames of the bytes by name and values, and the runs of bytes that form none.
QStringList Decoded(const uint8_t* bytes, int n, TrafficDirection direction) {
    QStringList parts;
    for (const TrafficPart& part : DecodeTraffic(bytes, n, direction)) {
        if (!part.isFrame)
            parts << QStringLiteral("no frame (bytes: %1)").arg(part.length);
        else if (part.commandCodeReceived)
            parts << part.meaning + QStringLiteral(" (a command code received: an echo?)");
        else
            parts << part.meaning;
    }
    return parts;
}

QString Line(double ms, const QString& where, const char* direction, const QString& hex,
             const QStringList& meaning) {
    // The time is right-aligned in 9 characters with one decimal, and the direction is padded to
    // 8, the length of "received", so the bytes start in the same column for both directions.
    QString line = QStringLiteral("trace %1 ms %2 %3")
                       .arg(ms, 9, 'f', 1)
                       .arg(where)
                       .arg(QLatin1String(direction), -8);
    if (!hex.isEmpty()) line += u' ' + hex;
    if (!meaning.isEmpty()) line += QStringLiteral("  ") + meaning.join(QStringLiteral("; "));
    return line;
}

// The port and the line settings it is open at: "ttySIM0 19200 8E1".
QString Where(const RadioSession& session) {
    return session.Port() + u' ' + session.Line().Text();
}

}  // namespace

QString SentTraceLine(double ms, const QString& where, const SentFrame& frame) {
    QStringList meaning = Decoded(frame.bytes, frame.count, TrafficDirection::Sent);
    if (!frame.written) meaning << QStringLiteral("refused by the device");
    return Line(ms, where, "sent", Hex(frame.bytes, frame.count), meaning);
}

QString ReceivedTraceLine(double ms, const QString& where, const ReceivedPackage& package) {
    QStringList meaning;
    if (package.notifyType & EV_LINE_ERROR) meaning << QStringLiteral("line error");
    // A package can report a line error without carrying bytes; then there is nothing to call
    // discarded.
    if (package.discarded && package.count > 0)
        meaning << QStringLiteral("discarded (after a line error)");
    meaning << Decoded(package.bytes, package.count, TrafficDirection::Received);
    return Line(ms, where, "received", Hex(package.bytes, package.count), meaning);
}

SessionTrace::SessionTrace(PrintFn print) : print_(std::move(print)) {
    // Started before registering, so Ms() is valid from the first event.
    clock_.start();
    watch_ = RadioSession::Made().Add([this](RadioSession& session) {
        session.Sent().Add([this, &session](const SentFrame& frame) {
            // Where is asked per event, so a change of line settings shows in the next line.
            print_(SentTraceLine(Ms(), Where(session), frame));
        });
        session.Received().Add([this, &session](const ReceivedPackage& package) {
            print_(ReceivedTraceLine(Ms(), Where(session), package));
        });
    });
}

SessionTrace::~SessionTrace() {
    RadioSession::Made().Remove(watch_);
}
