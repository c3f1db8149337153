#pragma once

// What the reliability tests measure of their own process: CPU time, open descriptors,
// resident memory, and a precise wait on the event loop.

#include <sys/resource.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace probe {

// User and system CPU time of this process so far, in seconds.
inline double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline int OpenFdCount() {
    return int(QDir("/proc/self/fd")
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// Under AddressSanitizer freed memory is held in quarantine, so resident memory says nothing
// about leaks there (LeakSanitizer reports them instead).
inline constexpr bool kResidentMemoryMeaningful =
#if defined(__SANITIZE_ADDRESS__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

// VmRSS of /proc/self/status, in KiB; -1 where it cannot be read.
inline qint64 ResidentKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmRSS:")) continue;
        return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Runs the event loop for ms on a precise timer (QTest::qWait sleeps in 10 ms steps between
// passes of the loop, which would blur timing and CPU measured around it).
inline void Spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace probe
