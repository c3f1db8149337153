// A minute of noise at 38400 bit/s with no idle gap, from two simulated radios at once: one
// heard through the window, one through a bare serial device whose packages the test reads.
// Packages stay capped, memory stays flat, the window keeps handling its events on time, and
// replies after the flood are dispatched again.

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

#include "link/codes.h"
#include "tests/e2efixture.h"
#include "tests/reliability_probes.h"

namespace {

constexpr int kFloodSeconds = 60;
constexpr int kBaudIndex38400 = 5;
constexpr int kTickMs = 100;
constexpr int kTickToleranceMs = 50;      // a tick may come this much later than due
constexpr qint64 kRssToleranceKiB = 512;  // growth allowed over the flood, after the first 5 s

// A 100 ms timer that stands in for the window's own: it notes how late each tick comes.
class TickWatch : public QObject {
  public:
    TickWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.elapsed();
            if (ticks_ > 0) worstGapMs_ = std::max(worstGapMs_, now - lastMs_);
            lastMs_ = now;
            ++ticks_;
        });
    }
    void Start() {
        clock_.start();
        timer_.start();
    }
    void Stop() { timer_.stop(); }
    int Ticks() const { return ticks_; }
    qint64 WorstGapMs() const { return worstGapMs_; }
    double MeanGapMs() const { return ticks_ > 1 ? double(lastMs_) / (ticks_ - 1) : 0; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastMs_ = 0;
    qint64 worstGapMs_ = 0;
    int ticks_ = 0;
};

// The bare device's packages, as the window would read them but with room for more than 4096.
struct PackageLog {
    explicit PackageLog(ICommDevice& device) {
        QObject::connect(&device, &ICommDevice::Package, [this, &device](int type) {
            if (!(type & EV_PACKAGE)) return;
            QByteArray buffer(2 * ICommDevice::PackageSize, '\0');
            const int n =
                device.ReadPackage(reinterpret_cast<uint8_t*>(buffer.data()), int(buffer.size()));
            packages.append(buffer.left(n));
        });
    }
    QList<QByteArray> packages;
};

// The first bytes a simulated radio flooded, kept while its growing record is cleared.
void KeepFirstFlood(RadioSim& sim, QByteArray& first) {
    for (const SimRecord& r : sim.Entries(SimWhat::Flood)) {
        if (first.size() >= ICommDevice::PackageSize) break;
        first += r.bytes;
    }
    sim.ClearRecord();
}

}  // namespace

class ReliabilityFloodTest : public QObject {
    Q_OBJECT
  private slots:
    void minuteOfNoise();
};

void ReliabilityFloodTest::minuteOfNoise() {
    E2eFixture f;
    f.sim.SetSerial(38400, SimParity::None);
    f.form->ComboBox2->setCurrentIndex(kBaudIndex38400);
    E2E_START(f);
    QCOMPARE(f.device.Baud(), 38400);

    RadioSim bareSim;
    bareSim.SetSerial(38400, SimParity::None);
    QVERIFY2(bareSim.Start(f.name + "b"), qPrintable(bareSim.ErrorString()));
    TQzCommDevice bare;
    bare.SetPortNo(f.name + "b");
    bare.SetBaud(38400);
    bare.SetPackageInterval(50);
    bare.SetActive(true);
    PackageLog log(bare);

    QByteArray firstWindowFlood, firstBareFlood;
    TickWatch ticks;
    QList<qint64> rss;  // KiB, once a second
    QTimer everySecond;
    QObject::connect(&everySecond, &QTimer::timeout, [&] {
        rss.append(probe::ResidentKiB());
        KeepFirstFlood(f.sim, firstWindowFlood);
        KeepFirstFlood(bareSim, firstBareFlood);
    });

    f.sim.SetFlood(true);
    bareSim.SetFlood(true);
    ticks.Start();
    everySecond.start(1000);
    const double cpuBefore = probe::CpuSeconds();
    probe::Spin(kFloodSeconds * 1000);
    const double cpuSeconds = probe::CpuSeconds() - cpuBefore;
    f.sim.SetFlood(false);
    bareSim.SetFlood(false);
    everySecond.stop();
    ticks.Stop();
    KeepFirstFlood(f.sim, firstWindowFlood);
    KeepFirstFlood(bareSim, firstBareFlood);

    // The flood's last package comes one idle gap after it stops.
    probe::Spin(200);
    qint64 longest = 0;
    for (const QByteArray& p : log.packages) longest = std::max(longest, qint64(p.size()));
    const qint64 rssGrowth =
        rss.size() > 5 ? *std::max_element(rss.begin() + 5, rss.end()) - rss[5] : -1;
    qInfo(
        "%d s of flood at 38400 bit/s on two lines: %d packages on the bare device, longest "
        "%lld bytes; %d ticks of %d ms, mean gap %.2f ms, worst %lld ms; VmRSS %lld KiB after "
        "5 s, grew by %lld KiB; %.1f s of CPU",
        kFloodSeconds, int(log.packages.size()), longest, ticks.Ticks(), kTickMs, ticks.MeanGapMs(),
        ticks.WorstGapMs(), rss.value(5), rssGrowth, cpuSeconds);

    // Packages stay capped: a run with no idle gap ends in one package of its first 4096 bytes
    // (more than one package only where the simulator was held up past an idle gap).
    QVERIFY(!log.packages.isEmpty());
    QCOMPARE(longest, qint64(ICommDevice::PackageSize));
    const QByteArray& first = log.packages.first();
    QCOMPARE(first, firstBareFlood.left(first.size()));

    // The window stayed responsive.
    const int dueTicks = kFloodSeconds * 1000 / kTickMs;
    QVERIFY2(ticks.Ticks() >= dueTicks - 2, qPrintable(QString::number(ticks.Ticks())));
    QVERIFY2(ticks.WorstGapMs() <= kTickMs + kTickToleranceMs,
             qPrintable(QString("a tick came %1 ms after the one before").arg(ticks.WorstGapMs())));
    QCOMPARE(f.box.Texts, QStringList());

    // Memory stayed flat.
    if (probe::kResidentMemoryMeaningful) {
        QVERIFY2(rssGrowth >= 0 && rssGrowth < kRssToleranceKiB,
                 qPrintable(QString("VmRSS grew by %1 KiB").arg(rssGrowth)));
    }

    // Valid replies are dispatched again, through the window and on the bare device.
    f.sim.State().channel = 21;
    f.Click(7);
    QTRY_COMPARE_WITH_TIMEOUT(f.form->Edit1->text(), QStringLiteral("21"), 1000);
    log.packages.clear();
    bareSim.State().channel = 22;
    const QByteArray readChannel = Hex("55 AA 03 24 00 00 27");
    QCOMPARE(bare.WritePackage(reinterpret_cast<const uint8_t*>(readChannel.constData()),
                               int(readChannel.size())),
             int(readChannel.size()));
    QTRY_COMPARE_WITH_TIMEOUT(log.packages.size(), 1, 1000);
    QCOMPARE(log.packages.first(), Hex("55 AA 03 24 16 00 3D"));
    QVERIFY(firstWindowFlood.size() >= ICommDevice::PackageSize);
}

QTEST_MAIN(ReliabilityFloodTest)
#include "reliability_flood.moc"
