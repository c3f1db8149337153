// The over-the-air channel change on the in-memory device with the window's real timers:
// repeat interval, the stop sequence, the captions, Button1 and the close guard.

#include <QElapsedTimer>
#include <QTest>
#include <memory>

#include "tests/captiontable.h"
#include "tests/windowfixture.h"

static const QByteArray kReadChannel = Hex("55 AA 03 24 00 00 27");
static const QByteArray kBurst = Hex("55 55 55 55 55 55 55");

class AppAirChangeTest : public QObject {
    Q_OBJECT
private slots:
    void repeatsAndStops();
    void channelBytes_data();
    void channelBytes();
    void startWithPortClosed();
    void closedPortWhileRunningOneBoxPerRun();
    void badChannelWhileRunningOneBoxPerRun();
    void stopSequenceWithPortClosedOneBox();
    void restartWithinStopSequence();
    void button28SendsOnceAndRepeats();
    void closeGuard();
};

struct TimedWrites {
    explicit TimedWrites(FakeCommDevice& d) {
        clock.start();
        d.OnWrite = [this](const QByteArray& b) {
            bytes.append(b);
            at.append(clock.elapsed());
        };
    }
    QElapsedTimer clock;
    QList<QByteArray> bytes;
    QList<qint64> at;
};

void AppAirChangeTest::repeatsAndStops() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    TForm1& f = *w.form;
    TimedWrites writes(w.device);
    f.Edit5->setText("3");
    w.Click(29);
    QCOMPARE(f.Button(29)->text(), QStringLiteral("停止"));
    QVERIFY(!f.Button(1)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(writes.bytes.size() >= 4, 2000);
    f.Edit5->setText("4");  // the next repeat sends the new channel
    QTRY_VERIFY_WITH_TIMEOUT(writes.bytes.size() >= 6, 2000);
    QCOMPARE(writes.bytes.last(), Hex("55 AA 06 96 04 00 00 00 00 A0"));
    QCOMPARE(writes.bytes.first(), Hex("55 AA 06 96 03 00 00 00 00 9F"));
    // Each repeat against its own schedule from the first send: a late tick does not move the
    // next one, so the gap after a late tick is short, and only the schedule says whether the
    // repeat keeps time. A coarse timer may fire up to 5 % (10 ms) early.
    for (int i = 1; i < writes.at.size(); ++i) {
        const qint64 offset = writes.at[i] - writes.at[0] - i * 200;
        QVERIFY2(offset >= -12 && offset <= 60,
                 qPrintable(QStringLiteral("repeat %1 at %2 ms from its schedule").arg(i).arg(offset)));
    }
    const int repeats = int(writes.bytes.size());
    const qint64 stopAt = writes.clock.elapsed();
    w.Click(29);
    QCOMPARE(f.Button(29)->text(), QStringLiteral("发送"));
    QVERIFY(!f.Timer3->isActive());
    QVERIFY(!f.Button(1)->isEnabled());
    QVERIFY(f.FormCloseQuery());  // closing is allowed right after the stop
    QTRY_VERIFY_WITH_TIMEOUT(f.Button(1)->isEnabled(), 1000);
    QCOMPARE(writes.bytes.size(), repeats + 2);
    QCOMPARE(writes.bytes[repeats], kReadChannel);
    QCOMPARE(writes.bytes[repeats + 1], kBurst);
    const qint64 read = writes.at[repeats] - stopAt, burst = writes.at[repeats + 1] - writes.at[repeats];
    QVERIFY2(read >= 190 && read <= 260, qPrintable(QString::number(read)));
    QVERIFY2(burst >= 95 && burst <= 160, qPrintable(QString::number(burst)));
    QTest::qWait(300);
    QCOMPARE(writes.bytes.size(), repeats + 2);
    // The burst is written over the frame buffer's first seven bytes only: the tail of the
    // last channel change stays.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(f.Link().FrameBuf.data()), 10).toHex(' '),
             Hex("55 55 55 55 55 55 55 00 00 A0").toHex(' '));
}

void AppAirChangeTest::channelBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("byte");  // -1: refused as out of range
    QTest::newRow("33") << "33" << 33;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("255") << "255" << 255;
    QTest::newRow("300 refused") << "300" << -1;
    QTest::newRow("256 refused") << "256" << -1;
    QTest::newRow("hex") << "$1F" << 31;
}

void AppAirChangeTest::channelBytes() {
    QFETCH(QString, text);
    QFETCH(int, byte);
    WindowFixture w;
    w.Show();
    w.OpenPort();
    w.form->Edit5->setText(text);
    w.Click(29);
    if (byte < 0) {
        // Its low 8 bits would send radios to another channel: the change does not start.
        QCOMPARE(w.box.Texts,
                 QStringList{QStringLiteral("“%1”超出 0–255 的范围，未发送").arg(text)});
        QCOMPARE(w.device.Writes, QList<QByteArray>());
        QCOMPARE(w.form->Button(29)->text(), QStringLiteral("发送"));
        QVERIFY(!w.form->Timer3->isActive());
        return;
    }
    QCOMPARE(uint8_t(w.device.Writes.first().at(4)), uint8_t(byte));
    w.Click(29);
}

void AppAirChangeTest::startWithPortClosed() {
    for (uint16_t id : {2052, 1028, 1033}) {
        WindowFixture w(id);
        w.Show();
        const QString idle = w.form->Button(29)->text();
        w.Click(29);
        QCOMPARE(w.box.Texts, QStringList{WrittenText(TXT_PORT_NOT_OPEN, w.form->LangIndex)});
        QCOMPARE(w.form->Button(29)->text(), idle);
        QVERIFY(w.form->Button(1)->isEnabled());
        QVERIFY(!w.form->Timer3->isActive());
        w.OpenPort();
        w.Click(29);  // the first click on the idle button starts the change
        QCOMPARE(w.form->Button(29)->text(), QStringLiteral("停止"));
    }
}

// A box stays open for holdMs, running the event loop as the real box's nested loop does.
static void HoldBoxesOpen(WindowFixture& w, int holdMs, int* deepest) {
    auto depth = std::make_shared<int>(0);
    w.box.OnShow = [holdMs, deepest, depth](const QString&) {
        *deepest = std::max(*deepest, ++*depth);
        QTest::qWait(holdMs);
        --*depth;
    };
}

// The failures of a run show one box; while it is open and after it is dismissed the repeats
// that fail show on the message line only. A send that goes out ends the run: the next failure
// opens a box again. The repeat goes on throughout.
void AppAirChangeTest::closedPortWhileRunningOneBoxPerRun() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    w.Click(29);
    int deepest = 0;
    HoldBoxesOpen(w, 700, &deepest);  // Timer3 fires three times meanwhile
    w.device.SetActive(false);
    QTRY_VERIFY_WITH_TIMEOUT(!w.box.Texts.isEmpty(), 1000);
    QTest::qWait(600);  // three more failing repeats after the box was dismissed
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("请打开串口")});
    QCOMPARE(deepest, 1);
    QCOMPARE(w.form->MessageLine(), QStringLiteral("请打开串口"));
    QCOMPARE(w.form->Button(29)->text(), QStringLiteral("停止"));

    const qsizetype sent = w.device.Writes.size();
    w.device.SetActive(true);
    QTRY_VERIFY_WITH_TIMEOUT(w.device.Writes.size() > sent, 1000);
    QCOMPARE(w.form->MessageLine(), QStringLiteral(" "));
    w.device.SetActive(false);
    QTRY_COMPARE_WITH_TIMEOUT(w.box.Texts.size(), 2, 1000);
    QCOMPARE(w.box.Texts.last(), QStringLiteral("请打开串口"));

    // The stop sequence's two steps belong to the same run: no further box.
    w.Click(29);
    QTRY_VERIFY_WITH_TIMEOUT(w.form->Button(1)->isEnabled(), 1000);
    QCOMPARE(w.box.Texts.size(), 2);
    QVERIFY(w.form->FormCloseQuery());
}

void AppAirChangeTest::badChannelWhileRunningOneBoxPerRun() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    w.Click(29);
    int deepest = 0;
    HoldBoxesOpen(w, 650, &deepest);
    w.form->Edit5->setText("one");
    QTRY_VERIFY_WITH_TIMEOUT(!w.box.Texts.isEmpty(), 1000);
    QTest::qWait(600);
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("'one' is not a valid integer value")});
    QCOMPARE(deepest, 1);
    QCOMPARE(w.form->MessageLine(), QStringLiteral("'one' is not a valid integer value"));
    w.form->Edit5->setText("2");
    const qsizetype before = w.device.Writes.size();
    QTRY_VERIFY(w.device.Writes.size() > before);
    QCOMPARE(uint8_t(w.device.Writes.last().at(4)), uint8_t(2));
    w.form->Edit5->setText("three");
    QTRY_COMPARE_WITH_TIMEOUT(w.box.Texts.size(), 2, 1000);
    QCOMPARE(w.box.Texts.last(), QStringLiteral("'three' is not a valid integer value"));
    w.Click(29);
}

// The port closes between the last repeat and the stop: the first stop step opens the one box,
// the second shows on the message line; Button1 comes back all the same.
void AppAirChangeTest::stopSequenceWithPortClosedOneBox() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    w.Click(29);
    w.device.SetActive(false);
    w.Click(29);  // before the next repeat
    QTRY_VERIFY_WITH_TIMEOUT(w.form->Button(1)->isEnabled(), 1000);
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("请打开串口")});
    QCOMPARE(w.form->MessageLine(), QStringLiteral("请打开串口"));
    QCOMPARE(w.device.Writes.size(), 1);  // the start's change only
}

void AppAirChangeTest::restartWithinStopSequence() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    w.Click(29);
    w.Click(29);
    QTest::qWait(50);
    w.Click(29);  // start again before the stop steps ran
    QCOMPARE(w.form->Button(29)->text(), QStringLiteral("停止"));
    QTRY_VERIFY_WITH_TIMEOUT(w.device.Writes.contains(kBurst), 1000);
    QVERIFY(w.device.Writes.contains(kReadChannel));
    QVERIFY(w.form->Button(1)->isEnabled());  // enabled although the repeat runs
    QVERIFY(w.form->Timer3->isActive());
    w.Click(29);
}

void AppAirChangeTest::button28SendsOnceAndRepeats() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    const QString caption = w.form->Button(29)->text();
    w.Click(28);
    QCOMPARE(w.device.Writes.size(), 1);
    QVERIFY(w.form->Timer3->isActive());
    QCOMPARE(w.form->Button(29)->text(), caption);
    QVERIFY(w.form->Button(1)->isEnabled());
    w.form->Timer3->stop();
}

void AppAirChangeTest::closeGuard() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    w.Click(29);
    QVERIFY(!w.form->close());
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("请停止空中改信道!!!")});
    QVERIFY(w.form->isVisible());
    w.Click(29);
    QVERIFY(w.form->close());
}

QTEST_MAIN(AppAirChangeTest)
#include "app_airchange.moc"
