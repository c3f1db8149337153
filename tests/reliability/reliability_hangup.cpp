// The radio's line goes away while the port is open, as an unplugged USB adapter does, and the
// port is held by another program: through the window with the real serial device against the
// simulated radio.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <cerrno>

#include "tests/e2efixture.h"
#include "tests/reliability_probes.h"

namespace {

const QString kOpen = QStringLiteral("打开");
const QString kClose = QStringLiteral("关闭");
const QString kCausePrefix = QStringLiteral("错误类型: ");
// The causes in the window's language (Simplified Chinese, the fixtures' default).
QString Vanished(const QString& port) {
    return QStringLiteral("端口 %1 已消失 (设备被拔出或已挂断)").arg(port);
}
QString InUse(const QString& port) {
    return QStringLiteral("端口 %1 正被其他程序占用").arg(port);
}

// Hangs up the terminal the tool has open, as the kernel does when a USB adapter is pulled:
// reads then return nothing and raise no error. False with errno when the call is refused.
bool HangUpLine(const QString& slavePath) {
    const int fd = ::open(slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    const int result = ioctl(fd, TIOCVHANGUP);
    const int error = errno;
    ::close(fd);
    errno = error;
    return result == 0;
}

// The radio answers a channel read through the window.
bool Answers(E2eFixture& f, uint8_t channel) {
    f.sim.State().channel = channel;
    f.form->Edit1->setText("x");
    f.Click(7);
    return QTest::qWaitFor([&] { return f.form->Edit1->text() == QString::number(channel); }, 1000);
}

// The lock file QSerialPort keeps for the device node while it has the port open, found by
// looking in the directories it may choose; empty when there is none.
QString QtLockFileOf(const QString& devicePath) {
    QString name = QFileInfo(devicePath).canonicalFilePath().mid(QString("/dev/").size());
    name.replace(u'/', u'_');
    for (const char* dir : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                            "/tmp", "/var/tmp", "/var/lock/lockdev", "/run/lock"}) {
        const QString path = QString("%1/LCK..%2").arg(dir, name);
        if (QFileInfo::exists(path)) return path;
    }
    return {};
}

}  // namespace

class ReliabilityHangUpTest : public QObject {
    Q_OBJECT
  private slots:
    void hangUpWhileOpen_data();
    void hangUpWhileOpen();
    void repeatedHangUps();
    void portHeldByAnotherProgram_data();
    void portHeldByAnotherProgram();
    void lockFileOfAnotherProgram_data();
    void lockFileOfAnotherProgram();
};

void ReliabilityHangUpTest::hangUpWhileOpen_data() {
    QTest::addColumn<bool>("lineHungUp");
    // The radio's end closes: reads of the port fail.
    QTest::newRow("radio end closed") << false;
    // The terminal itself is hung up: the descriptor stays readable, reads return nothing.
    QTest::newRow("terminal hung up") << true;
}

void ReliabilityHangUpTest::hangUpWhileOpen() {
    QFETCH(bool, lineHungUp);
    E2eFixture f;
    E2E_START(f);
    QVERIFY(Answers(f, 3));
    QCOMPARE(f.form->Button(1)->text(), kClose);

    const double cpuBefore = probe::CpuSeconds();
    QElapsedTimer sinceHangUp;
    sinceHangUp.start();
    if (lineHungUp) {
        if (!HangUpLine(f.sim.SlavePath())) {
            if (errno == EPERM) QSKIP("hanging up a terminal needs CAP_SYS_ADMIN");
            QFAIL(qPrintable(QString("TIOCVHANGUP: %1").arg(qt_error_string(errno))));
        }
    } else {
        f.sim.HangUp();
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.form->Button(1)->text(), kOpen, 1000);
    const qint64 noticedMs = sinceHangUp.elapsed();
    QVERIFY(!f.device.Active());
    const QStringList oneCause{kCausePrefix + Vanished(f.name)};
    QCOMPARE(f.box.Texts, oneCause);

    // Nothing goes on once the port is closed: no busy loop, no second message.
    const double cpuAtNotice = probe::CpuSeconds();
    probe::Spin(1000);
    const double idleCpuMs = (probe::CpuSeconds() - cpuAtNotice) * 1000;
    const double noticeCpuMs = (cpuAtNotice - cpuBefore) * 1000;
    qInfo("noticed after %lld ms (%.1f ms CPU until then); %.1f ms CPU in the second after",
          noticedMs, noticeCpuMs, idleCpuMs);
    QVERIFY2(noticeCpuMs < 50, qPrintable(QString("%1 ms of CPU to notice").arg(noticeCpuMs)));
    QVERIFY2(idleCpuMs < 30, qPrintable(QString("%1 ms of CPU afterwards").arg(idleCpuMs)));
    QCOMPARE(f.box.Texts, oneCause);
    QCOMPARE(f.form->Button(1)->text(), kOpen);

    // The adapter is plugged in again: the user opens the port and the radio answers.
    f.sim.HangUp();
    QVERIFY2(f.sim.Restore(), qPrintable(f.sim.ErrorString()));
    f.Click(1);
    QVERIFY2(f.device.Active(), qPrintable(f.box.Texts.join(" | ")));
    QCOMPARE(f.form->Button(1)->text(), kClose);
    QVERIFY(Answers(f, 9));
    QCOMPARE(f.box.Texts, oneCause);
}

// Open, hang up, plug in again, 200 times through the window: every hang-up is noticed with one
// message, and no descriptor or memory is left behind.
void ReliabilityHangUpTest::repeatedHangUps() {
    constexpr int kWarmUp = 20;
    constexpr int kRounds = 200;
    constexpr qint64 kRssToleranceKiB = 256;  // a leak of 1.3 KiB a round shows
    E2eFixture f;
    QVERIFY2(f.started, qPrintable(f.sim.ErrorString()));
    QVERIFY(f.PickSimPort());
    qint64 slowestMs = 0;
    auto cycle = [&](int round) {
        f.box.Texts.clear();
        f.Click(1);
        QVERIFY2(f.device.Active(), qPrintable(f.box.Texts.join(" | ")));
        if (round % 50 == 0) QVERIFY(Answers(f, uint8_t(1 + round % 32)));
        QElapsedTimer clock;
        clock.start();
        f.sim.HangUp();
        QTRY_COMPARE_WITH_TIMEOUT(f.form->Button(1)->text(), kOpen, 1000);
        slowestMs = std::max(slowestMs, clock.elapsed());
        QCOMPARE(f.box.Texts, QStringList{kCausePrefix + Vanished(f.name)});
        QVERIFY2(f.sim.Restore(), qPrintable(f.sim.ErrorString()));
    };
    for (int i = 0; i < kWarmUp; ++i) {
        cycle(i + 1);
        if (QTest::currentTestFailed()) return;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int fdsBefore = probe::OpenFdCount();
    const qint64 rssBefore = probe::ResidentKiB();
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < kRounds; ++i) {
        cycle(i);
        if (QTest::currentTestFailed()) {
            qWarning("failed in round %d", i);
            return;
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int fdsAfter = probe::OpenFdCount();
    const qint64 rssAfter = probe::ResidentKiB();
    qInfo(
        "%d hang-ups in %lld ms, slowest noticed after %lld ms; descriptors %d -> %d; "
        "VmRSS %lld -> %lld KiB",
        kRounds, total.elapsed(), slowestMs, fdsBefore, fdsAfter, rssBefore, rssAfter);
    QCOMPARE(fdsAfter, fdsBefore);
    if (probe::kResidentMemoryMeaningful)
        QVERIFY2(rssAfter - rssBefore < kRssToleranceKiB,
                 qPrintable(QString("VmRSS grew by %1 KiB").arg(rssAfter - rssBefore)));
    f.Click(1);
    QVERIFY(Answers(f, 32));
}

void ReliabilityHangUpTest::portHeldByAnotherProgram_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("exclusive and locked") << "both";
    QTest::newRow("locked (flock)") << "lock";
    QTest::newRow("exclusive (TIOCEXCL)") << "exclusive";
}

void ReliabilityHangUpTest::portHeldByAnotherProgram() {
    QFETCH(QString, how);
    if (how == "exclusive" && geteuid() == 0)
        QSKIP("root opens a terminal in exclusive use anyway; only a lock shows it is held");
    E2eFixture f;
    QVERIFY2(f.started, qPrintable(f.sim.ErrorString()));
    QProcess holder;
    holder.start(RELIABILITY_HELPER, {"hold", f.sim.SlavePath(), how});
    QVERIFY(holder.waitForReadyRead(5000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

    QVERIFY(f.PickSimPort());
    f.Click(1);
    QVERIFY(!f.device.Active());
    QCOMPARE(f.box.Texts, QStringList{kCausePrefix + InUse(f.name)});
    QVERIFY(f.box.Texts.first().contains(QStringLiteral("正被其他程序占用")));
    QCOMPARE(f.form->Button(1)->text(), kOpen);

    // The other program ends: the port opens and the radio answers.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
    QCOMPARE(holder.exitCode(), 0);
    f.Click(1);
    QVERIFY2(f.device.Active(), qPrintable(f.box.Texts.join(" | ")));
    QVERIFY(Answers(f, 4));
}

void ReliabilityHangUpTest::lockFileOfAnotherProgram_data() {
    QTest::addColumn<int>("heldMs");  // 0: until the other program is told to end
    // A program closing its port removes its lock file just after the descriptor; a new
    // terminal can get the freed number in that moment.
    QTest::newRow("removed in a moment") << 30;
    QTest::newRow("kept") << 0;
}

void ReliabilityHangUpTest::lockFileOfAnotherProgram() {
    QFETCH(int, heldMs);
    E2eFixture f;
    E2E_START(f);
    const QString lockFile = QtLockFileOf(f.sim.SlavePath());
    QVERIFY2(!lockFile.isEmpty(), "no lock file while the port is open");
    f.Click(1);
    QVERIFY(!QFileInfo::exists(lockFile));

    QProcess holder;
    holder.start(RELIABILITY_HELPER, {"lockfile", lockFile, QString::number(heldMs)});
    QVERIFY(holder.waitForReadyRead(5000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    f.Click(1);
    if (heldMs > 0) {
        QVERIFY2(f.device.Active(), qPrintable(f.box.Texts.join(" | ")));
        QVERIFY(f.box.Texts.isEmpty());
        QVERIFY(Answers(f, 5));
        QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(5000));
        QCOMPARE(holder.exitCode(), 0);
        return;
    }
    QVERIFY(!f.device.Active());
    QCOMPARE(f.box.Texts, QStringList{kCausePrefix + InUse(f.name)});
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
    QCOMPARE(holder.exitCode(), 0);
    f.Click(1);
    QVERIFY2(f.device.Active(), qPrintable(f.box.Texts.join(" | ")));
    QVERIFY(Answers(f, 6));
}

QTEST_MAIN(ReliabilityHangUpTest)
#include "reliability_hangup.moc"
