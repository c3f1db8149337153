// What received bytes cost the window: CPU per byte, the event loop's longest stall while a
// package is logged, and resident memory over a long receive log and a flood of packages.

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <poll.h>
#endif

#include "bench/benchrig.h"
#include "bench/bytefeeder.h"
#include "bench/measures.h"

namespace {

constexpr int kBaud38400 = 5;
constexpr double kBytesPerSecond = 38400.0 / 10;  // 8N1: 10 bits a byte
constexpr int kPackageBytes = 1000;               // what the window reads of a package

void Progress(const QString& text) {
    std::fprintf(stderr, "  %s\n", qPrintable(text));
    std::fflush(stderr);
}

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Resident set of this process in MB (10^6 bytes).
double ResidentMb() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) return kNone;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1e6 : kNone;
}

// The longest gap between the ticks of a 1 ms timer on the window's thread over ms.
double LongestGapMs(BenchRig& rig, int ms) {
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    BenchClock::time_point last = BenchClock::now();
    double worst = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = BenchClock::now();
        worst = std::max(worst, MsBetween(last, now));
        last = now;
    });
    tick.start();
    last = BenchClock::now();
    rig.Run(ms);
    return worst;
}

QByteArray NoiseWithoutFrames(int n, unsigned seed) {
    QByteArray bytes(n, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        const char b = char(seed >> 16);
        c = b == char(0x55) ? char(0x54) : b;
    }
    return bytes;
}

QString FeederName(const char* what) {
    return QString("ttyBENCH%1%2").arg(QCoreApplication::applicationPid()).arg(what);
}

// The machine's own price of one wake-up per arrival: a thread that does nothing but poll the
// terminal and read it, fed the same way, in % of a core. What the window costs above it is
// the event loop's and the device's own work.
double BareReaderPercent(int chunk, int ms) {
#ifdef Q_OS_LINUX
    ByteFeeder feeder;
    if (!feeder.Start(FeederName("b"))) return kNone;
    const int fd = ::open(feeder.Terminal().toLocal8Bit().constData(),
                          O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kNone;
    feeder.Feed(chunk, chunk * 1e6 / kBytesPerSecond);
    double percent = kNone;
    std::thread reader([&] {
        char bytes[4096];
        auto readFor = [&](int forMs) {
            const auto end = BenchClock::now() + std::chrono::milliseconds(forMs);
            while (BenchClock::now() < end) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 100) > 0) (void)::read(fd, bytes, sizeof bytes);
            }
        };
        readFor(300);  // the feeder settles on its clock
        const double cpu0 = ThreadCpuMs();
        const auto wall0 = BenchClock::now();
        readFor(ms);
        percent = 100 * (ThreadCpuMs() - cpu0) / MsBetween(wall0, BenchClock::now());
    });
    reader.join();
    feeder.Pause();
    ::close(fd);
    return percent;
#else
    Q_UNUSED(chunk);
    Q_UNUSED(ms);
    return kNone;
#endif
}

// The window's CPU against the bare poll-and-read thread fed the same way, in pairs taken one
// after the other so the machine's drift falls on both: the median ratio of at least five pairs
// is judged, 64-byte chunks at most 3.5 x the bare thread, single bytes at most 1.0 x (reading
// in slices, the window wakes less often than a byte a wake-up).
Row CpuPerByte(BenchRig& rig, ByteFeeder& feeder, int chunk, const BenchOptions& o) {
    Row row = Row::Of("CPU per received byte, 38400 bit/s, x the bare thread",
                      chunk == 1 ? "a byte at a time" : QString("%1 bytes at a time").arg(chunk),
                      "x bare");
    row.target = chunk == 1 ? 1.0 : 3.5;
    row.targetText = chunk == 1 ? "<= 1.0 (median pair)" : "<= 3.5 (median pair)";
    QList<double> percents, bares, ratios, microsPerByte;
    const int pairs = std::max(5, o.byteCpuSamples);
    for (int s = 0; s < pairs; ++s) {
        feeder.Feed(chunk, chunk * 1e6 / kBytesPerSecond);
        rig.Run(300);  // the feeder settles on its clock
        const double cpu0 = ThreadCpuMs();
        const qint64 bytes0 = feeder.BytesWritten();
        const auto wall0 = BenchClock::now();
        rig.Run(o.byteCpuSeconds * 1000);
        const double cpu = ThreadCpuMs() - cpu0;
        const double wall = MsBetween(wall0, BenchClock::now());
        const qint64 bytes = feeder.BytesWritten() - bytes0;
        feeder.Pause();
        rig.Run(200);
        const double bare = BareReaderPercent(chunk, o.byteCpuSeconds * 1000);
        percents << 100 * cpu / wall;
        bares << bare;
        if (bare > 0) ratios << percents.last() / bare;
        if (bytes > 0) microsPerByte << 1000 * cpu / double(bytes);
    }
    row.samples = int(ratios.size());
    row.median = Median(ratios);
    row.worst = Worst(ratios);
    if (ratios.isEmpty()) row.error = "the bare thread could not read the sender's terminal";
    row.note = QString(
                   "%1 pairs: the window's thread %2 % of a core (median; receive log off; "
                   "%3 us of CPU a byte), the bare poll-and-read thread %4 %")
                   .arg(pairs)
                   .arg(Median(percents), 0, 'f', 3)
                   .arg(Median(microsPerByte), 0, 'f', 2)
                   .arg(Median(bares), 0, 'f', 3);
    return row;
}

}  // namespace

QList<Row> MeasureReceivedBytes(BenchRig& rig, const BenchOptions& o) {
    Row one = Row::Of("CPU per received byte, 38400 bit/s, x the bare thread", "a byte at a time",
                      "x bare");
    Row stall = Row::Of("longest event-loop stall", "1000-byte package logged", "ms");
    ByteFeeder feeder;
    if (!feeder.Start(FeederName("f")) || !rig.OpenOther(feeder.Name(), kBaud38400)) {
        one.error = stall.error = "the byte sender's port did not open: " + feeder.Error() + " " +
                                  rig.Box().Texts.join(" | ");
        return {one, stall};
    }
    Progress(QString("CPU per received byte at 38400 bit/s, 1 and 64 bytes at a time, %1 pairs "
                     "of %2 s beside the bare thread")
                 .arg(std::max(5, o.byteCpuSamples))
                 .arg(o.byteCpuSeconds));
    QList<Row> rows{CpuPerByte(rig, feeder, 1, o), CpuPerByte(rig, feeder, 64, o)};

    Progress("longest event-loop stall while a 1000-byte package is logged");
    TForm1& form = rig.Form();
    form.PageControl1->setCurrentIndex(0);  // the log in view
    rig.Click(17);                          // the receive test: every byte logged from now on
    rig.Run(300);
    QList<double> idle, logging;
    const int samples = std::max(3, o.byteCpuSamples);
    for (int s = 0; s < samples; ++s) idle << LongestGapMs(rig, 500);
    for (int s = 0; s < samples; ++s) {
        feeder.WriteNow(NoiseWithoutFrames(kPackageBytes, unsigned(s + 7)));
        logging << LongestGapMs(rig, 400);  // the package is complete 50 ms after its last byte
    }
    stall.samples = int(logging.size());
    stall.median = Median(logging);
    stall.worst = Worst(logging);
    stall.floor = Median(idle);
    stall.target = 10;
    stall.targetText = "<= 10";
    const QStringList lines = form.Memo1->Lines();
    stall.note = QString("gap between 1 ms ticks; idle: worst %1 ms; log ends with %2")
                     .arg(Worst(idle), 0, 'f', 2)
                     .arg(lines.isEmpty() ? QString("nothing") : lines.last());
    if (lines.isEmpty() || !lines.last().startsWith("RSSI:")) stall.error = "nothing was logged";
    rig.ClosePort();
    return rows << stall;
}

QList<Row> MeasureMemory(BenchRig& rig, const BenchOptions& o) {
    Row log = Row::Of("resident memory, receive log",
                      QString("%1 s, a byte / 100 ms").arg(o.logSeconds), "MB");
    Row flood = Row::Of("resident memory, receive log",
                        QString("+ %1 s of 1000-byte packages").arg(o.floodSeconds), "MB");
    if (!rig.OpenAt(3, 0)) {
        log.error = flood.error = "port did not open";
        return {log, flood};
    }
    Progress(QString("memory over %1 s of the receive log (floor after %2 s), then %3 s of "
                     "1000-byte packages")
                 .arg(o.logSeconds)
                 .arg(o.logFloorSeconds)
                 .arg(o.floodSeconds));
    rig.Form().PageControl1->setCurrentIndex(0);
    rig.Click(17);  // the radio sends a signal-strength byte every 100 ms, each logged
    double floorMb = kNone;
    QList<double> afterFloor;
    auto second = [&] {
        rig.Run(1000);
        // The radio's and the rig's records of the traffic are the bench's, not the window's.
        rig.OnRadio([](RadioSim& r) { r.ClearRecord(); });
        rig.ClearTraffic();
    };
    for (int s = 1; s <= o.logSeconds; ++s) {
        second();
        if (s == o.logFloorSeconds) floorMb = ResidentMb();
        if (s > o.logFloorSeconds) afterFloor << ResidentMb();
    }
    const QStringList lines = rig.Form().Memo1->Lines();
    log.samples = int(afterFloor.size());
    log.median = ResidentMb();
    log.worst = Worst(afterFloor);
    log.floor = floorMb;
    log.target = floorMb + 1;
    log.targetText = "<= floor + 1 MB";
    log.note = QString("%1 lines in the log at the end").arg(lines.size());
    if (lines.isEmpty()) log.error = "nothing was logged";

    ByteFeeder feeder;
    if (!feeder.Start(FeederName("m")) || !rig.OpenOther(feeder.Name(), kBaud38400)) {
        flood.error = "the byte sender's port did not open: " + feeder.Error();
        return {log, flood};
    }
    // Back to back at the line's rate, each after an idle gap a little over the window's 50 ms.
    feeder.Feed(kPackageBytes, kPackageBytes * 1e6 / kBytesPerSecond + 60000);
    QList<double> during;
    for (int s = 0; s < o.floodSeconds; ++s) {
        second();
        during << ResidentMb();
    }
    feeder.Pause();
    rig.Run(200);
    flood.samples = int(during.size());
    flood.median = ResidentMb();
    flood.worst = Worst(during);
    flood.floor = floorMb;
    flood.target = floorMb + 1;
    flood.targetText = "<= floor + 1 MB";
    flood.note =
        QString("%1 bytes sent at 38400 bit/s, a line logged for each").arg(feeder.BytesWritten());
    rig.ClosePort();
    return {log, flood};
}
