// The receive test's signal-strength log over ten minutes: 6000 bytes, one a package as the
// radio sends them every 100 ms; over an hour; and packages of 1000 bytes back to back. Memo1
// stays within its 5000 characters, the oldest lines go and the newest stay, and resident
// memory stays flat after a warm-up. Fast through the in-memory device; in real time against
// the simulated radio as a soak test.

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

#include "app/widgets.h"
#include "link/replies.h"
#include "tests/e2efixture.h"
#include "tests/reliability_probes.h"
#include "tests/windowfixture.h"

namespace {

constexpr int kTenMinutesOfBytes = 6000;  // one every 100 ms
// Growth allowed after the warm-up. A log that kept what it dropped (an undo history keeps
// about 170 bytes a line) grows by 6 MB in an hour of single bytes.
constexpr qint64 kRssToleranceKiB = 1024;

QString RssiLine(uint8_t level) {
    return QStringLiteral("RSSI:%1").arg(level);
}

// The longest run of the newest lines that fits into the memo's limit, newline separated.
QStringList NewestThatFit(const QStringList& all) {
    QStringList kept;
    qsizetype size = -1;
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (size + 1 + it->size() > LogMemo::TextLimit) break;
        size += 1 + it->size();
        kept.prepend(*it);
    }
    return kept;
}

}  // namespace

class ReliabilityRssiLogTest : public QObject {
    Q_OBJECT
  private slots:
    void logOfPackages_data();
    void logOfPackages();
    void tenMinutesInRealTime();
};

void ReliabilityRssiLogTest::logOfPackages_data() {
    QTest::addColumn<int>("packages");
    QTest::addColumn<int>("bytesEach");
    QTest::newRow("ten minutes, a byte a package") << kTenMinutesOfBytes << 1;
    QTest::newRow("an hour, a byte a package") << 6 * kTenMinutesOfBytes << 1;
    QTest::newRow("packages of 1000 bytes") << 600 << ReplyDispatcher::ReceiveBufferSize;
}

void ReliabilityRssiLogTest::logOfPackages() {
    QFETCH(int, packages);
    QFETCH(int, bytesEach);
    WindowFixture w;
    w.Show();
    w.OpenPort();
    w.Click(17);
    QStringList logged;
    qsizetype largest = 0;
    const int warmUp = packages / 6;
    qint64 rssAfterWarmUp = 0, rssWorst = 0;
    QElapsedTimer clock;
    clock.start();
    int i = 0;
    for (int p = 0; p < packages; ++p) {
        QByteArray package;
        for (int b = 0; b < bytesEach; ++b, ++i) {
            // Levels of one, two and three digits, so lines differ in length.
            const uint8_t level = uint8_t((i * 37 + i / 7) % 256);
            package.append(char(level));
            logged.append(RssiLine(level));
        }
        w.device.Deliver(package);
        if (p % 100 == 0) QCoreApplication::processEvents();  // as the event loop runs between
        largest = std::max(largest, w.form->Memo1->toPlainText().size());
        if (largest > LogMemo::TextLimit) break;
        if (p + 1 == warmUp) rssAfterWarmUp = probe::ResidentKiB();
        if (p >= warmUp && p % 50 == 0) rssWorst = std::max(rssWorst, probe::ResidentKiB());
        if (logged.size() > 2000) logged.remove(0, 1000);  // 1000 lines hold 5000 characters
    }
    rssWorst = std::max(rssWorst, probe::ResidentKiB());
    qInfo("%d packages of %d bytes in %lld ms; the memo held at most %lld characters; VmRSS "
          "%lld KiB after the first %d packages, grew by %lld KiB",
          packages, bytesEach, clock.elapsed(), largest, rssAfterWarmUp, warmUp,
          rssWorst - rssAfterWarmUp);
    QVERIFY2(largest <= LogMemo::TextLimit, qPrintable(QString::number(largest)));
    QCOMPARE(i, packages * bytesEach);
    // Exactly the oldest lines are gone: what is left is the newest run that fits.
    QCOMPARE(w.form->Memo1->Lines(), NewestThatFit(logged));
    QVERIFY(w.form->Memo1->Lines().size() < kTenMinutesOfBytes / 2);
    if (probe::kResidentMemoryMeaningful) {
        QVERIFY2(rssWorst - rssAfterWarmUp <= kRssToleranceKiB,
                 qPrintable(QString("VmRSS grew by %1 KiB").arg(rssWorst - rssAfterWarmUp)));
    }
}

// A soak test, skipped unless RADIOSETUP_SOAK is set: `ctest --test-dir build -L soak`.
void ReliabilityRssiLogTest::tenMinutesInRealTime() {
    if (!qEnvironmentVariableIsSet("RADIOSETUP_SOAK"))
        QSKIP("a soak test: run it with ctest -L soak (or set RADIOSETUP_SOAK=1)");
    E2eFixture f;
    E2E_START(f);
    f.Click(17);
    QTRY_VERIFY_WITH_TIMEOUT(!f.sim.Entries(SimWhat::Rssi).isEmpty(), 2000);
    // Every byte the radio wrote is logged, its replies to the two test commands included.
    // The radio's record is taken once a second and cleared, so it does not grow in memory.
    QStringList sent;
    int rssiBytes = 0;
    auto takeRecord = [&] {
        for (const SimRecord& r : f.sim.Record()) {
            rssiBytes += r.what == SimWhat::Rssi;
            if (r.dir != SimDir::Sent || !r.heard) continue;
            for (char byte : r.bytes) sent.append(RssiLine(uint8_t(byte)));
        }
        f.sim.ClearRecord();
        if (sent.size() > 2 * LogMemo::TextLimit) sent.remove(0, sent.size() / 2);
    };
    qsizetype largest = 0;
    qint64 rssAfterMinute = 0, rssWorst = 0;
    QElapsedTimer clock;
    clock.start();
    while (rssiBytes < kTenMinutesOfBytes) {
        probe::Spin(1000);
        takeRecord();
        largest = std::max(largest, f.form->Memo1->toPlainText().size());
        if (rssAfterMinute == 0 && clock.elapsed() >= 60 * 1000)
            rssAfterMinute = probe::ResidentKiB();
        if (rssAfterMinute > 0) rssWorst = std::max(rssWorst, probe::ResidentKiB());
        QVERIFY2(clock.elapsed() < 11 * 60 * 1000, "the radio sent too few bytes");
    }
    f.Click(18);  // the radio stops sending
    probe::Spin(300);
    takeRecord();
    qInfo("%d signal-strength bytes in %lld s; the memo held at most %lld characters; VmRSS "
          "%lld KiB after the first minute, grew by %lld KiB",
          rssiBytes, clock.elapsed() / 1000, largest,
          rssAfterMinute, rssWorst - rssAfterMinute);
    QVERIFY2(largest <= LogMemo::TextLimit, qPrintable(QString::number(largest)));
    if (probe::kResidentMemoryMeaningful) {
        QVERIFY2(rssWorst - rssAfterMinute <= kRssToleranceKiB,
                 qPrintable(QString("VmRSS grew by %1 KiB").arg(rssWorst - rssAfterMinute)));
    }
    QCOMPARE(f.form->Memo1->Lines(), NewestThatFit(sent));
}

QTEST_MAIN(ReliabilityRssiLogTest)
#include "reliability_rssilog.moc"
