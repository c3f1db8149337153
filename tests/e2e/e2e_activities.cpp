// The detection scan and the over-the-air channel change against the simulated radio, with
// the window's real 800 ms and 200 ms timers.

#define QTEST_QPA_MOUSE_HANDLING  // clicks go through the window system, which a modal box blocks
#include <QElapsedTimer>
#include <QTest>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "link/codes.h"
#include "tests/boxreader.h"
#include "tests/e2efixture.h"

class E2eActivitiesTest : public QObject {
    Q_OBJECT
private slots:
    void detectFindsRadio();
    void detectNoAnswerFails();
    void detectWithTypedSettingStartsAt1200None_data();
    void detectWithTypedSettingStartsAt1200None();
    void detectDeviceVanishesOneMessage();
    void airChangeOnTheLine();
    void airChangeWithPortClosedOneBoxPerRun();
    void airChangeFailureLeavesAWayOut_data();
    void airChangeFailureLeavesAWayOut();
};

// The bit rate and parity the tool's end of the terminal really has.
static QString LineSettings(const QString& path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return "cannot open";
    termios tio{};
    tcgetattr(fd, &tio);
    ::close(fd);
    const speed_t speed = cfgetospeed(&tio);
    const int baud = speed == B19200 ? 19200 : speed == B9600 ? 9600 : speed == B1200 ? 1200 : int(speed);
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
    QVERIFY2(failedAfter >= 14300 && failedAfter < 15000, qPrintable(QString::number(failedAfter)));
    QCOMPARE(f.form->Memo1->Lines().size(), 19);
    QVERIFY(f.device.Active());
    QCOMPARE(LineSettings(f.sim.SlavePath()), QStringLiteral("9600 none"));
}

// Typed text in the bit-rate or parity box: the scan starts at 1200 bit/s, no parity, and the
// port, the log line and the first detect frame all agree on it.
void E2eActivitiesTest::detectWithTypedSettingStartsAt1200None_data() {
    QTest::addColumn<int>("baudIndex");    // the combination the port is opened at
    QTest::addColumn<int>("parityIndex");
    QTest::addColumn<QString>("box");      // the box the person types into
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("openedAt");
    QTest::newRow("bit rate typed") << 4 << 2 << "ComboBox2" << "57600" << "19200 even";
    QTest::newRow("parity typed") << 0 << 2 << "ComboBox4" << "Mark" << "1200 even";
}

void E2eActivitiesTest::detectWithTypedSettingStartsAt1200None() {
    QFETCH(int, baudIndex);
    QFETCH(int, parityIndex);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, openedAt);
    E2eFixture f;
    f.sim.SetSerial(1200, SimParity::None);
    f.form->ComboBox2->setCurrentIndex(baudIndex);
    f.form->ComboBox4->setCurrentIndex(parityIndex);
    E2E_START(f);
    QLineEdit* edit = f.form->findChild<QComboBox*>(box)->lineEdit();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, typed);  // reopens the port at the setting it had
    QCOMPARE(LineSettings(f.sim.SlavePath()), openedAt);

    QTest::mouseClick(f.form->Button(2), Qt::LeftButton);
    QCOMPARE(LineSettings(f.sim.SlavePath()), QStringLiteral("1200 none"));
    QCOMPARE(f.form->ComboBox2->currentText(), QStringLiteral("1200"));
    QCOMPARE(f.form->ComboBox4->currentText(), QStringLiteral("None"));
    // The radio hears the very first frame and answers before the first step.
    QTRY_COMPARE_WITH_TIMEOUT(f.form->Memo1->Lines(),
                              (QStringList{"1200  None 检测电台", "检测到电台"}), 750);
    QCOMPARE(f.sim.Received(CMD_DETECT).size(), 1);
    QCOMPARE(f.box.Texts, QStringList());
}

// The device vanishes while the scan runs: one message naming the cause, and the scan ends.
void E2eActivitiesTest::detectDeviceVanishesOneMessage() {
    E2eFixture f(2052, true);
    f.sim.SetSerial(38400, SimParity::Even);  // answers only at the eighth step
    E2E_START(f);
    BoxReader person([&] { f.form->Timer1->stop(); });
    QTest::mouseClick(f.form->Button(2), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Memo1->Lines().size() >= 2, 2000);  // the first step
    f.sim.HangUp();
    QTRY_VERIFY_WITH_TIMEOUT(person.Dismissed >= 1, 3000);
    const QStringList log = f.form->Memo1->Lines();
    QTest::qWait(1700);  // two more steps' time
    // The cause in the window's language (Simplified Chinese).
    QCOMPARE(person.Seen,
             QStringList{QStringLiteral("错误类型: 端口 %1 已消失 (设备被拔出或已挂断)").arg(f.name)});
    QCOMPARE(person.MostOpenAtOnce, 1);
    QVERIFY(!f.form->Timer1->isActive());
    QCOMPARE(f.form->Memo1->Lines(), log);
    QCOMPARE(f.form->Button(1)->text(), QStringLiteral("打开"));
    QVERIFY(f.form->close());
}

void E2eActivitiesTest::airChangeOnTheLine() {
    E2eFixture f;
    E2E_START(f);
    f.form->Edit5->setText("7");
    f.Click(29);
    QVERIFY(!f.form->Button(1)->isEnabled());
    QVERIFY(!f.form->close());
    QTRY_VERIFY_WITH_TIMEOUT(f.sim.Received(CMD_AIR_SET_CHANNEL).size() >= 4, 2000);
    f.form->Edit5->setText("8");
    QTRY_VERIFY_WITH_TIMEOUT(f.sim.Received(CMD_AIR_SET_CHANNEL).size() >= 7, 2000);
    f.form->English1->trigger();
    QCOMPARE(f.form->Button(29)->text(), QStringLiteral("停止"));
    f.form->N2->trigger();
    const double stopMs = f.sim.ElapsedMs();
    f.Click(29);
    QVERIFY(f.form->FormCloseQuery());
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Button(1)->isEnabled(), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(!f.sim.Entries(SimWhat::StopBurst).isEmpty(), 500);

    const QList<SimRecord> changes = f.sim.Received(CMD_AIR_SET_CHANNEL);
    QCOMPARE(changes.first().bytes, Hex("55 AA 06 96 07 00 00 00 00 A3"));
    QCOMPARE(changes.last().bytes, Hex("55 AA 06 96 08 00 00 00 00 A4"));
    for (int i = 1; i < changes.size(); ++i) {
        const double gap = changes[i].ms - changes[i - 1].ms;
        QVERIFY2(gap > 185 && gap < 240, qPrintable(QString::number(gap)));
    }
    const QList<SimRecord> reads = f.sim.Received(CMD_READ_CHANNEL);
    QCOMPARE(reads.size(), 1);
    const double readAfter = reads.first().ms - stopMs;
    QVERIFY2(readAfter > 185 && readAfter < 250, qPrintable(QString::number(readAfter)));
    const SimRecord burst = f.sim.Entries(SimWhat::StopBurst).first();
    QCOMPARE(burst.bytes, Hex("55 55 55 55 55 55 55"));
    const double burstAfter = burst.ms - reads.first().ms;
    QVERIFY2(burstAfter > 90 && burstAfter < 150, qPrintable(QString::number(burstAfter)));
    // The answer to the channel read shows the radio's channel.
    QTRY_COMPARE(f.form->Edit1->text(), QString::number(f.sim.State().channel));
    QVERIFY(f.form->close());
}

// A port change closes the port while the repeat runs: one box for the run of failures, the
// repeat goes on, and once a line-setting change has reopened the port the changes are heard
// again.
void E2eActivitiesTest::airChangeWithPortClosedOneBoxPerRun() {
    E2eFixture f;
    E2E_START(f);
    f.Click(29);
    int depth = 0, deepest = 0;
    f.box.OnShow = [&](const QString&) {
        deepest = std::max(deepest, ++depth);
        QTest::qWait(700);  // the box stays open while Timer3 fires three times
        --depth;
    };
    emit f.form->ComboBox1->activated(f.form->ComboBox1->currentIndex());
    QVERIFY(!f.device.Active());
    QTRY_VERIFY_WITH_TIMEOUT(!f.box.Texts.isEmpty(), 1000);
    QTest::qWait(600);
    QCOMPARE(f.box.Texts, QStringList{QStringLiteral("请打开串口")});
    QCOMPARE(deepest, 1);
    QCOMPARE(f.form->MessageLine(), QStringLiteral("请打开串口"));
    f.sim.ClearRecord();
    emit f.form->ComboBox2->activated(f.form->ComboBox2->currentIndex());  // reopens
    QVERIFY(f.device.Active());
    QTRY_VERIFY_WITH_TIMEOUT(f.sim.Received(CMD_AIR_SET_CHANNEL).size() >= 2, 1000);
    QCOMPARE(f.box.Texts.size(), 1);
    f.box.OnShow = nullptr;
    f.Click(29);
}

// A repeat that starts failing shows one message box; the person dismisses it with Return,
// clicks Stop a moment later and closes the window.
void E2eActivitiesTest::airChangeFailureLeavesAWayOut_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("port closed by a port change") << "port";
    QTest::newRow("channel text not a number") << "channel";
    QTest::newRow("device vanished") << "vanished";
}

void E2eActivitiesTest::airChangeFailureLeavesAWayOut() {
    QFETCH(QString, failure);
    E2eFixture f(2052, true);
    E2E_START(f);
    BoxReader person([&] { f.form->Timer3->stop(); });
    QTest::mouseClick(f.form->Button(29), Qt::LeftButton);
    QCOMPARE(f.form->Button(29)->text(), QStringLiteral("停止"));
    QTRY_VERIFY_WITH_TIMEOUT(f.sim.Received(CMD_AIR_SET_CHANNEL).size() >= 2, 2000);
    QString message = QStringLiteral("请打开串口");
    if (failure == "port") {
        QTest::keyClicks(f.form->ComboBox1->lineEdit(), "x");  // names another port: closes
        QVERIFY(!f.device.Active());
    } else if (failure == "channel") {
        QTest::keyClick(f.form->Edit5, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f.form->Edit5, "x");
        message = QStringLiteral("'x' is not a valid integer value");
    } else {
        f.sim.HangUp();
        message = QStringLiteral("错误类型: 端口 %1 已消失 (设备被拔出或已挂断)").arg(f.name);
    }
    person.ClickAfterFirstBox(f.form->Button(29));
    QTRY_VERIFY_WITH_TIMEOUT(person.Clicked, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(f.form->Button(29)->text(), QStringLiteral("发送"), 1000);
    QVERIFY(!f.form->Timer3->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(f.form->Button(1)->isEnabled(), 1000);  // the stop sequence ran
    QTest::qWait(300);
    QCOMPARE(person.Seen, QStringList{message});
    QCOMPARE(person.MostOpenAtOnce, 1);
    if (failure == "channel") {  // the port stayed open: the stop sequence went out
        QCOMPARE(f.sim.Received(CMD_READ_CHANNEL).size(), 1);
        QCOMPARE(f.sim.Entries(SimWhat::StopBurst).size(), 1);
    }
    QVERIFY(f.form->close());
}

QTEST_MAIN(E2eActivitiesTest)
#include "e2e_activities.moc"
