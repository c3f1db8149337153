// The over-the-air channel change left running, through the window against the simulated
// radio: the change is heard every 200 ms within one timer tick (all but one interval in a
// thousand), without drift, memory stays flat, and the stop sequence still follows. 20 s in the normal suite; 30 minutes as a soak
// test (`ctest --test-dir build -L soak`).

#include <QTest>
#include <algorithm>
#include <cmath>

#include "link/codes.h"
#include "tests/e2efixture.h"
#include "tests/reliability_probes.h"

namespace {

constexpr double kRepeatMs = 200;
// One tick of a coarse system timer (15.6 ms on Windows); a change may be heard this much early
// or late. A busy test machine can hold the whole process up for longer now and then: one
// interval in a thousand (at least one) may lie outside, but none so far out that a change was
// missed or sent twice, and the mean interval must not drift.
constexpr double kTimerTickMs = 16;
constexpr double kOutlierShare = 0.001;
constexpr double kMissedOrDoubledMs = kRepeatMs / 2;
constexpr double kDriftToleranceMs = 0.5;  // of the mean interval
constexpr qint64 kRssToleranceKiB = 1024;

struct Intervals {
    void Add(double ms) {
        if (count > 0) {
            const double gap = ms - lastMs;
            shortest = std::min(shortest, gap);
            longest = std::max(longest, gap);
            if (std::abs(gap - kRepeatMs) > kTimerTickMs) ++outsideOneTick;
        } else {
            firstMs = ms;
        }
        lastMs = ms;
        ++count;
    }
    double Mean() const { return count > 1 ? (lastMs - firstMs) / (count - 1) : 0; }
    int AllowedOutliers() const { return std::max(1, int((count - 1) * kOutlierShare)); }
    int count = 0;
    int outsideOneTick = 0;
    double firstMs = 0, lastMs = 0;
    double shortest = 1e9, longest = 0;
};

void RunAirChange(int seconds) {
    E2eFixture f;
    E2E_START(f);
    f.form->Edit5->setText("7");
    Intervals sends;
    bool allChannel7 = true;
    QList<qint64> rss;  // KiB, once a second
    // The record is read and cleared every second, so the simulator's memory stays flat too.
    auto harvest = [&] {
        for (const SimRecord& r : f.sim.Received(CMD_AIR_SET_CHANNEL)) {
            sends.Add(r.ms);
            allChannel7 &= uint8_t(r.bytes.at(4)) == 7;
        }
        f.sim.ClearRecord();
    };
    QTimer everySecond;
    QObject::connect(&everySecond, &QTimer::timeout, [&] {
        harvest();
        rss.append(probe::ResidentKiB());
    });

    f.Click(29);
    QCOMPARE(f.form->Button(29)->text(), QStringLiteral("停止"));
    QVERIFY(!f.form->Button(1)->isEnabled());
    everySecond.start(1000);
    probe::Spin(seconds * 1000);
    everySecond.stop();
    f.Click(29);
    probe::Spin(100);  // a change sent just before the stop arrives
    harvest();
    probe::Spin(400);

    const int skip = std::min<int>(5, int(rss.size()) - 1);  // start-up allocations settle
    const qint64 rssGrowth = *std::max_element(rss.begin() + skip, rss.end()) - rss[skip];
    qInfo(
        "%d changes in %d s: intervals %.2f .. %.2f ms, %d outside 200 ms +- %.0f ms, mean %.3f "
        "ms; VmRSS %lld KiB, grew by %lld KiB",
        sends.count, seconds, sends.shortest, sends.longest, sends.outsideOneTick, kTimerTickMs,
        sends.Mean(), rss[skip], rssGrowth);
    const int due = int(seconds * 1000 / kRepeatMs) + 1;
    QVERIFY2(std::abs(sends.count - due) <= 2, qPrintable(QString::number(sends.count)));
    QVERIFY(allChannel7);
    QVERIFY2(sends.outsideOneTick <= sends.AllowedOutliers(),
             qPrintable(QString("%1 intervals outside one tick").arg(sends.outsideOneTick)));
    QVERIFY2(sends.shortest > kRepeatMs - kMissedOrDoubledMs &&
                 sends.longest < kRepeatMs + kMissedOrDoubledMs,
             qPrintable(QString("%1 .. %2 ms").arg(sends.shortest).arg(sends.longest)));
    QVERIFY2(std::abs(sends.Mean() - kRepeatMs) <= kDriftToleranceMs,
             qPrintable(QString::number(sends.Mean(), 'f', 3)));
    if (probe::kResidentMemoryMeaningful)
        QVERIFY2(rssGrowth < kRssToleranceKiB,
                 qPrintable(QString("VmRSS grew by %1 KiB").arg(rssGrowth)));

    // The stop sequence: no more changes, one channel read, the stop burst, Button1 back.
    QCOMPARE(f.sim.Received(CMD_AIR_SET_CHANNEL).size(), 0);
    QCOMPARE(f.sim.Received(CMD_READ_CHANNEL).size(), 1);
    QCOMPARE(f.sim.Entries(SimWhat::StopBurst).size(), 1);
    QVERIFY(f.form->Button(1)->isEnabled());
    QCOMPARE(f.box.Texts, QStringList());
}

}  // namespace

class ReliabilityAirChangeTest : public QObject {
    Q_OBJECT
  private slots:
    void twentySeconds() { RunAirChange(20); }
    void thirtyMinutes();
};

// A soak test, skipped unless RADIOSETUP_SOAK is set: `ctest --test-dir build -L soak`.
void ReliabilityAirChangeTest::thirtyMinutes() {
    if (!qEnvironmentVariableIsSet("RADIOSETUP_SOAK"))
        QSKIP("a soak test: run it with ctest -L soak (or set RADIOSETUP_SOAK=1)");
    RunAirChange(30 * 60);
}

QTEST_MAIN(ReliabilityAirChangeTest)
#include "reliability_airchange.moc"
