/*
 * Start opens a pseudo-terminal, publishes its slave end under a port name and starts a thread
 * that runs Loop. Feed and Pause only set atomics, and Loop picks them up on its next round: it
 * drains input, builds a chunk of pseudo-random bytes, sleeps until an absolute time and writes.
 * WriteNow and Loop share Write, where a lock keeps their bytes apart. Elsewhere than on Linux,
 * Start reports an error and the other methods do nothing.
 */
#include "bench/bytefeeder.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "sim/ptyline.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {
timespec At(std::chrono::steady_clock::time_point t) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch());
    return {time_t(ns.count() / 1000000000), long(ns.count() % 1000000000)};
}
}  // namespace

// The thread is joined before master_ is closed, since Loop reads and writes it. name_ is set only
// after a successful publish, so a failed Start removes no link.
ByteFeeder::~ByteFeeder() {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
    if (!name_.isEmpty()) PortLink::Remove(name_, target_);
    if (slaveHeld_ >= 0) ::close(slaveHeld_);
    if (master_ >= 0) ::close(master_);
}

bool ByteFeeder::Start(const QString& portName) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || !ptsname(master_)) {
        error_ = QString("pseudo-terminal: %1").arg(strerror(errno));
        return false;
    }
    target_ = QString::fromLocal8Bit(ptsname(master_));
    slaveHeld_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (slaveHeld_ < 0 || tcgetattr(slaveHeld_, &tio) != 0) {
        error_ = "cannot hold the terminal open";
        return false;
    }
    cfmakeraw(&tio);
    tcsetattr(slaveHeld_, TCSANOW, &tio);
    if (!PortLink::Publish(portName, target_, &error_)) return false;
    name_ = portName;
    thread_ = std::thread([this] { Loop(); });
    return true;
}

// The new generation_ makes Loop drop a chunk it is waiting to send and restart its schedule.
void ByteFeeder::Feed(int chunk, double periodUs) {
    periodUs_ = periodUs;
    chunk_ = chunk;
    ++generation_;
}

void ByteFeeder::Pause() {
    chunk_ = 0;
    ++generation_;
}

void ByteFeeder::WriteNow(const QByteArray& bytes) {
    Write(bytes.constData(), size_t(bytes.size()));
}

void ByteFeeder::Write(const char* data, size_t n) {
    const std::lock_guard<std::mutex> hold(lock_);
    size_t done = 0;
    while (done < n) {
        // Loop sets the descriptor non-blocking, so a full terminal ends this loop; the rest is
        // dropped and written_ counts only what was taken.
        const ssize_t w = ::write(master_, data + done, n - done);
        if (w <= 0) break;
        done += size_t(w);
    }
    written_ += qint64(done);
}

void ByteFeeder::Loop() {
    using Clock = std::chrono::steady_clock;
    std::vector<char> bytes;
    unsigned seen = generation_;
    Clock::time_point next = Clock::now();
    char drain[4096];
    while (!quit_) {
        // What the window sends is read and dropped, so its writes never block.
        fcntl(master_, F_SETFL, O_NONBLOCK);
        while (::read(master_, drain, sizeof drain) > 0) {
        }
        const int chunk = chunk_;
        if (generation_ != seen) {
            seen = generation_;
            next = Clock::now();
        }
        if (chunk <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        bytes.resize(size_t(chunk));
        for (char& c : bytes) {
            // From seed 1 the first step gives 1103527590, whose bits 16 to 23 are 0xC6.
            seed_ = seed_ * 1103515245u + 12345u;
            const char b = char(seed_ >> 16);
            c = b == char(0x55) ? char(0x54) : b;  // never a frame's first byte
        }
        // Adding to next, not to the current time, keeps a late wake-up from shifting the later
        // chunks.
        next += std::chrono::nanoseconds(qint64(periodUs_ * 1000));
        const timespec at = At(next);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        if (chunk_ == chunk && generation_ == seen) Write(bytes.data(), bytes.size());
    }
}

#else

ByteFeeder::~ByteFeeder() = default;
bool ByteFeeder::Start(const QString&) {
    error_ = "needs Linux pseudo-terminals";
    return false;
}
void ByteFeeder::Feed(int, double) {}
void ByteFeeder::Pause() {}
void ByteFeeder::WriteNow(const QByteArray&) {}
void ByteFeeder::Write(const char*, size_t) {}
void ByteFeeder::Loop() {}

#endif
