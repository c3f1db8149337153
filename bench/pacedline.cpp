/*
 * Stands between the tool's port and the radio's terminal and passes bytes on at the pace of the
 * tool's line settings. Start creates a pseudo-terminal for the tool, publishes it under the port
 * name and opens the radio's terminal as the far end. Bytes read at either end are queued with a
 * due time, and one timer, aimed at the earliest due time of both directions, wakes OnTick to
 * write them. Socket notifiers drive all of this from the event loop. Off Linux, Start just fails
 * with a message.
 */
#include "bench/pacedline.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include "sim/ptyline.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

struct Speed {
    speed_t code;
    int baud;
};
constexpr Speed SPEEDS[] = {{B1200, 1200},   {B2400, 2400},   {B4800, 4800},   {B9600, 9600},
                            {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};

// A speed outside the table counts as 9600, so CharTime never divides by zero, even for B0.
int BaudOf(speed_t code) {
    for (const Speed& s : SPEEDS) {
        if (s.code == code) return s.baud;
    }
    return 9600;
}

// Call it straight after the failing call. In Start the text is built before Fail runs Stop, whose
// close calls could change errno.
QString Errno(const char* what) {
    return QString("%1: %2").arg(what, strerror(errno));
}

// Raw mode stops the terminal from echoing, editing or translating bytes; CLOCAL ignores modem
// lines and CREAD enables receiving. 9600 holds until other settings are applied.
bool MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetspeed(&tio, B9600);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Leaving -1 behind makes a second Stop harmless: it cannot close a number the system has since
// given to another file.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Needs a non-blocking descriptor, or the loop would hang once the input is drained. End of file
// and errors also just end it, so an empty result can mean either.
QByteArray ReadAll(int fd) {
    QByteArray bytes;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) bytes.append(buf, int(n));
    return bytes;
}

}  // namespace

PacedLine::PacedLine(QObject* parent) : QObject(parent) {}

PacedLine::~PacedLine() {
    Stop();
}

// Stop leaves error_ alone, so the reason outlives the cleanup of a half-finished Start.
bool PacedLine::Fail(const QString& what) {
    error_ = what;
    Stop();
    return false;
}

bool PacedLine::Start(const QString& portName, const QString& radioSlavePath) {
    Stop();
    toolMaster_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (toolMaster_ < 0) return Fail(Errno("posix_openpt"));
    if (grantpt(toolMaster_) != 0 || unlockpt(toolMaster_) != 0) return Fail(Errno("unlockpt"));
    const char* slave = ptsname(toolMaster_);
    if (!slave) return Fail(Errno("ptsname"));
    linkTarget_ = QString::fromLocal8Bit(slave);
    // Holding a slave end open keeps the master from reporting a hang-up whenever the tool closes
    // its port, so the tool can close and reopen it.
    toolSlaveHeld_ = ::open(slave, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (toolSlaveHeld_ < 0 || !MakeRaw(toolSlaveHeld_)) return Fail(Errno("tool terminal"));
    radioSide_ = ::open(radioSlavePath.toLocal8Bit().constData(),
                        O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (radioSide_ < 0 || !MakeRaw(radioSide_)) return Fail(Errno("radio terminal"));
    timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer_ < 0) return Fail(Errno("timerfd_create"));
    // Published only once both terminals are raw and the timer exists. portName_ is set after
    // success, so Stop removes no link that this Start failed to publish.
    if (!PortLink::Publish(portName, linkTarget_, &error_)) return Fail(error_);
    portName_ = portName;
    // Each direction is named for its destination and holds the descriptor it writes to: bytes
    // read from toolMaster_ leave through radioSide_.
    toRadio_ = {radioSide_, {}, {}};
    toTool_ = {toolMaster_, {}, {}};
    toolNotifier_ = std::make_unique<QSocketNotifier>(toolMaster_, QSocketNotifier::Read);
    radioNotifier_ = std::make_unique<QSocketNotifier>(radioSide_, QSocketNotifier::Read);
    timerNotifier_ = std::make_unique<QSocketNotifier>(timer_, QSocketNotifier::Read);
    connect(toolNotifier_.get(), &QSocketNotifier::activated, this, &PacedLine::OnToolReadable);
    connect(radioNotifier_.get(), &QSocketNotifier::activated, this, &PacedLine::OnRadioReadable);
    connect(timerNotifier_.get(), &QSocketNotifier::activated, this, &PacedLine::OnTick);
    error_.clear();
    return true;
}

void PacedLine::Stop() {
    // The notifiers go before the descriptors they watch are closed, and the link goes before the
    // terminal it points to.
    toolNotifier_.reset();
    radioNotifier_.reset();
    timerNotifier_.reset();
    if (!portName_.isEmpty()) PortLink::Remove(portName_, linkTarget_);
    portName_.clear();
    CloseFd(timer_);
    CloseFd(radioSide_);
    CloseFd(toolSlaveHeld_);
    CloseFd(toolMaster_);
    toRadio_ = {};
    toTool_ = {};
}

PacedLine::Clock::duration PacedLine::CharTime() const {
    termios tio{};
    // The master reports the settings the tool made on its slave. If they cannot be read, the zero
    // duration makes bytes due at once.
    if (tcgetattr(toolMaster_, &tio) != 0) return {};
    // Linux pseudo-terminals do not keep PARENB, so PARODD or INPCK is taken as a sign of parity
    // too.
    const bool parity = (tio.c_cflag & (PARENB | PARODD)) || (tio.c_iflag & INPCK);
    // Start bit, 8 data bits, optional parity and stop bits: 10 bits at 9600 last about 1.04 ms,
    // 12 bits 1.25 ms.
    const int bits = 1 + 8 + (parity ? 1 : 0) + ((tio.c_cflag & CSTOPB) ? 2 : 1);
    const double seconds = double(bits) / BaudOf(cfgetospeed(&tio));
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The radio reads the line settings off its own terminal: give it the tool's.
void PacedLine::MirrorSettings() {
    termios tool{}, radio{};
    if (tcgetattr(toolMaster_, &tool) != 0 || tcgetattr(radioSide_, &radio) != 0) return;
    // Only parity, stop bits and speed cross over; the rest of the radio terminal's raw mode
    // stays.
    const tcflag_t cflags = PARODD | CSTOPB | PARENB;
    termios next = radio;
    next.c_cflag = (radio.c_cflag & ~cflags) | (tool.c_cflag & cflags);
    next.c_iflag = (radio.c_iflag & ~tcflag_t(INPCK)) | (tool.c_iflag & INPCK);
    cfsetispeed(&next, cfgetospeed(&tool));
    cfsetospeed(&next, cfgetospeed(&tool));
    if (next.c_cflag != radio.c_cflag || next.c_iflag != radio.c_iflag ||
        cfgetospeed(&next) != cfgetospeed(&radio)) {
        tcsetattr(radioSide_, TCSANOW, &next);
    }
}

void PacedLine::OnToolReadable() {
    const QByteArray bytes = ReadAll(toolMaster_);
    if (bytes.isEmpty()) return;  // the tool closed its end; the held end keeps the line up
    // Done before queueing, so the radio's terminal has the tool's settings by the time these
    // bytes reach it.
    MirrorSettings();
    Queue(toRadio_, bytes);
}

void PacedLine::OnRadioReadable() {
    const QByteArray bytes = ReadAll(radioSide_);
    if (!bytes.isEmpty()) Queue(toTool_, bytes);
}

void PacedLine::Queue(Direction& d, const QByteArray& bytes) {
    const Clock::duration charTime = CharTime();
    // An idle line starts now, a busy one after its last queued byte. At 1.04 ms each, three bytes
    // on an idle line fall due after 1.04, 2.08 and 3.12 ms; one arriving at 2 ms waits until
    // 4.16.
    Clock::time_point start = std::max(Clock::now(), d.lineFree);
    for (char b : bytes) {
        start += charTime;
        d.pending.push_back({b, start});
    }
    d.lineFree = start;
    Arm();
}

void PacedLine::SendDue(Direction& d, Clock::time_point now) {
    QByteArray out;
    // Due times never decrease within a queue, so the first byte not yet due ends the search.
    // Bytes due together leave in one write.
    while (!d.pending.empty() && d.pending.front().due <= now) {
        out.append(d.pending.front().byte);
        d.pending.pop_front();
    }
    if (out.isEmpty()) return;
    [[maybe_unused]] const ssize_t n = ::write(d.outFd, out.constData(), size_t(out.size()));
}

void PacedLine::OnTick() {
    uint64_t expirations = 0;
    // Reading clears the expiry; otherwise the descriptor stays readable and the notifier keeps
    // firing.
    [[maybe_unused]] const ssize_t n = ::read(timer_, &expirations, sizeof expirations);
    const Clock::time_point now = Clock::now();
    SendDue(toRadio_, now);
    SendDue(toTool_, now);
    Arm();
}

void PacedLine::Arm() {
    Clock::time_point next = Clock::time_point::max();
    for (const Direction* d : {&toRadio_, &toTool_}) {
        if (!d->pending.empty()) next = std::min(next, d->pending.front().due);
    }
    // With both queues empty the zero value disarms the timer.
    itimerspec wake{};
    if (next != Clock::time_point::max()) {
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch());
        wake.it_value.tv_sec = time_t(ns.count() / 1000000000);
        wake.it_value.tv_nsec = long(ns.count() % 1000000000);
        // An all-zero time would disarm the timer instead of firing it, hence the 1 ns.
        if (wake.it_value.tv_sec == 0 && wake.it_value.tv_nsec == 0) wake.it_value.tv_nsec = 1;
    }
    // Absolute time requires Clock to share CLOCK_MONOTONIC's origin; a due time already past
    // fires at once.
    timerfd_settime(timer_, TFD_TIMER_ABSTIME, &wake, nullptr);
}

#else  // pacing needs Linux pseudo-terminals and timerfd

PacedLine::PacedLine(QObject* parent) : QObject(parent) {}
PacedLine::~PacedLine() = default;
bool PacedLine::Start(const QString&, const QString&) {
    error_ = "a paced line needs Linux";
    return false;
}
// Start creates no notifiers here, so these empty bodies only complete the class.
void PacedLine::Stop() {}
void PacedLine::OnToolReadable() {}
void PacedLine::OnRadioReadable() {}
void PacedLine::OnTick() {}
void PacedLine::Queue(Direction&, const QByteArray&) {}
void PacedLine::SendDue(Direction&, Clock::time_point) {}
void PacedLine::Arm() {}
void PacedLine::MirrorSettings() {}
PacedLine::Clock::duration PacedLine::CharTime() const {
    return {};
}
bool PacedLine::Fail(const QString& what) {
    error_ = what;
    return false;
}

#endif
