// radioctl: the radio setup tool for scripts and production lines (see radioctl --help).
#include <QCoreApplication>

#include "cli/radioctl.h"
#include "radio/session.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int sig) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    // A second Ctrl+C ends the program at once.
    std::signal(sig, SIG_DFL);
}

// SIGINT, SIGTERM and SIGHUP (the terminal closed) become a stop request on the event loop
// (through a pipe, as a handler may do nothing more), so the running command closes the port
// and reports how far it got.
void StopOnSignals(QCoreApplication& app) {
    // A closed pipe shows as a failed write, which stops the command like Ctrl+C.
    std::signal(SIGPIPE, SIG_IGN);
    if (::pipe(signalPipe) != 0) return;
    for (int fd : signalPipe) fcntl(fd, F_SETFD, FD_CLOEXEC);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        StopRequest::Instance().Request();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

}  // namespace
#else
namespace {
void StopOnSignals(QCoreApplication&) {}
}  // namespace
#endif

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("radioctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RADIOSETUP_VERSION));
    StopOnSignals(app);
    return RunRadioctl(QCoreApplication::arguments());
}
