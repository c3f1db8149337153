// radiosim: the simulated radio as a program (see --help).
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>

#include "sim/controlinput.h"
#include "sim/radiosim.h"
#include "sim/simoptions.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace {

// At namespace scope because a signal handler gets no context: OnSignal writes to [1], the
// notifier reads from [0].
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// SIGINT, SIGTERM and SIGHUP end the event loop (through a pipe, as a handler may do nothing
// more), so the simulator's destructor removes the link.
bool QuitOnSignals(QCoreApplication& app) {
    if (::pipe(signalPipe) != 0) return false;
    for (int fd : signalPipe) fcntl(fd, F_SETFD, FD_CLOEXEC);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        app.quit();
    });
    // Installed only once the pipe and notifier exist, so the handler never writes to descriptor
    // -1. The zeroed flags leave out SA_RESTART, so a read interrupted by a signal can return
    // EINTR, which ControlInput::OnReadable accepts.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
    return true;
}

}  // namespace
#else
namespace {
bool QuitOnSignals(QCoreApplication&) {
    return true;
}
}  // namespace
#endif

namespace {

void PrintLine(FILE* out, const QString& line) {
    // The flush matters when stdout is a pipe or file: it is then fully buffered, and a reader
    // would get the lines late.
    std::fputs(qPrintable(line + "\n"), out);
    std::fflush(out);
}

QString Stamped(const RadioSim& sim, const QString& text) {
    // 1234.5 ms gives "  1234.500 -- " before the text. The text is put in last, so a percent sign
    // in it is not taken for a place marker.
    return QString("%1 -- %2").arg(sim.ElapsedMs(), 10, 'f', 3).arg(text);
}

// A line typed (or piped) to the running radio: a swap, or a complaint on stderr.
void OnControlLine(RadioSim& sim, const QString& line, int* radios) {
    const ControlLineResult parsed = ParseControlLine(line);
    if (!parsed.error.isEmpty()) PrintLine(stderr, "radiosim: " + parsed.error);
    // The error and the swap are looked at separately, so a complaint alone does not end the
    // function; a line that yields no swap changes nothing.
    if (!parsed.swap) return;
    const SwapRequest& request = *parsed.swap;
    // The counter is raised before use: the first swap passes 1, the second 2.
    const RadioState next = SwappedRadio(sim.State(), request, ++*radios);
    if (request.latencyMs) sim.SetLatency(*request.latencyMs);
    if (request.deafAfterSerialMs) sim.SetDeafAfterSerial(*request.deafAfterSerialMs);
    // Comes after SetLatency, so the line tells the new latency, and before Swap, so it precedes
    // whatever the swap itself prints.
    PrintLine(stdout, Stamped(sim, DescribeSwap(request, next, sim.Latency())));
    sim.Swap(request.silentMs, next);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("radiosim");
    QCoreApplication::setApplicationVersion(QString(RADIOSIM_VERSION));

    // Options are settled before a simulator exists: a bad one exits with 2, while a failed start
    // below exits with 1.
    const SimOptionsResult parsed = ParseSimOptions(QCoreApplication::arguments());
    if (!parsed.error.isEmpty()) {
        PrintLine(stderr, "radiosim: " + parsed.error + "\nTry 'radiosim --help'.");
        return 2;
    }
    if (parsed.options.help) {
        PrintLine(stdout, parsed.helpText);
        return 0;
    }
    if (parsed.options.version) {
        PrintLine(stdout, "radiosim " + QCoreApplication::applicationVersion());
        return 0;
    }

    RadioSim sim;
    ApplySimOptions(parsed.options, sim);
    // Connected after the options are applied and before Start, so the log covers what is emitted
    // from the start on, not the initial setup.
    if (parsed.options.log) {
        QObject::connect(&sim, &RadioSim::Recorded,
                         [](const SimRecord& r) { PrintLine(stdout, FormatRecord(r)); });
        QObject::connect(&sim, &RadioSim::SerialChanged, [&sim](const SerialSettings& s) {
            PrintLine(stdout, Stamped(sim, "serial settings now " + SerialText(s)));
        });
    }
    QObject::connect(&sim, &RadioSim::SwapEnded, [&sim] {
        PrintLine(stdout,
                  Stamped(sim, "swap: another radio on the line, " + SerialText(sim.Serial())));
    });
    // Declared before control, as sim is: locals are destroyed in reverse order, so the references
    // held by the LineRead handler outlast its sender.
    int radios = 0;
    ControlInput control(0);
    QObject::connect(&control, &ControlInput::LineRead,
                     [&sim, &radios](const QString& line) { OnControlLine(sim, line, &radios); });
    // Signals come first: one that arrives during Start waits in the pipe until the event loop
    // runs, instead of killing the program with the link in place. When the pipe fails, Start is
    // not called, and "cannot start" stands in for an empty error text.
    if (!QuitOnSignals(app) || !sim.Start(parsed.options.name)) {
        PrintLine(stderr, "radiosim: " + (sim.ErrorString().isEmpty() ? QString("cannot start")
                                                                      : sim.ErrorString()));
        return 1;
    }
    sim.SetFlood(parsed.options.flood);
    PrintLine(stdout,
              QString("radiosim: port %1 (%2 -> %3), %4, latency %5 ms")
                  .arg(sim.Name(), sim.LinkPath(), sim.SlavePath(), SerialText(sim.Serial()))
                  .arg(sim.Latency()));
    return app.exec();
}
