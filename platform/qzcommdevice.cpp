#include "platform/qzcommdevice.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cstring>

#include "platform/errors.h"
#include "platform/openerror.h"
#include "platform/portinfo.h"
#include "platform/simulatedports.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#endif

// The driver's receive error counters as last read; unsupported where the driver has none.
struct TQzCommDevice::LineCounters {
    bool supported = false;
    int frame = 0;
    int parity = 0;
    int overrun = 0;
    int brk = 0;
};

namespace {

QSerialPort::Parity ToQt(TParity parity) {
    switch (parity) {
        case ptOddParity:
            return QSerialPort::OddParity;
        case ptEvenParity:
            return QSerialPort::EvenParity;
        case ptNoParity:
            break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits ToQt(TStopBits stopBits) {
    return stopBits == sbTwoStopBit ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

#ifdef Q_OS_LINUX
// Whether the current user lacks read or write access to path (root never does).
bool AccessDenied(const QString& path) {
    return access(path.toLocal8Bit().constData(), R_OK | W_OK) != 0 && errno == EACCES;
}

// A pseudo-terminal (a simulated radio) has no line: its driver keeps 8 data bits without
// parity whatever is asked, and QSerialPort reports that as a refused setting.
bool IsPseudoTerminal(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    const unsigned int deviceMajor = major(info.st_rdev);
    constexpr unsigned int kBsdSlaveMajor = 3;
    constexpr unsigned int kUnix98SlaveFirst = 136;
    constexpr unsigned int kUnix98SlaveLast = 143;
    return deviceMajor == kBsdSlaveMajor ||
           (deviceMajor >= kUnix98SlaveFirst && deviceMajor <= kUnix98SlaveLast);
}

// With parity on, the driver checks it on input (INPCK), so parity errors reach the error
// counters. A pseudo-terminal keeps this flag although it drops the parity bits, which is how
// a simulated radio at the other end tells even parity from none.
void EnableParityCheck(int fd, bool on) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return;
    const termios before = tio;
    if (on) {
        tio.c_iflag |= INPCK;
    } else {
        // QSerialPort's no parity clears only PARENB; an odd flag left from an earlier odd
        // setting changes nothing on a real line but reads as odd parity on a pseudo-terminal.
        tio.c_iflag &= ~tcflag_t(INPCK);
        tio.c_cflag &= ~tcflag_t(PARODD);
    }
    if (tio.c_iflag != before.c_iflag || tio.c_cflag != before.c_cflag) {
        tcsetattr(fd, TCSANOW, &tio);
    }
}
#endif

}  // namespace

TQzCommDevice::TQzCommDevice(QObject* parent)
    : ICommDevice(parent),
      port_(std::make_unique<QSerialPort>()),
      counters_(std::make_unique<LineCounters>()) {
    packageTimer_.setSingleShot(true);
    packageTimer_.setTimerType(Qt::PreciseTimer);
    connect(&packageTimer_, &QTimer::timeout, this, &TQzCommDevice::OnPackageTimeout);
    watchTimer_.setInterval(WatchInterval);
    connect(&watchTimer_, &QTimer::timeout, this, &TQzCommDevice::OnWatch);
    readSlice_.setTimerType(Qt::PreciseTimer);
    connect(&readSlice_, &QTimer::timeout, this, &TQzCommDevice::OnReadSliceEnd);
    connect(port_.get(), &QSerialPort::readyRead, this, &TQzCommDevice::OnReadyRead);
    connect(port_.get(), &QSerialPort::bytesWritten, this, &TQzCommDevice::OnBytesWritten);
    connect(port_.get(), &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { OnError(int(e)); });
}

TQzCommDevice::~TQzCommDevice() {
    port_->disconnect(this);
    Close();
}

bool TQzCommDevice::Active() const {
    return port_->isOpen();
}

void TQzCommDevice::SetActive(bool active) {
    if (active == Active()) return;
    if (active) {
        Open();
    } else {
        Close();
    }
}

QString TQzCommDevice::DevicePath(const QString& portNo) {
    if (portNo.contains(u'/')) return portNo;
#ifdef Q_OS_WIN
    return portNo;  // COMn, or a path with backslashes
#else
    if (const auto simulated = SimulatedPorts::Find(portNo)) return simulated->device;
    return "/dev/" + portNo;
#endif
}

void TQzCommDevice::Open() {
    const QString name = PortNo();
    if (ByteSize() < 5 || ByteSize() > 8) {
        throw ECommError(PortCause::Refused(name, PortCause::Setting::DataBits, ByteSize()));
    }
    if (name.trimmed().isEmpty()) throw ECommError(PortCause::NotFound(name));
    // A simulated radio's name is checked now, not trusted from when the list was read.
    const auto simulated = SimulatedPorts::Find(name);
    QString path = simulated ? simulated->device : DevicePath(name);
#ifndef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists()) throw ECommError(PortCause::NotFound(name));
    // Open the node itself, so that every name of one device shares one lock.
    path = info.canonicalFilePath();
#endif
    OpenPort(path);
    try {
        // The terminal may have ended and its number gone to another program since the check.
        if (simulated && !SimulatedPorts::StillTrusted(*simulated, int(port_->handle()))) {
            throw ECommError(PortCause::NotFound(name));
        }
        ApplySettings();
    } catch (...) {
        Close();
        throw;
    }
    ++openSerial_;
    openPath_ = path;
    WatchForHangUp();
    FindPortReadNotifier();
}

void TQzCommDevice::FindPortReadNotifier() {
    // QSerialPort reads from the event loop through a read notifier of its own, a child of the
    // port; an earlier open's may still wait for deletion, disabled. Where none is found the
    // port is read a wake-up at a time.
    portReadNotifier_ = nullptr;
    for (QSocketNotifier* notifier : port_->findChildren<QSocketNotifier*>()) {
        if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled() &&
            notifier->socket() == qintptr(port_->handle())) {
            portReadNotifier_ = notifier;
        }
    }
}

void TQzCommDevice::WatchForHangUp() {
#ifdef Q_OS_UNIX
    // The event loop's own poll of the port reports a hang-up or an error of the line (POLLHUP,
    // POLLERR) to an exception notifier, so a wake-up with bytes costs no call of its own.
    hangUp_ = std::make_unique<QSocketNotifier>(qintptr(port_->handle()),
                                                QSocketNotifier::Exception);
    connect(hangUp_.get(), &QSocketNotifier::activated, this, &TQzCommDevice::OnHangUp);
#else
    // Elsewhere a vanished device is looked for now and then.
    watchTimer_.start();
#endif
}

void TQzCommDevice::OnHangUp() {
    hangUp_->setEnabled(false);  // the condition stays: one notice is enough
    if (Active() && !losing_) LoseLater();
}

bool TQzCommDevice::OpenQtPort(const QString& path) {
    if (port_->open(QIODevice::ReadWrite)) return true;
#ifdef Q_OS_LINUX
    // QSerialPort also takes a lock file named after the device node (LCK..pts_3), and a
    // program closing its port removes that file just after its descriptor. A terminal number
    // freed in that moment can go straight to a new device, which is then refused by a lock
    // that is about to go. Such a lock is waited out briefly; a holder that stays is refused.
    QDeadlineTimer grace(kLockGraceMs);
    while (port_->error() == QSerialPort::PermissionError && !AccessDenied(path) &&
           !grace.hasExpired()) {
        port_->clearError();
        QThread::msleep(kLockRetryMs);
        if (port_->open(QIODevice::ReadWrite)) return true;
    }
#else
    Q_UNUSED(path);
#endif
    return false;
}

void TQzCommDevice::OpenPort(const QString& path) {
    const QString name = PortNo();
    port_->setPortName(path);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!OpenQtPort(path)) {
        const QSerialPort::SerialPortError error = port_->error();
        const QString detail = port_->errorString();
        port_->clearError();
        switch (error) {
            case QSerialPort::DeviceNotFoundError:
                throw ECommError(PortCause::NotFound(name));
            case QSerialPort::PermissionError:
#ifdef Q_OS_LINUX
                // QSerialPort says the same for a held lock and a refused access.
                if (AccessDenied(path)) {
                    throw ECommError(CommErrorText::PermissionDeniedFor(name, path));
                }
#endif
                throw ECommError(PortCause::InUse(name));
            default:
                throw ECommError(PortCause::OpenFailed(name, detail));
        }
    }
#ifdef Q_OS_LINUX
    // Root passes TIOCEXCL, so a second holder is also looked for through flock, which
    // terminal programs take as well.
    if (flock(int(port_->handle()), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        Close();
        throw ECommError(PortCause::InUse(name));
    }
#endif
}

void TQzCommDevice::ApplySettings() {
    const QString name = PortNo();
    using S = PortCause::Setting;
    auto refuse = [&](S setting, int value = 0) {
        throw ECommError(PortCause::Refused(name, setting, value));
    };
#ifdef Q_OS_LINUX
    const bool framingFixed = IsPseudoTerminal(int(port_->handle()));
#else
    const bool framingFixed = false;
#endif
    if (!port_->setBaudRate(Baud())) refuse(S::BitRate, Baud());
    if (!port_->setDataBits(QSerialPort::DataBits(ByteSize())) && !framingFixed) {
        refuse(S::DataBits, ByteSize());
    }
    if (!port_->setParity(ToQt(Parity())) && !framingFixed) refuse(S::Parity);
#ifdef Q_OS_LINUX
    EnableParityCheck(int(port_->handle()), Parity() != ptNoParity);
#endif
    if (!port_->setStopBits(ToQt(StopBits()))) refuse(S::StopBits);
    if (!port_->setFlowControl(QSerialPort::NoFlowControl)) refuse(S::FlowControl);
    // A pseudo-terminal has no modem lines and refuses these; the port stays usable.
    port_->setDataTerminalReady(true);
    port_->setRequestToSend(true);
    port_->clearError();
    *counters_ = LineCounters();
#ifdef Q_OS_LINUX
    serial_icounter_struct icount{};
    if (ioctl(int(port_->handle()), TIOCGICOUNT, &icount) == 0) {
        *counters_ = {true, icount.frame, icount.parity, icount.overrun, icount.brk};
    }
#endif
}

void TQzCommDevice::Close() {
    hangUp_.reset();  // before the descriptor it watches is closed
    readSlice_.stop();
    awaitedBytes_ = 0;
    portReadNotifier_ = nullptr;  // the port deletes it on close
    packageTimer_.stop();
    watchTimer_.stop();
    current_.clear();
    queue_.clear();
    pendingWrites_.clear();
    openPath_.clear();
    losing_ = false;
    ++openSerial_;
    if (port_->isOpen()) port_->close();
    port_->clearError();
}

int TQzCommDevice::WritePackage(const uint8_t* data, int count) {
    if (!Active() || losing_ || !data || count <= 0 || count > PackageSize) return 0;
    if (pendingWrites_.size() >= QueueSize) return 0;
    // QSerialPort copies the bytes into its own buffer and sends them from the event loop.
    const qint64 written = port_->write(reinterpret_cast<const char*>(data), count);
    if (written != count) return 0;
    pendingWrites_.append(count);
    return count;
}

void TQzCommDevice::Drain(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (Active() && port_->bytesToWrite() > 0 && !deadline.hasExpired())
        if (!port_->waitForBytesWritten(int(deadline.remainingTime()))) break;
}

int TQzCommDevice::ReadPackage(uint8_t* buffer, int size) {
    if (!Active() || queue_.isEmpty()) return 0;
    const QByteArray package = queue_.takeFirst();
    if (!buffer || size <= 0) return 0;
    const int count = std::min(int(package.size()), size);
    std::memcpy(buffer, package.constData(), size_t(count));
    return count;
}

void TQzCommDevice::OnReadyRead() {
    if (!Active() || losing_) return;
    const QByteArray bytes = port_->readAll();
    if (bytes.isEmpty()) {
        // A hung-up line reports readiness with nothing to read.
        if (DeviceGone()) LoseLater();
        return;
    }
    const bool awaited = awaitedBytes_ > 0;
    Take(bytes.constData(), bytes.size());
    const auto now = std::chrono::steady_clock::now();
    if (!awaited && now - lastRead_ < std::chrono::milliseconds(ReadSlice)) ReadInSlices();
    lastRead_ = now;
}

void TQzCommDevice::SetAwaitedBytes(int count) {
    awaitedBytes_ = Active() ? std::max(count, 0) : 0;
#ifdef Q_OS_LINUX
    if (awaitedBytes_ == 0 || !readSlice_.isActive() || !portReadNotifier_) return;
    // Awaited bytes during a slice: reading goes back to the notifier, which wakes at once for
    // what the slice has not read yet.
    readSlice_.stop();
    portReadNotifier_->setEnabled(true);
#endif
}

void TQzCommDevice::Take(const char* bytes, qsizetype count) {
    awaitedBytes_ = int(std::max<qsizetype>(awaitedBytes_ - count, 0));
    const qsizetype room = PackageSize - current_.size();
    if (room > 0) current_.append(bytes, std::min(room, count));
    packageTimer_.start(PackageInterval());
    CheckLineErrors();
}

// At 38400 bit/s a byte comes every 260 us, and each wake-up of the thread costs more than the
// byte's own handling. While bytes come close together the port's own read notifier rests and
// the port is read once a slice, so a slice's bytes cost one wake-up; the first quiet slice
// hands reading back to the notifier.
void TQzCommDevice::ReadInSlices() {
#ifdef Q_OS_LINUX
    if (!portReadNotifier_ || readSlice_.isActive()) return;
    portReadNotifier_->setEnabled(false);
    readSlice_.start(ReadSlice);
#endif
}

void TQzCommDevice::OnReadSliceEnd() {
#ifdef Q_OS_LINUX
    if (!Active() || losing_ || !portReadNotifier_) {
        readSlice_.stop();
        return;
    }
    char bytes[PackageSize];
    const ssize_t count = ::read(int(port_->handle()), bytes, sizeof bytes);
    if (count > 0) {
        Take(bytes, count);
        lastRead_ = std::chrono::steady_clock::now();
        return;  // the slice timer repeats
    }
    readSlice_.stop();
    if (count < 0 && errno != EAGAIN && errno != EINTR && DeviceGone()) {
        LoseLater();
        return;
    }
    portReadNotifier_->setEnabled(true);
#endif
}

void TQzCommDevice::OnPackageTimeout() {
    if (current_.isEmpty()) return;
    const bool queued = queue_.size() < QueueSize;
    if (queued) queue_.append(current_);
    current_.clear();
    if (queued) emit Package(EV_PACKAGE);
}

void TQzCommDevice::OnBytesWritten(qint64 bytes) {
    while (bytes > 0 && !pendingWrites_.isEmpty()) {
        const qint64 taken = std::min(bytes, pendingWrites_.first());
        pendingWrites_.first() -= taken;
        bytes -= taken;
        if (pendingWrites_.first() == 0) pendingWrites_.removeFirst();
    }
}

void TQzCommDevice::OnError(int error) {
    if (!Active() || losing_) return;
    switch (QSerialPort::SerialPortError(error)) {
        case QSerialPort::ResourceError:
            LoseLater();
            break;
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
            if (DeviceGone()) LoseLater();
            break;
        default:
            break;
    }
}

void TQzCommDevice::OnWatch() {
    if (Active() && !losing_ && DeviceGone()) Lose(PortCause::Vanished(PortNo()));
}

void TQzCommDevice::CheckLineErrors() {
#ifdef Q_OS_LINUX
    if (!counters_->supported) return;
    serial_icounter_struct icount{};
    if (ioctl(int(port_->handle()), TIOCGICOUNT, &icount) != 0) return;
    const LineCounters now{true, icount.frame, icount.parity, icount.overrun, icount.brk};
    const bool grew = now.frame > counters_->frame || now.parity > counters_->parity ||
                      now.overrun > counters_->overrun || now.brk > counters_->brk;
    *counters_ = now;
    if (grew) Later(&TQzCommDevice::EmitLineError);
#endif
}

bool TQzCommDevice::DeviceGone() const {
#ifdef Q_OS_LINUX
    pollfd watch{int(port_->handle()), POLLIN, 0};
    if (poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL))) return true;
    return !openPath_.isEmpty() && !QFileInfo::exists(openPath_);
#else
    return false;
#endif
}

void TQzCommDevice::Later(void (TQzCommDevice::*fn)()) {
    const quint64 serial = openSerial_;
    QMetaObject::invokeMethod(
        this,
        [this, serial, fn] {
            if (serial == openSerial_ && Active()) (this->*fn)();
        },
        Qt::QueuedConnection);
}

void TQzCommDevice::LoseLater() {
    if (losing_) return;
    losing_ = true;
    Later(&TQzCommDevice::LoseNow);
}

void TQzCommDevice::LoseNow() {
    Lose(PortCause::Vanished(PortNo()));
}

void TQzCommDevice::EmitLineError() {
    emit Package(EV_LINE_ERROR);
}

void TQzCommDevice::Lose(const PortCause& cause) {
    Close();
    emit CommNotify(EV_LINE_ERROR);
    emit DeviceLost(cause);
}
