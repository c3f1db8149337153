// The check verb as a library, against the simulated radio in this process on a real
// pseudo-terminal: what differs, what cannot be read back, and that only reads are sent.
#include <QTemporaryDir>
#include <QTest>

#include "radio/check.h"
#include "sim/radiosim.h"
#include "tests/testframe.h"

namespace {

constexpr int kWaitMs = 300;

uint8_t Bcd(int n) {
    return uint8_t((n / 10) << 4 | n % 10);
}
// Channel n: TX 433.0nn00 MHz, RX 440.0nn00 MHz.
PackedPair Pair(int n) {
    return {{0x43, 0x30, Bcd(n), 0x00}, {0x44, 0x00, Bcd(n), 0x00}};
}
QList<PackedPair> Table() {
    QList<PackedPair> pairs;
    for (int n = 1; n <= 32; ++n) pairs << Pair(n);
    return pairs;
}

// The profile the radio below was set up from: channel 7, power 2, 4800 bit/s on air, the
// line at 9600 none, the table above, and a mode the radio cannot report.
CheckJob MatchingJob() {
    CheckJob job;
    job.settings.channel = 7;
    job.settings.power = 2;
    job.settings.airRate = 4800;
    job.settings.serial = LineSettings{9600, ptNoParity};
    job.settings.mode = 0x11;
    job.pairs = Table();
    job.find.line = {9600, ptNoParity};
    return job;
}

}  // namespace

Q_DECLARE_METATYPE(CheckJob)
Q_DECLARE_METATYPE(QList<Difference>)

class RadioCheckTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void checkComparesWhatTheRadioReports_data();
    void checkComparesWhatTheRadioReports();
    void silentRadioIsAFailureNotAPass();

  private:
    QString Name() const {
        return QStringLiteral("ttySIMk%1").arg(QCoreApplication::applicationPid());
    }
    QTemporaryDir runtime_;
    std::unique_ptr<RadioSim> sim_;
};

void RadioCheckTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
}

void RadioCheckTest::init() {
    sim_ = std::make_unique<RadioSim>();
    sim_->SetStrictParity(true);
    sim_->State().channel = 7;
    sim_->State().power = 2;
    sim_->State().airRate = 0x48;  // 4800 bit/s
    for (int n = 1; n <= 32; ++n) {
        const PackedPair p = Pair(n);
        sim_->State().Freq(n).tx = {p.tx[0], p.tx[1], p.tx[2], p.tx[3]};
        sim_->State().Freq(n).rx = {p.rx[0], p.rx[1], p.rx[2], p.rx[3]};
    }
    QVERIFY2(sim_->Start(Name()), qPrintable(sim_->ErrorString()));
}

void RadioCheckTest::cleanup() {
    sim_.reset();
}

void RadioCheckTest::checkComparesWhatTheRadioReports_data() {
    QTest::addColumn<CheckJob>("job");
    QTest::addColumn<QList<Difference>>("differences");
    QTest::newRow("matches") << MatchingJob() << QList<Difference>{};
    CheckJob changed = MatchingJob();
    changed.settings.channel = 8;
    (*changed.pairs)[4].tx = {0x43, 0x35, 0x00, 0x00};  // 433.50000
    QTest::newRow("a setting and a channel differ")
        << changed << QList<Difference>{{"channel", "8", "7"}, {"TX5", "433.50000", "433.00500"}};
    CheckJob line = MatchingJob();
    line.settings.serial = LineSettings{19200, ptEvenParity};
    line.settings.power = 4;
    QTest::newRow("power and the serial line differ")
        << line
        << QList<Difference>{{"power", "4 (15DB)", "2 (5DB)"},
                             {"serial", "19200,even", "9600,none"}};
}

void RadioCheckTest::checkComparesWhatTheRadioReports() {
    QFETCH(CheckJob, job);
    QFETCH(QList<Difference>, differences);
    Radio radio(Name(), kWaitMs);
    const CheckResult c = Check(radio, job, nullptr);
    QVERIFY(!c.failure);
    QCOMPARE(c.differences, differences);
    QCOMPARE(c.Passed(), differences.isEmpty());
    QCOMPARE(c.notChecked, QStringList{"mode"});
    QCOMPARE(c.line, (LineSettings{9600, ptNoParity}));
    // Detect, the three reads, the 32 frequency reads: nothing that sets or writes.
    QList<QByteArray> heard;
    for (const SimRecord& r : sim_->Received()) heard << r.bytes;
    QCOMPARE(heard.size(), 36);
    QCOMPARE(heard.mid(0, 4),
             (QList<QByteArray>{Hex("55 AA 04 27 00 00 00 2B"), Hex("55 AA 03 24 00 00 27"),
                                Hex("55 AA 03 53 00 00 56"), Hex("55 AA 03 23 00 00 26")}));
    for (int n = 1; n <= 32; ++n) QCOMPARE(heard[3 + n].left(5), Hex("55 AA 04 59") + char(n));
    QCOMPARE(int(sim_->State().channel), 7);
}

// A radio that does not answer is a failure, with nothing compared.
void RadioCheckTest::silentRadioIsAFailureNotAPass() {
    sim_->SetSerial(19200, SimParity::Even);  // it does not hear 9600 none
    Radio radio(Name(), kWaitMs);
    const CheckResult c = Check(radio, MatchingJob(), nullptr);
    QVERIFY(c.failure);
    QCOMPARE(c.failure->kind, FailureKind::NoAnswer);
    QVERIFY(c.differences.isEmpty());
    QVERIFY(!c.Passed());
}

QTEST_MAIN(RadioCheckTest)
#include "radio_check.moc"
