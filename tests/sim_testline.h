#pragma once

// The tool's side of a simulated radio's line, for tests: opens the port with open() and
// termios, writes frames and collects what arrives, with arrival times, on the test's event
// loop (so an in-process simulator keeps running while a test waits).

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <QSocketNotifier>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <memory>

#include "sim/radiostate.h"

class TestLine {
  public:
    using Clock = std::chrono::steady_clock;
    struct Chunk {
        QByteArray bytes;
        Clock::time_point at;
    };

    ~TestLine() { Close(); }

    // markParityCheck also sets INPCK when parity is on, which lets a pseudo-terminal show even
    // parity apart from none.
    bool Open(const QString& path, int baud, SimParity parity, bool markParityCheck = false) {
        Close();
        hungUp_ = false;
        chunks_.clear();
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return false;
        if (!Configure(baud, parity, markParityCheck)) return false;
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadAll(); });
        return true;
    }

    bool Configure(int baud, SimParity parity, bool markParityCheck = false) {
        termios tio{};
        if (tcgetattr(fd_, &tio) != 0) return false;
        cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cflag &= ~(PARENB | PARODD);
        tio.c_iflag &= ~INPCK;
        if (parity != SimParity::None) {
            tio.c_cflag |= PARENB;
            if (parity == SimParity::Odd) tio.c_cflag |= PARODD;
            if (markParityCheck) tio.c_iflag |= INPCK;
        }
        cfsetispeed(&tio, Speed(baud));
        cfsetospeed(&tio, Speed(baud));
        // On a pseudo-terminal the kernel clears the parity-enable flag, and glibc then reports
        // EINVAL although everything else was set: check the rate instead.
        tcsetattr(fd_, TCSANOW, &tio);
        termios now{};
        return tcgetattr(fd_, &now) == 0 && cfgetospeed(&now) == Speed(baud);
    }

    void Close() {
        notifier_.reset();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool IsOpen() const { return fd_ >= 0; }
    bool HungUp() const { return hungUp_; }  // a read failed: the other side went away
    int Fd() const { return fd_; }

    Clock::time_point Write(const QByteArray& bytes) {
        const auto at = Clock::now();
        const ssize_t n = ::write(fd_, bytes.constData(), size_t(bytes.size()));
        Q_UNUSED(n);
        return at;
    }

    QByteArray Received() const {
        QByteArray all;
        for (const Chunk& c : chunks_) all += c.bytes;
        return all;
    }
    const QList<Chunk>& Chunks() const { return chunks_; }
    void Clear() { chunks_.clear(); }

    // Waits until at least count bytes have arrived; false on timeout.
    bool WaitForBytes(int count, int timeoutMs = 1000) {
        return QTest::qWaitFor([&] { return Received().size() >= count; }, timeoutMs);
    }
    // Lets the event loop run for ms, collecting whatever arrives.
    void Idle(int ms) { QTest::qWait(ms); }

    // Chunks joined into bursts: a gap of more than gapMs after a chunk starts a new burst.
    // A burst's time is that of its first chunk.
    QList<Chunk> Bursts(int gapMs = 20) const {
        QList<Chunk> bursts;
        Clock::time_point last{};
        for (const Chunk& c : chunks_) {
            if (!bursts.isEmpty() && c.at - last <= std::chrono::milliseconds(gapMs)) {
                bursts.last().bytes += c.bytes;
            } else {
                bursts.append(c);
            }
            last = c.at;
        }
        return bursts;
    }

    static double Ms(Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    }

  private:
    static speed_t Speed(int baud) {
        switch (baud) {
            case 1200:
                return B1200;
            case 2400:
                return B2400;
            case 4800:
                return B4800;
            case 19200:
                return B19200;
            case 38400:
                return B38400;
            case 57600:
                return B57600;
            default:
                return B9600;
        }
    }

    void ReadAll() {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                chunks_.append({QByteArray(buf, int(n)), Clock::now()});
                continue;
            }
            if (n < 0 && errno == EAGAIN) return;
            notifier_->setEnabled(false);  // hung up: stop reading, do not spin
            hungUp_ = true;
            return;
        }
    }

    int fd_ = -1;
    bool hungUp_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    QList<Chunk> chunks_;
};
