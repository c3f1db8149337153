// The real serial device on pseudo-terminals: the test holds the master side, the device
// opens the slave. Line settings read back from the terminal, open failures and their causes,
// package cutting and its timing, writes, and a device that hangs up while open.

#include <dlfcn.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "platform/errors.h"
#include "platform/portinfo.h"
#include "platform/qzcommdevice.h"
#include "tests/portfolder.h"
#include "tests/ptypair.h"

// A pseudo-terminal's driver keeps 8 data bits without parity whatever it is asked (and the C
// library reports the difference as an error). To see the framing the device asks of a real
// UART driver, this test stands in for tcsetattr and tcgetattr, which QSerialPort calls
// through the C library: while emulation is on, the data bits and parity last asked of a
// terminal are kept per device and read back as a UART would hold them.
namespace uart {
bool emulate = false;
std::map<dev_t, tcflag_t> framing;
constexpr tcflag_t kFramingBits = CSIZE | PARENB | PARODD;

bool DeviceOf(int fd, dev_t* device) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    *device = info.st_rdev;
    return true;
}

// The framing the device last asked for on the terminal at path, or ~0 when none.
tcflag_t FramingOf(const QString& path) {
    struct stat info {};
    if (stat(path.toLocal8Bit().constData(), &info) != 0) return ~tcflag_t(0);
    const auto it = framing.find(info.st_rdev);
    return it == framing.end() ? ~tcflag_t(0) : it->second;
}
}  // namespace uart

extern "C" int tcsetattr(int fd, int action, const termios* tio) {
    using Real = int (*)(int, int, const termios*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcsetattr"));
    dev_t device;
    if (uart::emulate && tio && uart::DeviceOf(fd, &device)) {
        // Keep the framing asked for, and hand the terminal the framing it keeps anyway.
        uart::framing[device] = tio->c_cflag & uart::kFramingBits;
        termios onPty = *tio;
        onPty.c_cflag = (onPty.c_cflag & ~uart::kFramingBits) | CS8;
        return real(fd, action, &onPty);
    }
    return real(fd, action, tio);
}

extern "C" int tcgetattr(int fd, termios* tio) {
    using Real = int (*)(int, termios*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcgetattr"));
    const int result = real(fd, tio);
    dev_t device;
    if (result == 0 && uart::emulate && uart::DeviceOf(fd, &device)) {
        const auto it = uart::framing.find(device);
        if (it != uart::framing.end()) {
            tio->c_cflag = (tio->c_cflag & ~uart::kFramingBits) | it->second;
        }
    }
    return result;
}

namespace {

struct Received {
    QList<int> types;
    QList<qint64> at;  // ms on the test's clock when the event came
};

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int OpenFdCount() {
    return int(QDir("/proc/self/fd")
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

QByteArray Pattern(int size, int seed = 0) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

// Runs the event loop for ms on a precise timer. QTest::qWait sleeps in 10 ms steps between
// passes of the loop, which would blur the timing measured here.
void Spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

QString OpenError(TQzCommDevice& device) {
    try {
        device.SetActive(true);
    } catch (const ECommError& e) {
        return e.Message();
    }
    return QString();
}

// Writes bytes to the terminal's master one write of chunk bytes at a time, gapUs apart on an
// absolute clock, as a radio's UART delivers them, from a thread of its own; then, if asked,
// closes the master. LastWriteMs() is the test clock's time just before the last write.
class PacedSender {
public:
    PacedSender(PtyPair& pty, QByteArray bytes, int chunk, int gapUs, const QElapsedTimer& clock,
                bool hangUpAfter = false)
        : thread_([=, &pty, &clock, this] {
              auto next = std::chrono::steady_clock::now();
              for (qsizetype at = 0; at < bytes.size(); at += chunk) {
                  std::this_thread::sleep_until(next);
                  // Stamped before the write: the bytes cannot reach the device earlier.
                  lastWriteMs_ = clock.elapsed();
                  pty.Write(bytes.mid(at, chunk));
                  next += std::chrono::microseconds(gapUs);
              }
              if (hangUpAfter) pty.CloseMaster();
              done_ = true;
          }) {}
    ~PacedSender() { thread_.join(); }
    bool Done() const { return done_; }
    qint64 LastWriteMs() const { return lastWriteMs_; }

private:
    std::atomic<qint64> lastWriteMs_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace

class PlatformSerialDeviceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lineSettingsReachTheTerminal_data();
    void lineSettingsReachTheTerminal();
    void pseudoTerminalKeepsItsFraming_data();
    void pseudoTerminalKeepsItsFraming();
    void closeAndReopen();
    void settingChangeWhileOpenCloses();
    void refusedSettings_data();
    void refusedSettings();
    void notFound_data();
    void notFound();
    void inUse_data();
    void inUse();
    void permissionDeniedOnOwnNode();
    void permissionDenied_data();
    void permissionDenied();
    void simulatedLinkOpensItsTerminal();
    void simulatedNameCheckedAtOpen_data();
    void simulatedNameCheckedAtOpen();
    void destructorClosesThePort();

    void burstsMakePackages_data();
    void burstsMakePackages();
    void packageComesOneGapAfterLastByte_data();
    void packageComesOneGapAfterLastByte();
    void newIntervalTakesEffectAtOnce();
    void pacedBytesMakeOnePackage_data();
    void pacedBytesMakeOnePackage();
    void awaitedBytesArriveOnceInOrder();
    void hangUpWhileBytesStream();
    void packageSizeCap();
    void queueCap();
    void readPackageCopiesAtMostSize();
    void closeDropsUndeliveredBytes();

    void writeArrivesUnchanged();
    void writeRefusals();
    void pendingWritesCap();

    void hangUpClosesThePort_data();
    void hangUpClosesThePort();
    void hangUpsLeakNoDescriptors();

private:
    // Opens device on pty's slave with the device's current settings, recording its events.
    void OpenOn(TQzCommDevice& device, const PtyPair& pty);
    void WriteAll(const PtyPair& pty, const QByteArray& bytes);
    QByteArray ReadPackage(TQzCommDevice& device);
    // Runs the event loop until count package events have come, or timeout ms have passed.
    bool WaitForPackages(int count, int timeout);
    QString LinkPath(const QString& name) const { return portDir_ + "/" + name; }
    void Relink(const QString& name, const QString& target);

    std::unique_ptr<QTemporaryDir> runtime_;
    QString portDir_;
    std::unique_ptr<PtyPair> pty_;
    std::unique_ptr<TQzCommDevice> device_;
    Received received_;
    QElapsedTimer clock_;
};

void PlatformSerialDeviceTest::initTestCase() {
    // Simulated radios' links go to a directory of this test only.
    runtime_ = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime_->isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_->path().toLocal8Bit());
    portDir_ = TCommSerialPortInfo::SimulatedPortDir();
    QVERIFY(MakePrivatePortFolder());
    clock_.start();
}

void PlatformSerialDeviceTest::init() {
    pty_ = std::make_unique<PtyPair>();
    QVERIFY2(pty_->IsOpen(), "no pseudo-terminal");
    device_ = std::make_unique<TQzCommDevice>();
    received_ = Received();
    connect(device_.get(), &ICommDevice::Package, this, [this](int type) {
        received_.types << type;
        received_.at << clock_.elapsed();
    });
}

void PlatformSerialDeviceTest::cleanup() {
    device_.reset();
    pty_.reset();
}

void PlatformSerialDeviceTest::OpenOn(TQzCommDevice& device, const PtyPair& pty) {
    device.SetPortNo(pty.SlavePath());
    const QString error = OpenError(device);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(device.Active());
}

void PlatformSerialDeviceTest::WriteAll(const PtyPair& pty, const QByteArray& bytes) {
    qsizetype done = 0;
    QElapsedTimer limit;
    limit.start();
    while (done < bytes.size() && limit.elapsed() < 5000) {
        const ssize_t n =
            ::write(pty.Master(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else {
            QVERIFY2(n < 0 && errno == EAGAIN, "master write failed");
            // The slave's buffer is full until the device reads; a short pause stays well
            // inside the package gap, so the run is not cut.
            Spin(1);
        }
    }
    QCOMPARE(done, bytes.size());
}

QByteArray PlatformSerialDeviceTest::ReadPackage(TQzCommDevice& device) {
    QByteArray buffer(ICommDevice::PackageSize + 16, '\0');
    const int n = device.ReadPackage(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size());
    return buffer.left(n);
}

bool PlatformSerialDeviceTest::WaitForPackages(int count, int timeout) {
    QEventLoop loop;
    QTimer::singleShot(timeout, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    const QMetaObject::Connection quit = connect(device_.get(), &ICommDevice::Package, &loop, [&] {
        if (received_.types.size() >= count) loop.quit();
    });
    if (received_.types.size() < count) loop.exec();
    disconnect(quit);
    return received_.types.size() >= count;
}

void PlatformSerialDeviceTest::Relink(const QString& name, const QString& target) {
    QFile::remove(LinkPath(name));
    QVERIFY(QFile::link(target, LinkPath(name)));
}

void PlatformSerialDeviceTest::lineSettingsReachTheTerminal_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("byteSize");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("speed");  // termios code expected
    QTest::newRow("9600 8N1") << 9600 << 8 << int(ptNoParity) << int(sbOneStopBit) << int(B9600);
    QTest::newRow("1200 7E1") << 1200 << 7 << int(ptEvenParity) << int(sbOneStopBit) << int(B1200);
    QTest::newRow("2400 8O2") << 2400 << 8 << int(ptOddParity) << int(sbTwoStopBit) << int(B2400);
    QTest::newRow("4800 7N2") << 4800 << 7 << int(ptNoParity) << int(sbTwoStopBit) << int(B4800);
    QTest::newRow("19200 8E2") << 19200 << 8 << int(ptEvenParity) << int(sbTwoStopBit)
                               << int(B19200);
    QTest::newRow("38400 7O1") << 38400 << 7 << int(ptOddParity) << int(sbOneStopBit)
                               << int(B38400);
}

void PlatformSerialDeviceTest::lineSettingsReachTheTerminal() {
    QFETCH(int, baud);
    QFETCH(int, byteSize);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(int, speed);
    device_->SetBaud(baud);
    device_->SetByteSize(byteSize);
    device_->SetParity(TParity(parity));
    device_->SetStopBits(TStopBits(stopBits));
    uart::emulate = true;
    OpenOn(*device_, *pty_);
    uart::emulate = false;
    if (QTest::currentTestFailed()) return;

    // Bit rate, stop bits and handshake as the terminal holds them (the master reads the
    // slave's settings); data bits and parity as asked of the driver.
    termios tio{};
    QCOMPARE(tcgetattr(pty_->Master(), &tio), 0);
    QCOMPARE(int(cfgetospeed(&tio)), speed);
    QCOMPARE(int(cfgetispeed(&tio)), speed);
    QCOMPARE(bool(tio.c_cflag & CSTOPB), stopBits == sbTwoStopBit);
    QVERIFY2(!(tio.c_cflag & CRTSCTS), "hardware handshake on");
    QVERIFY2(!(tio.c_iflag & (IXON | IXOFF)), "XON/XOFF handshake on");
    QVERIFY2(!(tio.c_lflag & (ICANON | ECHO)), "terminal not raw");
    QVERIFY2(!(tio.c_oflag & OPOST), "output processing on");
    const tcflag_t framing = uart::FramingOf(pty_->SlavePath());
    QVERIFY2(framing != ~tcflag_t(0), "no settings reached the driver");
    QCOMPARE(int(framing & CSIZE), byteSize == 7 ? int(CS7) : int(CS8));
    QCOMPARE(bool(framing & PARENB), parity != ptNoParity);
    if (parity != ptNoParity) QCOMPARE(bool(framing & PARODD), parity == ptOddParity);
}

void PlatformSerialDeviceTest::pseudoTerminalKeepsItsFraming_data() {
    QTest::addColumn<int>("byteSize");
    QTest::addColumn<int>("parity");
    QTest::newRow("7 data bits") << 7 << int(ptNoParity);
    QTest::newRow("even parity") << 8 << int(ptEvenParity);
    QTest::newRow("odd parity") << 8 << int(ptOddParity);
    QTest::newRow("7 even") << 7 << int(ptEvenParity);
}

// A simulated radio's terminal cannot take data bits or parity; it opens all the same, with
// the bit rate and stop bits applied.
void PlatformSerialDeviceTest::pseudoTerminalKeepsItsFraming() {
    QFETCH(int, byteSize);
    QFETCH(int, parity);
    device_->SetBaud(4800);
    device_->SetStopBits(sbTwoStopBit);
    device_->SetByteSize(byteSize);
    device_->SetParity(TParity(parity));
    // Open twice: the driver's answer depends on what the terminal held before.
    for (int round = 0; round < 2; ++round) {
        OpenOn(*device_, *pty_);
        termios tio{};
        QCOMPARE(tcgetattr(pty_->Master(), &tio), 0);
        QCOMPARE(cfgetospeed(&tio), speed_t(B4800));
        QVERIFY(tio.c_cflag & CSTOPB);
        QCOMPARE(int(tio.c_cflag & CSIZE), int(CS8));
        QVERIFY(!(tio.c_cflag & PARENB));
        WriteAll(*pty_, "framed");
        QTRY_COMPARE_WITH_TIMEOUT(received_.types.size(), round + 1, 1000);
        QCOMPARE(ReadPackage(*device_), QByteArray("framed"));
        device_->SetActive(false);
    }
}

void PlatformSerialDeviceTest::closeAndReopen() {
    OpenOn(*device_, *pty_);
    device_->SetActive(false);
    QVERIFY(!device_->Active());
    device_->SetActive(false);  // closing a closed port is harmless
    QVERIFY(!device_->Active());
    OpenOn(*device_, *pty_);
    WriteAll(*pty_, "after reopen");
    QTRY_COMPARE_WITH_TIMEOUT(received_.types.size(), 1, 1000);
    QCOMPARE(ReadPackage(*device_), QByteArray("after reopen"));
}

void PlatformSerialDeviceTest::settingChangeWhileOpenCloses() {
    OpenOn(*device_, *pty_);
    device_->SetBaud(19200);
    QVERIFY(!device_->Active());
    OpenOn(*device_, *pty_);
    termios tio{};
    QCOMPARE(tcgetattr(pty_->Master(), &tio), 0);
    QCOMPARE(cfgetospeed(&tio), speed_t(B19200));
    device_->SetPackageInterval(100);  // not a line setting: the port stays open
    QVERIFY(device_->Active());
    device_->SetPortNo(pty_->SlavePath());
    QVERIFY(!device_->Active());
}

void PlatformSerialDeviceTest::refusedSettings_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("byteSize");
    QTest::addColumn<QString>("setting");
    QTest::newRow("9 data bits") << 9600 << 9 << "9 data bits";
    QTest::newRow("4 data bits") << 9600 << 4 << "4 data bits";
    QTest::newRow("no bit rate") << 0 << 8 << "0 bit/s";
}

void PlatformSerialDeviceTest::refusedSettings() {
    QFETCH(int, baud);
    QFETCH(int, byteSize);
    QFETCH(QString, setting);
    device_->SetPortNo(pty_->SlavePath());
    device_->SetBaud(baud);
    device_->SetByteSize(byteSize);
    const QString error = OpenError(*device_);
    QVERIFY2(error.contains("refused the settings"), qPrintable(error));
    QVERIFY2(error.contains(setting), qPrintable(error));
    QVERIFY(!device_->Active());
    // The failed open left nothing behind: the port opens with good settings.
    device_->SetBaud(9600);
    device_->SetByteSize(8);
    OpenOn(*device_, *pty_);
}

void PlatformSerialDeviceTest::notFound_data() {
    QTest::addColumn<QString>("portNo");
    QTest::newRow("device name") << "ttyRadiosetupNoSuchPort7";
    QTest::newRow("path") << "/dev/pts/999999";
    QTest::newRow("empty") << "";
    QTest::newRow("stale link") << "stale-radio";
}

void PlatformSerialDeviceTest::notFound() {
    QFETCH(QString, portNo);
    Relink("stale-radio", "/dev/pts/999999");
    device_->SetPortNo(portNo);
    const QString error = OpenError(*device_);
    QVERIFY2(error.contains("not found"), qPrintable(error));
    if (!portNo.isEmpty()) QVERIFY2(error.contains(portNo), qPrintable(error));
    QVERIFY(!device_->Active());
}

void PlatformSerialDeviceTest::inUse_data() {
    QTest::addColumn<QString>("holder");
    QTest::newRow("another device") << "device";
    QTest::newRow("a terminal program's flock") << "flock";
    QTest::newRow("held through a link") << "link";
}

void PlatformSerialDeviceTest::inUse() {
    QFETCH(QString, holder);
    TQzCommDevice other;
    int heldFd = -1;
    if (holder == "flock") {
        heldFd = ::open(pty_->SlavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        QVERIFY(heldFd >= 0);
        QCOMPARE(flock(heldFd, LOCK_EX | LOCK_NB), 0);
    } else {
        OpenOn(other, *pty_);
    }
    if (holder == "link") {
        Relink("held-radio", pty_->SlavePath());
        device_->SetPortNo("held-radio");
    } else {
        device_->SetPortNo(pty_->SlavePath());
    }
    const QString error = OpenError(*device_);
    QVERIFY2(error.contains("in use"), qPrintable(error));
    QVERIFY(!device_->Active());

    // The holder keeps its port; once it lets go, the port opens.
    if (heldFd >= 0) {
        ::close(heldFd);
    } else {
        QVERIFY(other.Active());
        other.SetActive(false);
    }
    const QString retry = OpenError(*device_);
    QVERIFY2(retry.isEmpty(), qPrintable(retry));
    QVERIFY(device_->Active());
}

void PlatformSerialDeviceTest::permissionDeniedOnOwnNode() {
    if (geteuid() == 0) QSKIP("root may open any node; permissionDenied covers root");
    // A node of this user's that nobody may read or write.
    QTemporaryDir dir;
    const QString node = dir.path() + "/ttyLocked0";
    QFile file(node);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(chmod(node.toLocal8Bit().constData(), 0) == 0);
    device_->SetPortNo(node);
    const QString error = OpenError(*device_);
    QVERIFY2(error.contains("permission denied"), qPrintable(error));
    QVERIFY2(error.contains("this user owns it") && error.contains("chmod u+rw"),
             qPrintable(error));
    QVERIFY(!device_->Active());
}

void PlatformSerialDeviceTest::permissionDenied_data() {
    QTest::addColumn<uint>("mode");
    QTest::addColumn<QString>("group");  // the group the terminal is handed to
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("unwanted");
    QTest::newRow("0600 root:root") << 0600u << "root"
                                    << "only user root may read and write it; a udev rule"
                                    << "usermod";
    QTest::newRow("0640 root:dialout") << 0640u << "dialout"
                                       << "only user root may read and write it; a udev rule"
                                       << "usermod";
    QTest::newRow("0660 root:dialout") << 0660u << "dialout"
                                       << "the user must be in group dialout and is not; run "
                                          "\"sudo usermod -aG dialout $USER\""
                                       << "udev";
}

void PlatformSerialDeviceTest::permissionDenied() {
    if (geteuid() != 0) QSKIP("needs root to hand the terminal to root and drop to another user");
    QFETCH(uint, mode);
    QFETCH(QString, group);
    QFETCH(QString, wanted);
    QFETCH(QString, unwanted);
    // Root may open anything; the check runs in a child that drops to the unprivileged
    // "nobody", in no group, against a terminal of root's with the row's group and mode.
    const QByteArray slave = pty_->SlavePath().toLocal8Bit();
    const struct group* entry = getgrnam(group.toLocal8Bit().constData());
    if (!entry) QSKIP("no such group here");
    QVERIFY(chown(slave.constData(), 0, entry->gr_gid) == 0);
    QVERIFY(chmod(slave.constData(), mode) == 0);
    int pipeFds[2];
    QCOMPARE(pipe(pipeFds), 0);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        QByteArray answer = "could not drop privileges";
        if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) {
            TQzCommDevice device;
            device.SetPortNo(pty_->SlavePath());
            answer = OpenError(device).toUtf8();
            if (device.Active()) answer = "opened";
        }
        ssize_t written = ::write(pipeFds[1], answer.constData(), size_t(answer.size()));
        (void)written;
        _exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray answer;
    char chunk[512];
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) answer.append(chunk, n);
    ::close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const QString error = QString::fromUtf8(answer);
    if (error == "could not drop privileges") QSKIP("cannot switch to an unprivileged user");
    qInfo().noquote() << "unprivileged open says:" << error;
    QVERIFY2(error.contains("permission denied"), qPrintable(error));
    QVERIFY2(error.contains(wanted), qPrintable(error));
    QVERIFY2(!error.contains(unwanted), qPrintable(error));
}

void PlatformSerialDeviceTest::simulatedLinkOpensItsTerminal() {
    Relink("radio-link", pty_->SlavePath());
    QVERIFY(TCommSerialPortInfo::SimulatedPortNames().contains("radio-link"));
    device_->SetPortNo("radio-link");
    const QString error = OpenError(*device_);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    WriteAll(*pty_, "via link");
    QTRY_COMPARE_WITH_TIMEOUT(received_.types.size(), 1, 1000);
    QCOMPARE(ReadPackage(*device_), QByteArray("via link"));
}

// The list was read while the link could be trusted; by the time the user opens the name it no
// longer can. The open looks again and refuses, the terminal is not opened.
void PlatformSerialDeviceTest::simulatedNameCheckedAtOpen_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("needsRoot");
    QTest::newRow("terminal given to another user") << "terminal owner" << true;
    QTest::newRow("link given to another user") << "link owner" << true;
    QTest::newRow("folder opened to others") << "folder mode" << false;
    QTest::newRow("terminal ended, its number handed out again") << "reused" << false;
}

void PlatformSerialDeviceTest::simulatedNameCheckedAtOpen() {
    QFETCH(QString, change);
    QFETCH(bool, needsRoot);
    if (needsRoot && geteuid() != 0) QSKIP("giving a file to another user needs root");
    constexpr uid_t kOtherUser = 65534;
    auto radio = std::make_unique<PtyPair>();
    QVERIFY(radio->IsOpen());
    const QString terminal = radio->SlavePath();
    Relink("radio-checked", terminal);
    QVERIFY(TCommSerialPortInfo::SimulatedPortNames().contains("radio-checked"));
    const auto restoreFolder = qScopeGuard([&] { ::chmod(QFile::encodeName(portDir_), 0700); });

    std::vector<std::unique_ptr<PtyPair>> others;
    if (change == "terminal owner") {
        QCOMPARE(::chown(QFile::encodeName(terminal), kOtherUser, kOtherUser), 0);
    } else if (change == "link owner") {
        QCOMPARE(::lchown(QFile::encodeName(LinkPath("radio-checked")), kOtherUser, kOtherUser),
                 0);
    } else if (change == "folder mode") {
        QCOMPARE(::chmod(QFile::encodeName(portDir_), 0755), 0);
    } else {
        QVERIFY(WaitPastLinkTime(LinkPath("radio-checked")));
        radio.reset();
        for (int i = 0; i < 64 && (others.empty() || others.back()->SlavePath() != terminal);
             ++i) {
            others.push_back(std::make_unique<PtyPair>());
            QVERIFY(others.back()->IsOpen());
        }
        if (others.back()->SlavePath() != terminal) {
            QSKIP("the terminal number was not handed out again");
        }
    }

    device_->SetPortNo("radio-checked");
    const QString error = OpenError(*device_);
    QVERIFY2(error.contains("not found") && error.contains("radio-checked"), qPrintable(error));
    QVERIFY(!device_->Active());
    QVERIFY(!TCommSerialPortInfo::SimulatedPortNames().contains("radio-checked"));
}

void PlatformSerialDeviceTest::destructorClosesThePort() {
    {
        TQzCommDevice doomed;
        OpenOn(doomed, *pty_);
    }
    // Had the port stayed open, this open would find it in use.
    OpenOn(*device_, *pty_);
}

void PlatformSerialDeviceTest::burstsMakePackages_data() {
    QTest::addColumn<int>("gap");  // ms between the two bursts
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::newRow("one burst") << -1 << QList<QByteArray>{"55AA0324"};
    QTest::newRow("20 ms apart: one package") << 20 << QList<QByteArray>{"55AA0324abcdef"};
    QTest::newRow("150 ms apart: two packages") << 150 << QList<QByteArray>{"55AA0324", "abcdef"};
}

void PlatformSerialDeviceTest::burstsMakePackages() {
    QFETCH(int, gap);
    QFETCH(QList<QByteArray>, expected);
    device_->SetPackageInterval(50);
    OpenOn(*device_, *pty_);
    WriteAll(*pty_, "55AA0324");
    if (gap >= 0) {
        Spin(gap);
        WriteAll(*pty_, "abcdef");
    }
    Spin(300);
    QCOMPARE(received_.types.size(), expected.size());
    for (int type : received_.types) QCOMPARE(type, EV_PACKAGE);  // no line errors on a pty
    for (const QByteArray& package : expected) QCOMPARE(ReadPackage(*device_), package);
    QCOMPARE(ReadPackage(*device_), QByteArray());
}

void PlatformSerialDeviceTest::packageComesOneGapAfterLastByte_data() {
    QTest::addColumn<int>("interval");
    QTest::newRow("50 ms") << 50;
    QTest::newRow("100 ms") << 100;
}

void PlatformSerialDeviceTest::packageComesOneGapAfterLastByte() {
    QFETCH(int, interval);
    device_->SetPackageInterval(interval);
    OpenOn(*device_, *pty_);
    qint64 earliest = 1'000'000;
    qint64 latest = 0;
    for (int round = 0; round < 5; ++round) {
        received_ = Received();
        WriteAll(*pty_, "first");
        Spin(interval / 3);
        const qint64 lastByte = clock_.elapsed();
        WriteAll(*pty_, "last");
        QVERIFY(WaitForPackages(1, 4 * interval));
        QCOMPARE(ReadPackage(*device_), QByteArray("firstlast"));
        const qint64 delay = received_.at.first() - lastByte;
        earliest = std::min(earliest, delay);
        latest = std::max(latest, delay);
    }
    qInfo("interval %d ms: package %lld..%lld ms after the last byte", interval, earliest, latest);
    // Never before the gap has passed; well before a second gap would end.
    QVERIFY2(earliest >= interval - 1, qPrintable(QString::number(earliest)));
    QVERIFY2(latest < interval + interval / 2, qPrintable(QString::number(latest)));
}

void PlatformSerialDeviceTest::newIntervalTakesEffectAtOnce() {
    device_->SetPackageInterval(50);
    OpenOn(*device_, *pty_);
    device_->SetPackageInterval(200);
    QVERIFY(device_->Active());
    const qint64 sent = clock_.elapsed();
    WriteAll(*pty_, "slow");
    QVERIFY(WaitForPackages(1, 1000));
    const qint64 delay = received_.at.first() - sent;
    QVERIFY2(delay >= 199 && delay < 300, qPrintable(QString::number(delay)));
}

void PlatformSerialDeviceTest::pacedBytesMakeOnePackage_data() {
    QTest::addColumn<int>("chunk");  // bytes a write
    QTest::addColumn<int>("gapUs");  // between writes
    QTest::addColumn<int>("count");  // bytes in all
    // One byte a character time: the device reads such a stream in slices.
    QTest::newRow("38400 bit/s, a byte at a time") << 1 << 260 << 600;
    QTest::newRow("9600 bit/s, a byte at a time") << 1 << 1042 << 150;
    QTest::newRow("1200 bit/s, a byte at a time") << 1 << 8333 << 20;
    QTest::newRow("38400 bit/s, 64 bytes at a time") << 64 << 16667 << 640;
}

void PlatformSerialDeviceTest::pacedBytesMakeOnePackage() {
    QFETCH(int, chunk);
    QFETCH(int, gapUs);
    QFETCH(int, count);
    constexpr int kInterval = 50;
    device_->SetPackageInterval(kInterval);
    OpenOn(*device_, *pty_);
    const QByteArray bytes = Pattern(count, 3);
    qint64 lastWrite = 0;
    {
        PacedSender sender(*pty_, bytes, chunk, gapUs, clock_);
        // The loop keeps running meanwhile (QTRY_ would sleep between its passes).
        const qint64 limit = clock_.elapsed() + 10000;
        while (!sender.Done() && clock_.elapsed() < limit) Spin(5);
        QVERIFY(sender.Done());
        lastWrite = sender.LastWriteMs();
        QVERIFY(WaitForPackages(1, 4 * kInterval));
    }
    Spin(2 * kInterval);
    QCOMPARE(received_.types.size(), 1);  // no pause inside the run ended a package early
    QCOMPARE(ReadPackage(*device_), bytes);
    const qint64 delay = received_.at.first() - lastWrite;
    qInfo("package %lld ms after the last write", delay);
    QVERIFY2(delay >= kInterval - 1 && delay < kInterval + kInterval / 2,
             qPrintable(QString::number(delay)));
    // After the run the port is read as soon as a byte comes again.
    received_ = Received();
    const qint64 sent = clock_.elapsed();
    WriteAll(*pty_, "next");
    QVERIFY(WaitForPackages(1, 4 * kInterval));
    QCOMPARE(ReadPackage(*device_), QByteArray("next"));
    QVERIFY2(received_.at.first() - sent < kInterval + kInterval / 2,
             qPrintable(QString::number(received_.at.first() - sent)));
}

// A reader that says how many bytes it awaits, as radioctl's session does for the rest of a
// frame begun: reading switches between slices and a byte at a time in the middle of a paced
// stream, and every byte arrives once, in order.
void PlatformSerialDeviceTest::awaitedBytesArriveOnceInOrder() {
    device_->SetPackageInterval(0);
    OpenOn(*device_, *pty_);
    const QByteArray bytes = Pattern(600, 5);
    QByteArray got;
    int packages = 0;
    connect(device_.get(), &ICommDevice::Package, this, [&] {
        got += ReadPackage(*device_);
        device_->SetAwaitedBytes(++packages % 3 == 0 ? 4 : 0);  // a few now and then
    });
    {
        PacedSender sender(*pty_, bytes, 1, 260, clock_);
        const qint64 limit = clock_.elapsed() + 10000;
        while (!sender.Done() && clock_.elapsed() < limit) Spin(5);
        QVERIFY(sender.Done());
    }
    const qint64 limit = clock_.elapsed() + 5000;
    while (got.size() < bytes.size() && clock_.elapsed() < limit) Spin(5);
    Spin(20);
    QCOMPARE(got.toHex(), bytes.toHex());
    QVERIFY(packages > 3);
}

void PlatformSerialDeviceTest::hangUpWhileBytesStream() {
    OpenOn(*device_, *pty_);
    QSignalSpy lost(device_.get(), &ICommDevice::DeviceLost);
    {
        PacedSender sender(*pty_, Pattern(400), 1, 260, clock_, true);
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 2000);
    }
    QVERIFY(!device_->Active());
    const double cpuBefore = CpuSeconds();
    Spin(500);
    const double cpu = CpuSeconds() - cpuBefore;
    QCOMPARE(lost.size(), 1);
    QVERIFY(received_.types.isEmpty());  // the run cut off by the hang-up is no package
    QVERIFY2(cpu < 0.05, qPrintable(QString::number(cpu)));  // nothing spins on the dead line
}

void PlatformSerialDeviceTest::packageSizeCap() {
    device_->SetPackageInterval(100);
    OpenOn(*device_, *pty_);
    const QByteArray run = Pattern(ICommDevice::PackageSize + 1500);
    WriteAll(*pty_, run);
    QTRY_COMPARE_WITH_TIMEOUT(received_.types.size(), 1, 2000);
    Spin(250);
    QCOMPARE(received_.types.size(), 1);  // the bytes past the cap made no package of their own
    QCOMPARE(ReadPackage(*device_), run.left(ICommDevice::PackageSize));
    // The next run starts a new package.
    WriteAll(*pty_, "next");
    QTRY_COMPARE_WITH_TIMEOUT(received_.types.size(), 2, 1000);
    QCOMPARE(ReadPackage(*device_), QByteArray("next"));
}

void PlatformSerialDeviceTest::queueCap() {
    device_->SetPackageInterval(15);
    OpenOn(*device_, *pty_);
    const int sent = ICommDevice::QueueSize + 4;
    for (int i = 0; i < sent; ++i) {
        WriteAll(*pty_, "pkg" + QByteArray::number(i));
        QVERIFY(WaitForPackages(std::min(i + 1, int(ICommDevice::QueueSize)), 500));
        Spin(30);
    }
    QCOMPARE(received_.types.size(), int(ICommDevice::QueueSize));
    // The oldest sixteen wait, in order; later ones found the queue full.
    for (int i = 0; i < ICommDevice::QueueSize; ++i) {
        QCOMPARE(ReadPackage(*device_), "pkg" + QByteArray::number(i));
    }
    QCOMPARE(ReadPackage(*device_), QByteArray());
    WriteAll(*pty_, "room again");
    QTRY_COMPARE_WITH_TIMEOUT(received_.types.size(), ICommDevice::QueueSize + 1, 500);
    QCOMPARE(ReadPackage(*device_), QByteArray("room again"));
}

void PlatformSerialDeviceTest::readPackageCopiesAtMostSize() {
    OpenOn(*device_, *pty_);
    WriteAll(*pty_, "0123456789");
    WriteAll(*pty_, "");
    QTRY_COMPARE_WITH_TIMEOUT(received_.types.size(), 1, 1000);
    uint8_t buffer[8] = {};
    QCOMPARE(device_->ReadPackage(buffer, 4), 4);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer), 4), QByteArray("0123"));
    QCOMPARE(buffer[4], uint8_t(0));
    QCOMPARE(device_->ReadPackage(buffer, 8), 0);  // the rest was dropped with the package
}

void PlatformSerialDeviceTest::closeDropsUndeliveredBytes() {
    device_->SetPackageInterval(100);
    OpenOn(*device_, *pty_);
    // A package waiting to be read, and a run still being collected.
    WriteAll(*pty_, "queued");
    QTRY_COMPARE_WITH_TIMEOUT(received_.types.size(), 1, 1000);
    WriteAll(*pty_, "running");
    Spin(30);
    device_->SetActive(false);
    QCOMPARE(ReadPackage(*device_), QByteArray());
    OpenOn(*device_, *pty_);
    Spin(250);
    QCOMPARE(received_.types.size(), 1);  // the cut-off run never became a package
    QCOMPARE(ReadPackage(*device_), QByteArray());
}

void PlatformSerialDeviceTest::writeArrivesUnchanged() {
    OpenOn(*device_, *pty_);
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = char(i);  // CR, LF, XON, XOFF and the rest
    const QByteArray frame = QByteArray::fromHex("55aa03240000270d0a1113ff00");
    QByteArray copy = frame;
    QCOMPARE(
        device_->WritePackage(reinterpret_cast<const uint8_t*>(copy.constData()), int(copy.size())),
        int(frame.size()));
    copy.fill('\0');  // the device copied the bytes before returning
    QCOMPARE(device_->WritePackage(reinterpret_cast<const uint8_t*>(all.constData()), 256), 256);
    const QByteArray expected = frame + all;
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += pty_->ReadAvailable()).size() >= expected.size(), 1000);
    QCOMPARE(got, expected);
}

void PlatformSerialDeviceTest::writeRefusals() {
    const QByteArray bytes = Pattern(ICommDevice::PackageSize + 1);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    QCOMPARE(device_->WritePackage(data, 4), 0);  // closed
    OpenOn(*device_, *pty_);
    QCOMPARE(device_->WritePackage(data, ICommDevice::PackageSize + 1), 0);
    QCOMPARE(device_->WritePackage(data, 0), 0);
    QCOMPARE(device_->WritePackage(data, ICommDevice::PackageSize), ICommDevice::PackageSize);
    device_->SetActive(false);
    QCOMPARE(device_->WritePackage(data, 4), 0);
}

void PlatformSerialDeviceTest::pendingWritesCap() {
    OpenOn(*device_, *pty_);
    const uint8_t frame[7] = {0x55, 0xAA, 0x03, 0x24, 0x00, 0x00, 0x27};
    // Without the event loop nothing is sent, so every write stays pending.
    for (int i = 0; i < ICommDevice::QueueSize; ++i) QCOMPARE(device_->WritePackage(frame, 7), 7);
    QCOMPARE(device_->WritePackage(frame, 7), 0);
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += pty_->ReadAvailable()).size() >= 7 * ICommDevice::QueueSize,
                             1000);
    QCOMPARE(got.size(), 7 * ICommDevice::QueueSize);
    // Once sent, the writes are no longer pending.
    QTRY_COMPARE_WITH_TIMEOUT(device_->WritePackage(frame, 7), 7, 1000);
}

void PlatformSerialDeviceTest::hangUpClosesThePort_data() {
    QTest::addColumn<bool>("unplug");
    // The far end of the terminal goes away: reads fail.
    QTest::newRow("master closed") << false;
    // The line is hung up as the kernel does for an unplugged USB adapter: reads return
    // nothing and the descriptor stays readable.
    QTest::newRow("line hung up") << true;
}

void PlatformSerialDeviceTest::hangUpClosesThePort() {
    QFETCH(bool, unplug);
    Relink("radio-hangup", pty_->SlavePath());
    device_->SetPortNo("radio-hangup");
    QVERIFY(OpenError(*device_).isEmpty());
    QSignalSpy lost(device_.get(), &ICommDevice::DeviceLost);
    QSignalSpy notified(device_.get(), &ICommDevice::CommNotify);
    int hangUpFd = -1;
    if (unplug) {
        hangUpFd = ::open(pty_->SlavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        QVERIFY(hangUpFd >= 0);
    }

    const double cpuBefore = CpuSeconds();
    QElapsedTimer sinceHangUp;
    sinceHangUp.start();
    if (unplug) {
        const int result = ioctl(hangUpFd, TIOCVHANGUP);
        const int error = errno;
        ::close(hangUpFd);
        if (result != 0 && error == EPERM) QSKIP("hanging up a line needs CAP_SYS_ADMIN");
        QCOMPARE(result, 0);
    } else {
        pty_->CloseMaster();
    }
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 1000);
    const qint64 detected = sinceHangUp.elapsed();
    QVERIFY(!device_->Active());
    const PortCause cause = lost.first().first().value<PortCause>();
    QCOMPARE(cause.kind, PortCause::Kind::Vanished);
    QVERIFY2(CommErrorText::Worded(cause).contains("vanished"),
             qPrintable(CommErrorText::Worded(cause)));
    QVERIFY(notified.size() >= 1);
    Spin(1000);
    const double cpu = CpuSeconds() - cpuBefore;
    qInfo("hang-up noticed after %lld ms; %.1f ms of CPU in the %lld ms since", detected,
          cpu * 1000, sinceHangUp.elapsed());
    QVERIFY2(cpu < 0.05, qPrintable(QString::number(cpu)));
    QCOMPARE(lost.size(), 1);
    QCOMPARE(ReadPackage(*device_), QByteArray());
    const uint8_t byte = 0x55;
    QCOMPARE(device_->WritePackage(&byte, 1), 0);

    // The radio comes back on a new terminal under the same name.
    PtyPair back;
    QVERIFY(back.IsOpen());
    Relink("radio-hangup", back.SlavePath());
    const QString error = OpenError(*device_);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    WriteAll(back, "back");
    QTRY_VERIFY_WITH_TIMEOUT(!received_.types.isEmpty(), 1000);
    QCOMPARE(ReadPackage(*device_), QByteArray("back"));
}

void PlatformSerialDeviceTest::hangUpsLeakNoDescriptors() {
    pty_.reset();
    QSignalSpy lost(device_.get(), &ICommDevice::DeviceLost);
    auto cycle = [&] {
        PtyPair pty;
        QVERIFY(pty.IsOpen());
        device_->SetPortNo(pty.SlavePath());
        const QString error = OpenError(*device_);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const qsizetype before = lost.size();
        pty.CloseMaster();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), before + 1, 1000);
        QVERIFY(!device_->Active());
    };
    cycle();  // the first open may set up lasting resources
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int fdsBefore = OpenFdCount();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 200; ++i) {
        cycle();
        if (QTest::currentTestFailed()) return;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qInfo("200 hang-ups in %lld ms", timer.elapsed());
    QCOMPARE(OpenFdCount(), fdsBefore);
}

QTEST_GUILESS_MAIN(PlatformSerialDeviceTest)
#include "platform_serial_device.moc"
