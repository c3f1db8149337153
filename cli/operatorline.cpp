#include "cli/operatorline.h"

#include <QByteArray>
#include <QEventLoop>
#include <cstdio>

#include "radio/session.h"

#ifdef Q_OS_UNIX
#include <poll.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

// What was read past the last line end, kept for the next call.
QByteArray& Pending() {
    static QByteArray pending;
    return pending;
}

// Takes the first whole line out of the pending bytes.
std::optional<QString> TakeLine() {
    QByteArray& pending = Pending();
    const qsizetype end = pending.indexOf('\n');
    if (end < 0) return std::nullopt;
    QByteArray line = pending.left(end);
    pending.remove(0, end + 1);
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

// Reads what the input holds now, without waiting; false at its end.
bool ReadAvailable() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0) return true;
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) Pending().append(buffer, n);
    return n > 0;
}

}  // namespace

bool TakeRetryLine() {
    ReadAvailable();
    const qsizetype end = Pending().indexOf('\n');
    if (end < 0 || Pending().left(end).trimmed().toLower() != "retry") return false;
    return TakeLine().has_value();
}

std::optional<QString> ReadOperatorLine() {
    StopRequest& stop = StopRequest::Instance();
    bool ended = false;
    while (!stop.Requested()) {
        if (auto line = TakeLine()) return line;
        if (ended) {
            if (Pending().isEmpty()) return std::nullopt;
            const QString last = QString::fromUtf8(Pending());  // a last line without its end
            Pending().clear();
            return last;
        }
        // The input is read only when it has bytes, so Ctrl+C still ends the wait.
        QEventLoop loop;
        QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0)
                Pending().append(buffer, n);
            else
                ended = true;  // the end of the input (or an error: no more lines will come)
            loop.quit();
        });
        QObject::connect(&stop, &StopRequest::Requested_, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return std::nullopt;
}

#else

std::optional<QString> ReadOperatorLine() {
    char buffer[1024];
    if (StopRequest::Instance().Requested() || !std::fgets(buffer, sizeof buffer, stdin))
        return std::nullopt;
    return QString::fromLocal8Bit(buffer).trimmed();
}

bool TakeRetryLine() {
    return false;
}

#endif
