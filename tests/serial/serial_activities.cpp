// Opening and closing the port, the detection scan and the over-the-air change on their own,
// without a window: a recording front end stands where the window's controls are, and the
// tests call the timers' handlers themselves.

#include <QTest>
#include <QTimer>
#include <functional>

#include "serial/airchange.h"
#include "serial/detectscan.h"
#include "serial/portcontrol.h"
#include "tests/fakedevice.h"
#include "tests/recorders.h"
#include "tests/testframe.h"

namespace {

// After the 55 AA header comes the number of bytes up to the checksum, here 04 for 27 00 00 00.
// The last byte is the sum from that count onward: 04 + 27 = 2B. The air change's frames below add
// up the same way, for example 06 + 96 + 03 = 9F.
const QByteArray kDetect = Hex("55 AA 04 27 00 00 00 2B");

// The front end of all three activities: the port's choices, which the scan changes, the log,
// the radio's serial settings, and the air change's captions.
class RecordingFront : public IPortHost, public IDetectHost, public IAirChangeHost {
  public:
    // Returns the same Choices that SelectLineCombination rewrites, so a port reopened during a
    // scan picks up the combination the scan has just selected.
    LineChoices CurrentLineChoices() const override { return Choices; }
    // Keeps the whole sequence rather than the latest state, so a test can also prove that nothing
    // was reported, as after a failed open.
    void ShowPortState(bool open) override { PortStates << open; }

    int BaudIndex() const override { return Choices.baudIndex; }
    int ParityIndex() const override { return Choices.parityIndex; }
    // Data bits and stop bits keep their values; a scan varies just the baud rate and the parity.
    void SelectLineCombination(int baud, int parity) override {
        Choices.baudIndex = baud;
        Choices.parityIndex = parity;
    }
    // Notes the indexes at the moment of the call, so "3/1" means 9600 with odd parity. The list
    // also shows how often the copy was made.
    void CopyToRadioSettings() override {
        RadioSettings << QStringLiteral("%1/%2").arg(Choices.baudIndex).arg(Choices.parityIndex);
    }
    void ClearLog() override { Log.clear(); }
    void AddLogLine(const QString& line) override { Log << line; }
    QString DetectRadioText() const override { return QStringLiteral("检测电台"); }
    QString ConnectOkText() const override { return QStringLiteral("检测到电台"); }
    QString ConnectErrText() const override { return QStringLiteral("检测失败"); }

    QString ChannelText() const override { return Channel; }
    QString StartStopCaption() const override { return Caption; }
    void SetStartStopCaption(const QString& caption) override { Caption = caption; }
    void SetPortToggleEnabled(bool enabled) override { PortToggleEnabled = enabled; }
    void SetMessageLine(const QString& text) override { MessageLine = text; }

    // The order is baud, data bits, parity, stop bits, as in the braces of
    // toggleOpensWithTheChoices. An index of -1 stands for typed text that matches no entry.
    LineChoices Choices{3, 1, 0, 0};  // 9600, 8 bits, no parity, one stop bit
    QList<bool> PortStates;
    QStringList Log, RadioSettings;
    // Kept as text because that is what the air change reads; a test can put "G1" here to make the
    // conversion to a number fail.
    QString Channel = QStringLiteral("3");
    QString Caption = QStringLiteral("发送");
    bool PortToggleEnabled = true;
    QString MessageLine;
};

// One fresh set of objects for each test. Members are initialised in the order they are declared,
// so the device, box, hosts and timers must stay above the link, port, scan and air change that
// are built from them.
struct Rig {
    FakeCommDevice Device;
    RecordingBox Box;
    RecordingLinkHost LinkHost;
    RecordingFront Front;
    RadioLink Link{Device, Box, LinkHost};
    PortControl Port{Device, Box, Front};
    // The test bodies never wait on the event loop. An active timer therefore shows just that it
    // was started, and the handler runs when a test calls it.
    QTimer StepTimer, RepeatTimer, StopTimer;
    DetectScan Scan{Link, Port, StepTimer, Front};
    AirChange Air{Link, RepeatTimer, StopTimer, Front};
};

}  // namespace

class SerialActivitiesTest : public QObject {
    Q_OBJECT
  private slots:
    void toggleOpensWithTheChoices_data();
    void toggleOpensWithTheChoices();
    void failedOpenShowsItsCause();
    void scanNeedsAnOpenPort();
    void scanStepsThroughTheCombinations();
    void scanGivesUpAfterEveryCombination();
    void firstAnswerEndsTheScan();
    void airChangeRepeatsAndStops();
    void airChangeNeedsAnOpenPort();
    void airChangeFailuresOneBoxPerRun();
    void sendAndRepeatKeepsTheCaption();
};

void SerialActivitiesTest::toggleOpensWithTheChoices_data() {
    QTest::addColumn<int>("baudIndex");
    QTest::addColumn<int>("dataBitsIndex");
    QTest::addColumn<int>("parityIndex");
    QTest::addColumn<int>("stopBitsIndex");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("packageInterval");
    QTest::addColumn<int>("byteSize");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    // Baud index 0 is 1200 and index 5 is 38400. The slow rate also expects the longer package
    // interval, 100 instead of 50.
    QTest::newRow("1200 7 odd 2") << 0 << 0 << 1 << 1 << 1200 << 100 << 7 << int(ptOddParity)
                                  << int(sbTwoStopBit);
    QTest::newRow("38400 9 even 1")
        << 5 << 2 << 2 << 0 << 38400 << 50 << 9 << int(ptEvenParity) << int(sbOneStopBit);
    // Typed text in every box: the device keeps what it had (9600, 50 ms, 8, none, one).
    QTest::newRow("nothing chosen")
        << -1 << -1 << -1 << -1 << 9600 << 50 << 8 << int(ptNoParity) << int(sbOneStopBit);
}

void SerialActivitiesTest::toggleOpensWithTheChoices() {
    QFETCH(int, baudIndex);
    QFETCH(int, dataBitsIndex);
    QFETCH(int, parityIndex);
    QFETCH(int, stopBitsIndex);
    Rig rig;
    rig.Front.Choices = {baudIndex, dataBitsIndex, parityIndex, stopBitsIndex};
    // The same call opens a closed port and closes an open one. The second call further down
    // relies on that, and the recorded states must then read true, false.
    rig.Port.Toggle();
    QVERIFY(rig.Device.Active());
    QTEST(rig.Device.Baud(), "baud");
    QTEST(rig.Device.PackageInterval(), "packageInterval");
    QTEST(rig.Device.ByteSize(), "byteSize");
    QTEST(int(rig.Device.Parity()), "parity");
    QTEST(int(rig.Device.StopBits()), "stopBits");
    rig.Port.Toggle();
    QVERIFY(!rig.Device.Active());
    QCOMPARE(rig.Front.PortStates, (QList<bool>{true, false}));
    QCOMPARE(rig.Box.Texts, QStringList());
}

// A refused open must leave the device inactive and put the device's own error text behind the
// fixed prefix in a single box.
void SerialActivitiesTest::failedOpenShowsItsCause() {
    Rig rig;
    rig.Device.OpenError = QStringLiteral("port ttyS0 not found");
    rig.Port.Toggle();
    QVERIFY(!rig.Device.Active());
    QCOMPARE(rig.Box.Texts, QStringList{"错误类型: port ttyS0 not found"});
    QCOMPARE(rig.Front.PortStates, QList<bool>());  // the caption stays as it was
}

void SerialActivitiesTest::scanNeedsAnOpenPort() {
    Rig rig;
    rig.Scan.Start();
    QCOMPARE(rig.Box.Texts, QStringList{"请打开串口"});
    // The check for an open port has to come before anything else in Start: no frame, no log line
    // and no running timer may be left behind.
    QCOMPARE(rig.Device.Writes, QList<QByteArray>());
    QCOMPARE(rig.Front.Log, QStringList());
    QVERIFY(!rig.StepTimer.isActive());
}

void SerialActivitiesTest::scanStepsThroughTheCombinations() {
    Rig rig;
    rig.Port.OpenPort();
    // A leftover line from earlier; the comparison after Start expects a single entry, which
    // proves that Start clears the log first.
    rig.Front.Log << "old line";
    // Start sends at the combination already selected, 9600 without parity, and does not step
    // first. The step comes with the first tick.
    rig.Scan.Start();
    QCOMPARE(rig.Device.Writes, QList<QByteArray>{kDetect});
    QCOMPARE(rig.Front.Log, QStringList{"9600  None 检测电台"});
    QVERIFY(rig.StepTimer.isActive());
    QCOMPARE(rig.StepTimer.interval(), 800);

    rig.Scan.OnTick();
    QCOMPARE(rig.Front.Log.last(), QStringLiteral("9600  Odd 检测电台"));
    QCOMPARE(rig.Front.Choices.parityIndex, 1);
    QVERIFY(rig.Device.Active());  // reopened with the new parity
    QCOMPARE(rig.Device.Parity(), ptOddParity);
    QCOMPARE(rig.Device.Writes.size(), 2);
    QCOMPARE(rig.Device.Writes.last(), kDetect);

    // Combinations run through the three parities before the next baud rate. Counting from 0, 9600
    // None is number 9 and the first tick led to 10, so seven more reach 17, 38400 Even, the last
    // of 18.
    for (int i = 0; i < 7; ++i) rig.Scan.OnTick();
    QCOMPARE(rig.Front.Log.last(), QStringLiteral("38400  Even 检测电台"));
    rig.Scan.OnTick();  // after the last combination, the first
    QCOMPARE(rig.Front.Log.last(), QStringLiteral("1200  None 检测电台"));
    QCOMPARE(rig.Device.Baud(), 1200);
    // The package interval follows the baud rate on a reopen as well, so wrapping round to 1200
    // brings it back to 100.
    QCOMPARE(rig.Device.PackageInterval(), 100);
    QCOMPARE(rig.Box.Texts, QStringList());
}

void SerialActivitiesTest::scanGivesUpAfterEveryCombination() {
    Rig rig;
    rig.Front.Choices.baudIndex = -1;  // typed text: the scan starts at the first combination
    rig.Port.OpenPort();
    rig.Scan.Start();
    QCOMPARE(rig.Front.Log, QStringList{"1200  None 检测电台"});
    // Start tried the first of the 18 combinations and these ticks try the other 17. The scan must
    // still be waiting here, since the last one has had no time to answer.
    for (int i = 0; i < 17; ++i) rig.Scan.OnTick();
    QVERIFY(rig.StepTimer.isActive());
    QCOMPARE(rig.Box.Texts, QStringList());
    rig.Scan.OnTick();
    QVERIFY(!rig.StepTimer.isActive());
    QCOMPARE(rig.Box.Texts, QStringList{"检测失败"});
    // One detect from Start and one from each of the 18 ticks. The tick that gives up therefore
    // sends a frame too.
    QCOMPARE(rig.Device.Writes.size(), 19);
}

void SerialActivitiesTest::firstAnswerEndsTheScan() {
    Rig rig;
    rig.Port.OpenPort();
    rig.Scan.Start();
    rig.Scan.OnTick();
    // The reply is credited to the combination selected when it arrives, index 3 for the baud rate
    // and 1 for the parity, and that pair is what gets copied to the radio settings.
    rig.Scan.AcceptDetectReply();
    rig.Scan.AcceptDetectReply();  // a second answer adds nothing
    QCOMPARE(rig.Front.Log,
             (QStringList{"9600  None 检测电台", "9600  Odd 检测电台", "检测到电台"}));
    QCOMPARE(rig.Front.RadioSettings, QStringList{"3/1"});
    const qsizetype writes = rig.Device.Writes.size();
    // The reply itself leaves the timer alone, so one more tick follows a successful scan. It must
    // neither step on nor send, or the port would lose the settings that worked.
    rig.Scan.OnTick();  // only stops the timer
    QVERIFY(!rig.StepTimer.isActive());
    QCOMPARE(rig.Device.Writes.size(), writes);
}

void SerialActivitiesTest::airChangeRepeatsAndStops() {
    Rig rig;
    // Activates the device directly, since the air change needs an open device but nothing from
    // the port control.
    rig.Device.SetActive(true);
    rig.Air.StartOrStop();
    QCOMPARE(rig.Device.Writes, QList<QByteArray>{Hex("55 AA 06 96 03 00 00 00 00 9F")});
    QCOMPARE(rig.Front.Caption, QStringLiteral("停止"));
    QVERIFY(!rig.Front.PortToggleEnabled);
    QVERIFY(rig.Air.Running());
    QVERIFY(rig.RepeatTimer.isActive());
    QCOMPARE(rig.RepeatTimer.interval(), 200);
    // The channel is read again on each repeat, so an edit made during the run goes into the next
    // frame: 04 in place of 03, and the checksum up by one to A0.
    rig.Front.Channel = QStringLiteral("4");
    rig.Air.OnRepeatTick();
    QCOMPARE(rig.Device.Writes.last(), Hex("55 AA 06 96 04 00 00 00 00 A0"));
    // Asking is what opens the box; the call has a side effect besides its answer.
    QVERIFY(!rig.Air.MayClose());
    QCOMPARE(rig.Box.Texts, QStringList{"请停止空中改信道!!!"});

    rig.Device.Writes.clear();
    // Stopping happens in steps: the repeats end at once, then the stop timer sends the closing
    // frames in two ticks, the first after 200 ms and the second 100 ms later.
    rig.Air.StartOrStop();
    QCOMPARE(rig.Front.Caption, QStringLiteral("发送"));
    QVERIFY(!rig.RepeatTimer.isActive());
    QVERIFY(rig.StopTimer.isActive());
    QCOMPARE(rig.StopTimer.interval(), 200);
    QVERIFY(rig.Air.MayClose());
    // The port must stay open until both closing frames are out, so its button is released by the
    // second stop tick and not by the stop itself.
    QVERIFY(!rig.Front.PortToggleEnabled);  // until the burst
    rig.Air.OnStopTick();
    QCOMPARE(rig.Device.Writes, QList<QByteArray>{Hex("55 AA 03 24 00 00 27")});
    QCOMPARE(rig.StopTimer.interval(), 100);
    rig.Air.OnStopTick();
    QCOMPARE(rig.Device.Writes.last(), Hex("55 55 55 55 55 55 55"));
    QVERIFY(rig.Front.PortToggleEnabled);
    QCOMPARE(rig.Box.Texts.size(), 1);
}

void SerialActivitiesTest::airChangeNeedsAnOpenPort() {
    Rig rig;
    rig.Air.StartOrStop();
    QCOMPARE(rig.Box.Texts, QStringList{"请打开串口"});
    QCOMPARE(rig.Front.Caption, QStringLiteral("发送"));
    QVERIFY(rig.Front.PortToggleEnabled);
    QVERIFY(!rig.RepeatTimer.isActive());
    // The closed port is noticed before a write is tried; otherwise the device would have recorded
    // a refused one.
    QCOMPARE(rig.Device.RefusedWrites, QList<QByteArray>());
}

// Every failure of a run shows on the message line; only the first opens a box, also when the
// next repeat fails while that box is open. A send that goes out ends the run.
void SerialActivitiesTest::airChangeFailuresOneBoxPerRun() {
    const QString notANumber = QStringLiteral("'G1' is not a valid integer value");
    Rig rig;
    rig.Device.SetActive(true);
    rig.Air.StartOrStop();
    rig.Front.Channel = QStringLiteral("G1");
    int nested = 0;
    // Stands in for a timer firing while the box waits for the user. The counter lets this happen
    // for the first box only, so the handler cannot call itself without end.
    rig.Box.OnShow = [&](const QString&) {
        if (nested++ == 0) rig.Air.OnRepeatTick();  // the next tick while the box is open
    };
    rig.Air.OnRepeatTick();
    // One box although two ticks failed. The run has to be marked as reported before the box
    // opens; marking it afterwards would let the nested tick open a second one.
    QCOMPARE(rig.Box.Texts, QStringList{notANumber});
    QCOMPARE(rig.Front.MessageLine, notANumber);
    // Emptied so that the next comparison can only pass if the following tick writes the text
    // again.
    rig.Front.MessageLine.clear();
    rig.Air.OnRepeatTick();  // the run goes on: the message line only
    QCOMPARE(rig.Box.Texts.size(), 1);
    QCOMPARE(rig.Front.MessageLine, notANumber);
    QVERIFY(rig.Air.Running());

    rig.Front.Channel = QStringLiteral("4");
    rig.Air.OnRepeatTick();  // goes out: the run ends
    QCOMPARE(rig.Device.Writes.last(), Hex("55 AA 06 96 04 00 00 00 00 A0"));
    rig.Front.Channel = QStringLiteral("G1");
    rig.Air.OnRepeatTick();
    // The successful send reset the mark, so the same error counts as a new run and gets its own
    // box.
    QCOMPARE(rig.Box.Texts, (QStringList{notANumber, notANumber}));
}

// Repeats without taking over the controls: the timer runs, yet Running() stays false, so it must
// not be used to ask whether frames are still being repeated.
void SerialActivitiesTest::sendAndRepeatKeepsTheCaption() {
    Rig rig;
    rig.Device.SetActive(true);
    rig.Air.SendAndRepeat();
    QCOMPARE(rig.Device.Writes, QList<QByteArray>{Hex("55 AA 06 96 03 00 00 00 00 9F")});
    QVERIFY(rig.RepeatTimer.isActive());
    QCOMPARE(rig.Front.Caption, QStringLiteral("发送"));
    QVERIFY(rig.Front.PortToggleEnabled);
    QVERIFY(!rig.Air.Running());
}

QTEST_GUILESS_MAIN(SerialActivitiesTest)
#include "serial_activities.moc"
