// The detection scan and the over-the-air channel change against the simulated radio, with
// the window's real 800 ms and 200 ms timers.

#include <QElapsedTimer>
#include <QTest>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "link/codes.h"
#include "tests/e2efixture.h"

// Runs the window against the simulated radio to check two timed jobs: the scan that tries serial
// settings until the radio answers, and the repeated channel change over the air. Each test clicks
// through the fixture and then lets the event loop run, since window, timers and radio share it.
// Line traffic is read back from the simulator's timestamped records, so gaps are measured where
// the bytes arrive. E2E_START contains QVERIFY2, which returns on failure, so it must stand
// directly in a test body.
class E2eActivitiesTest : public QObject {
    Q_OBJECT
private slots:
    void detectFindsRadio();
    void detectNoAnswerFails();
    void airChangeOnTheLine();
    void airChangeWithPortClosedOneBoxAtATime();
};

// The bit rate and parity the tool's end of the terminal really has.
static QString LineSettings(const QString& path) {
    // O_NOCTTY keeps the terminal from becoming the test's controlling one, and O_NONBLOCK keeps
    // the open from waiting for a carrier. Termios belongs to the terminal, not the descriptor, so
    // this second open sees what the tool set.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return "cannot open";
    termios tio{};
    tcgetattr(fd, &tio);
    ::close(fd);
    const speed_t speed = cfgetospeed(&tio);
    // A speed_t need not hold a bit rate, so a speed other than the three listed comes out as its
    // raw constant.
    const int baud = speed == B19200 ? 19200 : speed == B9600 ? 9600 : speed == B1200 ? 1200 : int(speed);
    // A Linux pseudo-terminal clears PARENB by itself, so INPCK counts too; parity is none only
    // with both flags off.
    const QString parity = !(tio.c_iflag & INPCK) && !(tio.c_cflag & PARENB) ? "none"
                           : (tio.c_cflag & PARODD)                           ? "odd"
                                                                              : "even";
    return QStringLiteral("%1 %2").arg(baud).arg(parity);
}

void E2eActivitiesTest::detectFindsRadio() {
    E2eFixture f;
    f.sim.SetSerial(19200, SimParity::Even);
    E2E_START(f);
    QElapsedTimer clock;
    clock.start();
    f.Click(2);
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Memo1->Lines().contains(QStringLiteral("检测到电台")), 8000);
    const qint64 foundAfter = clock.elapsed();
    // The first try goes out at the click and each next one 800 ms later, so 19200 Even, the
    // sixth, is sent at 5 * 800 = 4000 ms; a seventh would go at 4800.
    QVERIFY2(foundAfter >= 4000 && foundAfter < 4800, qPrintable(QString::number(foundAfter)));
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Timer1->isActive(), 1500);
    QCOMPARE(f.form->Memo1->Lines(),
             (QStringList{"9600  None 检测电台", "9600  Odd 检测电台", "9600  Even 检测电台",
                          "19200  None 检测电台", "19200  Odd 检测电台", "19200  Even 检测电台",
                          "检测到电台"}));
    QCOMPARE(f.form->ComboBox6->currentText(), QStringLiteral("19200bps"));
    QCOMPARE(f.form->ComboBox8->currentText(), QStringLiteral("Even"));
    QVERIFY(f.device.Active());
    QCOMPARE(LineSettings(f.sim.SlavePath()), QStringLiteral("19200 even"));
    QCOMPARE(f.box.Texts, QStringList());
    // The radio heard the detect command at its own settings only.
    QCOMPARE(f.sim.Received(CMD_DETECT).size(), 1);
}

void E2eActivitiesTest::detectNoAnswerFails() {
    E2eFixture f;
    f.sim.SetSerial(2400, SimParity::Odd);
    f.sim.SetDropEvery(1);  // hears, never answers
    E2E_START(f);
    QElapsedTimer clock;
    clock.start();
    f.Click(2);
    QTRY_VERIFY_WITH_TIMEOUT(!f.box.Texts.isEmpty(), 20000);
    const qint64 failedAfter = clock.elapsed();
    QCOMPARE(f.box.Texts, QStringList{QStringLiteral("检测失败")});
    // Eighteen steps of 800 ms make 14400 ms; the lower bound leaves 100 ms for timer tolerance.
    QVERIFY2(failedAfter >= 14300 && failedAfter < 15000, qPrintable(QString::number(failedAfter)));
    QCOMPARE(f.form->Memo1->Lines().size(), 19);
    QVERIFY(f.device.Active());
    QCOMPARE(LineSettings(f.sim.SlavePath()), QStringLiteral("9600 none"));
}

void E2eActivitiesTest::airChangeOnTheLine() {
    E2eFixture f;
    E2E_START(f);
    f.form->Edit5->setText("7");
    f.Click(29);
    QVERIFY(!f.form->Button(1)->isEnabled());
    QVERIFY(!f.form->close());
    QTRY_VERIFY_WITH_TIMEOUT(f.sim.Received(CMD_AIR_SET_CHANNEL).size() >= 4, 2000);
    // Edited without another click, so the running repeat itself must pick up the new text.
    f.form->Edit5->setText("8");
    QTRY_VERIFY_WITH_TIMEOUT(f.sim.Received(CMD_AIR_SET_CHANNEL).size() >= 7, 2000);
    f.form->English1->trigger();
    QCOMPARE(f.form->Button(29)->text(), QStringLiteral("停止"));
    f.form->N2->trigger();
    // Taken on the simulator's clock, which also stamps the records, so the two can be subtracted.
    const double stopMs = f.sim.ElapsedMs();
    f.Click(29);
    QVERIFY(f.form->FormCloseQuery());
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Button(1)->isEnabled(), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(!f.sim.Entries(SimWhat::StopBurst).isEmpty(), 500);

    const QList<SimRecord> changes = f.sim.Received(CMD_AIR_SET_CHANNEL);
    // The last byte is the sum of those after 55 AA: 06 + 96 + 07 = A3, and channel 8 gives A4.
    QCOMPARE(changes.first().bytes, Hex("55 AA 06 96 07 00 00 00 00 A3"));
    QCOMPARE(changes.last().bytes, Hex("55 AA 06 96 08 00 00 00 00 A4"));
    for (int i = 1; i < changes.size(); ++i) {
        const double gap = changes[i].ms - changes[i - 1].ms;
        QVERIFY2(gap > 185 && gap < 240, qPrintable(QString::number(gap)));
    }
    const QList<SimRecord> reads = f.sim.Received(CMD_READ_CHANNEL);
    QCOMPARE(reads.size(), 1);
    const double readAfter = reads.first().ms - stopMs;
    // The read follows the stop by one 200 ms period, and the burst follows the read by about 100
    // ms.
    QVERIFY2(readAfter > 185 && readAfter < 250, qPrintable(QString::number(readAfter)));
    const SimRecord burst = f.sim.Entries(SimWhat::StopBurst).first();
    QCOMPARE(burst.bytes, Hex("55 55 55 55 55 55 55"));
    const double burstAfter = burst.ms - reads.first().ms;
    QVERIFY2(burstAfter > 90 && burstAfter < 150, qPrintable(QString::number(burstAfter)));
    // The answer to the channel read shows the radio's channel.
    QTRY_COMPARE(f.form->Edit1->text(), QString::number(f.sim.State().channel));
    QVERIFY(f.form->close());
}

void E2eActivitiesTest::airChangeWithPortClosedOneBoxAtATime() {
    E2eFixture f;
    E2E_START(f);
    f.Click(29);
    // A port change closes the port while the repeat runs.
    emit f.form->ComboBox1->activated(f.form->ComboBox1->currentIndex());
    QVERIFY(!f.device.Active());
    int depth = 0, deepest = 0;
    // The wait inside runs a nested event loop, so the timer can fire while a box is open; a
    // second box shown then would raise depth to 2.
    f.box.OnShow = [&](const QString&) {
        deepest = std::max(deepest, ++depth);
        QTest::qWait(700);  // the box stays open while Timer3 fires three times
        --depth;
    };
    QTRY_VERIFY_WITH_TIMEOUT(f.box.Texts.size() >= 2, 3000);
    QCOMPARE(deepest, 1);
    QCOMPARE(f.box.Texts.first(), QStringLiteral("请打开串口"));
    // The lambda refers to depth and deepest, which are destroyed before f, so it must be gone
    // before teardown.
    f.box.OnShow = nullptr;
    f.Click(29);
}

QTEST_MAIN(E2eActivitiesTest)
#include "e2e_activities.moc"
