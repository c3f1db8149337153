/*
 * Runs the radio's end of a pseudo-terminal and publishes the symbolic link that leads to its
 * other end. Open sets up the descriptors, after which socket notifiers call OnReadable and
 * OnOpenWatch, and these turn activity on the line into signals. A step of Open that fails goes
 * through Fail, which keeps the message and closes whatever was already open. The PortLink
 * functions keep no state; Publish needs the slave path, so it comes after a successful Open.
 * Without Q_OS_UNIX, Open and Publish fail with a message and reads and writes do nothing.
 */
#include "sim/ptyline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QtGlobal>

#include "platform/portinfo.h"
#include "platform/simulatedports.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#endif
#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#endif

// NAMES is indexed by the enum value, so its order has to follow Parity: NoneOrEven is 3 and reads
// "none/even".
QString LineReading::Text() const {
    static const char* const NAMES[] = {"none", "odd", "even", "none/even"};
    return QString("%1 %2").arg(baud).arg(NAMES[int(parity)]);
}

PtyLine::PtyLine(QObject* parent) : QObject(parent) {}

PtyLine::~PtyLine() {
    Close();
}

#ifdef Q_OS_UNIX

namespace {

struct SpeedName {
    speed_t speed;
    int baud;
};
// Used in both directions. A rate missing here opens the line at 9600 and is reported as 0.
constexpr SpeedName SPEEDS[] = {{B300, 300},     {B600, 600},      {B1200, 1200},   {B2400, 2400},
                                {B4800, 4800},   {B9600, 9600},    {B19200, 19200}, {B38400, 38400},
                                {B57600, 57600}, {B115200, 115200}};

speed_t SpeedOf(int baud) {
    for (const SpeedName& s : SPEEDS) {
        if (s.baud == baud) return s.speed;
    }
    return B9600;
}

int BaudOf(speed_t speed) {
    for (const SpeedName& s : SPEEDS) {
        if (s.speed == speed) return s.baud;
    }
    return 0;
}

// Reads errno, so it must run before any other call can change it. In Fail(Errno(...)) the text is
// built before Fail closes the descriptors.
QString Errno(const char* what) {
    return QString("%1: %2").arg(what, strerror(errno));
}

// Reads the flags first so that the ones already set survive. Non-blocking mode is what lets the
// loop in OnReadable end with EAGAIN instead of hanging.
bool SetNonBlockingCloexec(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// Raw 8-bit line at the given rate, no parity flags, so a tool that opens it without setting
// the parity finds it clear.
bool MakeRaw(int fd, int baud) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    // CLOCAL ignores the modem lines, which a pseudo-terminal does not have; CREAD enables
    // reception.
    tio.c_cflag |= CLOCAL | CREAD;
    // cfmakeraw clears PARENB but leaves PARODD and CSTOPB alone, so they are cleared by hand. A
    // leftover PARODD would make Settings report odd parity.
    tio.c_cflag &= ~(PARENB | PARODD | CSTOPB);
    // Settings takes INPCK as a sign that the tool chose a parity, so it must start clear.
    tio.c_iflag &= ~INPCK;
    cfsetispeed(&tio, SpeedOf(baud));
    cfsetospeed(&tio, SpeedOf(baud));
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Takes the descriptor by reference and resets it to -1, so a second call does nothing.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

// Close does not touch error_, so the message outlives the clean-up.
bool PtyLine::Fail(const QString& what) {
    error_ = what;
    Close();
    return false;
}

bool PtyLine::Open(int baud) {
    // Opening again drops the previous terminal, and a link published for it then points at a dead
    // path.
    Close();
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return Fail(Errno("posix_openpt"));
    if (!SetNonBlockingCloexec(master_)) return Fail(Errno("fcntl"));
    // The other side can be opened only after both grantpt and unlockpt.
    if (grantpt(master_) != 0) return Fail(Errno("grantpt"));
    if (unlockpt(master_) != 0) return Fail(Errno("unlockpt"));
    const char* name = ptsname(master_);
    if (!name) return Fail(Errno("ptsname"));
    // Copied at once, since ptsname returns storage that a later call may overwrite.
    slavePath_ = QString::fromLocal8Bit(name);
    heldSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (heldSlave_ < 0) return Fail(Errno("open pseudo-terminal"));
    if (!MakeRaw(heldSlave_, baud)) return Fail(Errno("tcsetattr"));
#ifdef Q_OS_LINUX
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Added after the other side was opened above, so our own open is not reported as the tool's.
    // A failure here is not fatal: the line works, but PortOpened is not sent and old bytes are
    // not dropped.
    if (watch_ >= 0 && inotify_add_watch(watch_, name, IN_OPEN) < 0) CloseFd(watch_);
    if (watch_ >= 0) {
        watchNotifier_ = std::make_unique<QSocketNotifier>(watch_, QSocketNotifier::Read);
        connect(watchNotifier_.get(), &QSocketNotifier::activated, this, &PtyLine::OnOpenWatch);
    }
#endif
    readNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &PtyLine::OnReadable);
    error_.clear();
    return true;
}

// The notifiers go before the descriptors they watch, or they would be left watching a closed
// number that may be reused. slavePath_ and error_ keep their values.
void PtyLine::Close() {
    readNotifier_.reset();
    watchNotifier_.reset();
    CloseFd(watch_);
    CloseFd(heldSlave_);
    CloseFd(master_);  // the tool's side sees a hang-up, as with an unplugged adapter
}

// There is no retry. A full buffer gives -1 and a partial write gives a smaller count; both return
// false, and bytes already taken stay on the line.
bool PtyLine::Write(const QByteArray& bytes) {
    if (master_ < 0) return false;
    const ssize_t n = ::write(master_, bytes.constData(), size_t(bytes.size()));
    return n == bytes.size();
}

// A closed line or a failed query returns the default reading, baud 0 with Parity::None. This is
// the one case that yields None, as a successful query cannot tell it from even.
LineReading PtyLine::Settings() const {
    LineReading reading;
    termios tio{};
    if (master_ < 0 || tcgetattr(master_, &tio) != 0) return reading;
    reading.baud = BaudOf(cfgetospeed(&tio));
    const bool odd = tio.c_cflag & PARODD;
    // PARODD set means odd in both branches. With PARODD clear, INPCK decides: set gives Even,
    // clear gives NoneOrEven.
    if ((tio.c_cflag & PARENB) || (tio.c_iflag & INPCK)) {
        reading.parity = odd ? LineReading::Parity::Odd : LineReading::Parity::Even;
    } else {
        reading.parity = odd ? LineReading::Parity::Odd : LineReading::Parity::NoneOrEven;
    }
    return reading;
}

void PtyLine::OnReadable() {
    QByteArray bytes;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, int(n));
            continue;
        }
        // EAGAIN means the line is drained. After EINTR it is enough to stop too, as the notifier
        // fires again while bytes are waiting.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
        // With a descriptor of the other side held open this does not happen; if it does,
        // stop reading rather than spin on a line that stays readable.
        const QString cause = n == 0 ? QString("end of input") : Errno("read");
        readNotifier_->setEnabled(false);
        // Bytes read before the failure are still delivered, ahead of Failed.
        if (!bytes.isEmpty()) emit BytesArrived(bytes, Settings());
        emit Failed(cause);
        return;
    }
    // One signal for all the chunks, so a burst larger than buf arrives whole.
    if (!bytes.isEmpty()) emit BytesArrived(bytes, Settings());
}

void PtyLine::OnOpenWatch() {
#ifdef Q_OS_LINUX
    // Aligned because the buffer is read in place as inotify_event records.
    alignas(inotify_event) char buf[4096];
    bool opened = false;
    ssize_t n;
    // Drains the queue, so several opens that are waiting together give one PortOpened.
    while ((n = ::read(watch_, buf, sizeof buf)) > 0) {
        for (char* p = buf; p < buf + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->mask & IN_OPEN) opened = true;
            // Records vary in size: the fixed part plus len bytes of name.
            p += sizeof(inotify_event) + event->len;
        }
    }
    if (!opened) return;
    // Flushing the input of the held side drops what the radio wrote and nobody read. It comes
    // before the signal, so bytes a listener writes in answer to PortOpened are kept.
    tcflush(heldSlave_, TCIFLUSH);
    emit PortOpened();
#endif
}

namespace {

// A directory of ours: created with mode 0700 when missing, else it must be a real directory
// owned by this user and private (the fallback lives under the shared /tmp, and the tool
// lists nothing from a folder that is not).
bool EnsurePrivateDir(const QString& path, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0) return true;
    if (errno != EEXIST) {
        *error = Errno(native.constData());
        return false;
    }
    struct stat st {};
    // lstat rather than stat: a symbolic link to a directory fails S_ISDIR instead of being
    // followed.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        *error = QString("%1 is not a directory of this user").arg(path);
        return false;
    }
    if ((st.st_mode & 0777) != 0700) {
        *error = QString("%1 is not private (mode %2, wanted 0700)")
                     .arg(path)
                     .arg(st.st_mode & 0777, 4, 8, QChar('0'));
        return false;
    }
    return true;
}

}  // namespace

// error must point to a string; it is written only on failure.
bool PortLink::Publish(const QString& name, const QString& target, QString* error) {
    if (!IsValidName(name)) {
        *error = QString("bad port name '%1'").arg(name);
        return false;
    }
    if (SimulatedPorts::IsSystemPortName(name)) {
        *error = QString("'%1' is the name of a system port; the tool would not list it").arg(name);
        return false;
    }
    const QString dir = TCommSerialPortInfo::SimulatedPortDir();
    const QString parent = QFileInfo(dir).path();   // radiosetup/ or radiosetup-<uid>/
    const QString base = QFileInfo(parent).path();  // the runtime directory or /tmp
    if (!QDir().mkpath(base)) {
        *error = QString("cannot create %1").arg(base);
        return false;
    }
    // The parent comes first, because mkdir creates a single level.
    if (!EnsurePrivateDir(parent, error) || !EnsurePrivateDir(dir, error)) return false;
    // A new link under a temporary name, then renamed over the old one: never a moment
    // without a link, and a stale link of a killed simulator is replaced.
    // The temporary name is hidden (a leading dot), so the tool never lists it.
    const QByteArray link = QFile::encodeName(Path(name));
    // The process id keeps two simulators publishing the same name from sharing a temporary link.
    const QByteArray temp = QFile::encodeName(Path("." + name + ".new")) +
                            QByteArray::number(qint64(getpid()));
    ::unlink(temp.constData());
    // symlink fails if its name exists, hence the unlink before it. On failure the message is
    // built before the clean-up unlink, which could change errno.
    if (::symlink(QFile::encodeName(target).constData(), temp.constData()) != 0 ||
        ::rename(temp.constData(), link.constData()) != 0) {
        *error = Errno(link.constData());
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

void PortLink::Remove(const QString& name, const QString& target) {
    if (!IsValidName(name) || target.isEmpty()) return;
    const QByteArray native = QFile::encodeName(Path(name));
    char buf[4096];
    // readlink adds no terminating zero, so the text is cut to n bytes. If another simulator has
    // renamed its own link over this one, the targets differ and the link stays.
    const ssize_t n = ::readlink(native.constData(), buf, sizeof buf - 1);
    if (n > 0 && QByteArray(buf, int(n)) == QFile::encodeName(target)) ::unlink(native.constData());
}

#else  // no pseudo-terminals on this platform

bool PtyLine::Fail(const QString& what) {
    error_ = what;
    return false;
}
bool PtyLine::Open(int) {
    return Fail("pseudo-terminals are not available on this platform");
}
void PtyLine::Close() {}
bool PtyLine::Write(const QByteArray&) {
    return false;
}
LineReading PtyLine::Settings() const {
    return {};
}
void PtyLine::OnReadable() {}
void PtyLine::OnOpenWatch() {}
bool PortLink::Publish(const QString&, const QString&, QString* error) {
    *error = "pseudo-terminals are not available on this platform";
    return false;
}
void PortLink::Remove(const QString&, const QString&) {}

#endif

QString PortLink::Path(const QString& name) {
    return TCommSerialPortInfo::SimulatedPortDir() + "/" + name;
}

// The slash rules keep the link inside the port directory. The dot rule also keeps port names
// apart from the temporary names Publish builds, which go through Path without this check.
bool PortLink::IsValidName(const QString& name) {
    return !name.isEmpty() && !name.startsWith('.') && !name.contains('/') &&
           !name.contains('\\') && !name.contains(QChar(0));
}
