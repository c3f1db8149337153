// The receive test's signal-strength log over ten minutes: 6000 bytes, one a package as the
// radio sends them every 100 ms. Memo1 stays within its 5000 characters, the oldest lines go
// and the newest stay. Fast through the in-memory device; in real time against the simulated
// radio as a soak test.

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

#include "e2efixture.h"
#include "reliability_probes.h"
#include "widgets.h"
#include "windowfixture.h"

namespace {

constexpr int kTenMinutesOfBytes = 6000;  // one every 100 ms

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
    void tenMinutesOfBytes();
    void tenMinutesInRealTime();
};

void ReliabilityRssiLogTest::tenMinutesOfBytes() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    w.Click(17);
    QStringList logged;
    qsizetype largest = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kTenMinutesOfBytes; ++i) {
        // Levels of one, two and three digits, so lines differ in length.
        const uint8_t level = uint8_t((i * 37 + i / 7) % 256);
        w.device.Deliver(QByteArray(1, char(level)));
        logged.append(RssiLine(level));
        largest = std::max(largest, w.form->Memo1->toPlainText().size());
        if (largest > LogMemo::TextLimit) break;
    }
    qInfo("%d signal-strength lines in %lld ms; the memo held at most %lld characters",
          int(logged.size()), clock.elapsed(), largest);
    QVERIFY2(largest <= LogMemo::TextLimit, qPrintable(QString::number(largest)));
    QCOMPARE(logged.size(), kTenMinutesOfBytes);
    // Exactly the oldest lines are gone: what is left is the newest run that fits.
    QCOMPARE(w.form->Memo1->Lines(), NewestThatFit(logged));
    QVERIFY(w.form->Memo1->Lines().size() < kTenMinutesOfBytes / 2);
}

// A soak test, skipped unless RADIOSETUP_SOAK is set: `ctest --test-dir build -L soak`.
void ReliabilityRssiLogTest::tenMinutesInRealTime() {
    if (!qEnvironmentVariableIsSet("RADIOSETUP_SOAK"))
        QSKIP("a soak test: run it with ctest -L soak (or set RADIOSETUP_SOAK=1)");
    E2eFixture f;
    E2E_START(f);
    f.Click(17);
    QTRY_VERIFY_WITH_TIMEOUT(!f.sim.Entries(SimWhat::Rssi).isEmpty(), 2000);
    qsizetype largest = 0;
    QElapsedTimer clock;
    clock.start();
    while (f.sim.Entries(SimWhat::Rssi).size() < kTenMinutesOfBytes) {
        probe::Spin(1000);
        largest = std::max(largest, f.form->Memo1->toPlainText().size());
        QVERIFY2(clock.elapsed() < 11 * 60 * 1000, "the radio sent too few bytes");
    }
    f.Click(18);  // the radio stops sending
    probe::Spin(300);
    // Every byte the radio wrote is logged, its replies to the two test commands included.
    QStringList sent;
    for (const SimRecord& r : f.sim.Record()) {
        if (r.dir != SimDir::Sent || !r.heard) continue;
        for (char byte : r.bytes) sent.append(RssiLine(uint8_t(byte)));
    }
    qInfo("%d signal-strength bytes in %lld s; the memo held at most %lld characters",
          int(f.sim.Entries(SimWhat::Rssi).size()), clock.elapsed() / 1000, largest);
    QVERIFY2(largest <= LogMemo::TextLimit, qPrintable(QString::number(largest)));
    QCOMPARE(f.form->Memo1->Lines(), NewestThatFit(sent));
}

QTEST_MAIN(ReliabilityRssiLogTest)
#include "reliability_rssilog.moc"
