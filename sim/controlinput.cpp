#include "sim/controlinput.h"

#include <QSocketNotifier>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// A job in the background that reads its terminal is stopped; one that is not the terminal's
// foreground job leaves it alone. A closed descriptor is not watched: the pseudo-terminal
// opened later could get its number.
bool MayRead(int fd) {
    if (fcntl(fd, F_GETFD) < 0) return false;
    return !isatty(fd) || tcgetpgrp(fd) == getpgrp();
}

}  // namespace

ControlInput::ControlInput(int fd, QObject* parent) : QObject(parent), fd_(fd) {
    if (!MayRead(fd_)) return;
    // Sent to the background later, a read fails (EIO) instead of stopping the program.
    std::signal(SIGTTIN, SIG_IGN);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ControlInput::OnReadable);
}

void ControlInput::OnReadable() {
    // One read for each wake-up: the descriptor is shared with whoever started the program, so
    // it is not switched to non-blocking reads.
    char buf[1024];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) return;
    if (n <= 0) {
        StopReading();
        return;
    }
    pending_.append(buf, int(n));
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
        pending_.remove(0, end + 1);
        emit LineRead(line);
    }
}

#else  // no control input on this platform

ControlInput::ControlInput(int fd, QObject* parent) : QObject(parent), fd_(fd) {}
void ControlInput::OnReadable() {}

#endif

ControlInput::~ControlInput() = default;

bool ControlInput::IsReading() const {
    return notifier_ && notifier_->isEnabled();
}

void ControlInput::StopReading() {
    if (notifier_) notifier_->setEnabled(false);  // not deleted: this may run in its signal
    if (!pending_.trimmed().isEmpty()) emit LineRead(QString::fromUtf8(pending_).trimmed());
    pending_.clear();
}
