// Slow and lossy radios: the real window and serial device against the simulated radio on a
// pseudo-terminal. A radio that answers within a second gets each block frame once; a late
// answer and a lost one cost a second ask, never a skipped channel or two frames in flight; a
// late answer ends the no-answer note.

#define QTEST_QPA_MOUSE_HANDLING  // clicks go through the window system, which a modal box blocks
#include <QTabBar>
#include <QTest>

#include "app/frequencywiring.h"
#include "link/codes.h"
#include "tests/boxreader.h"
#include "tests/e2efixture.h"

class E2eSlowRadioTest : public QObject {
    Q_OBJECT
  private slots:
    void blocksAtAnySpeedUpToASecond_data();
    void blocksAtAnySpeedUpToASecond();
    void lateAnswerThenLostOneInABlockWrite_data();
    void lateAnswerThenLostOneInABlockWrite();
    void lateAnswerEndsTheNote_data();
    void lateAnswerEndsTheNote();
};

namespace {
// The reads of channels 1 to 16.
const QStringList kReadFrames = {
    "55 AA 04 59 01 00 00 5E", "55 AA 04 59 02 00 00 5F", "55 AA 04 59 03 00 00 60",
    "55 AA 04 59 04 00 00 61", "55 AA 04 59 05 00 00 62", "55 AA 04 59 06 00 00 63",
    "55 AA 04 59 07 00 00 64", "55 AA 04 59 08 00 00 65", "55 AA 04 59 09 00 00 66",
    "55 AA 04 59 0A 00 00 67", "55 AA 04 59 0B 00 00 68", "55 AA 04 59 0C 00 00 69",
    "55 AA 04 59 0D 00 00 6A", "55 AA 04 59 0E 00 00 6B", "55 AA 04 59 0F 00 00 6C",
    "55 AA 04 59 10 00 00 6D",
};

// The writes of channels 1 to 16 with the texts of FillForWrite.
const QStringList kWriteFrames = {
    "55 AA 0B 58 01 40 11 25 00 45 15 00 00 01 34", "55 AA 0B 58 02 40 21 25 00 45 25 00 00 01 55",
    "55 AA 0B 58 03 40 31 25 00 45 35 00 00 01 76", "55 AA 0B 58 04 40 41 25 00 45 45 00 00 01 97",
    "55 AA 0B 58 05 40 51 25 00 45 55 00 00 01 B8", "55 AA 0B 58 06 40 61 25 00 45 65 00 00 01 D9",
    "55 AA 0B 58 07 40 71 25 00 45 75 00 00 01 FA", "55 AA 0B 58 08 40 81 25 00 45 85 00 00 02 1B",
    "55 AA 0B 58 09 40 91 25 00 45 95 00 00 02 3C", "55 AA 0B 58 0A 41 01 25 00 46 05 00 00 01 1F",
    "55 AA 0B 58 0B 41 11 25 00 46 15 00 00 01 40", "55 AA 0B 58 0C 41 21 25 00 46 25 00 00 01 61",
    "55 AA 0B 58 0D 41 31 25 00 46 35 00 00 01 82", "55 AA 0B 58 0E 41 41 25 00 46 45 00 00 01 A3",
    "55 AA 0B 58 0F 41 51 25 00 46 55 00 00 01 C4", "55 AA 0B 58 10 41 61 25 00 46 65 00 00 01 E5",
};

// Channel n: transmit 4xx.125 MHz, receive 4xx.5 MHz.
QString TxText(int n) {
    return QStringLiteral("%1.12500").arg(400 + n);
}
QString RxText(int n) {
    return QStringLiteral("%1.50000").arg(450 + n);
}

void FillForWrite(TForm1& w) {
    for (int n = 1; n <= 16; ++n) {
        w.TxEdits[n]->setText(TxText(n));
        w.RxEdits[n]->setText(RxText(n));
    }
}

void ShowFrequencyTab(TForm1& w) {
    QTabBar* tabs = w.PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
}

// The frames of code the radio heard, in hex, in the order heard.
QStringList Heard(const RadioSim& sim, int code) {
    QStringList frames;
    for (const SimRecord& r : sim.Received(code))
        frames << QString::fromLatin1(r.bytes.toHex(' ').toUpper());
    return frames;
}

// The most commands the radio had heard and not yet answered (or dropped) when a command of
// another channel than the one before it arrived: 1 when the next channel waits for every
// answer of the one before.
int MostInFlightAtANewChannel(const RadioSim& sim) {
    int outstanding = 0, most = 0, channel = -1;
    for (const SimRecord& r : sim.Record()) {
        if (r.dir == SimDir::Received && r.what == SimWhat::Command) {
            ++outstanding;
            const int asked = uint8_t(r.bytes.at(4));
            if (asked != channel) most = std::max(most, outstanding);
            channel = asked;
        } else if (r.dir == SimDir::Sent &&
                   (r.what == SimWhat::Reply || r.what == SimWhat::Dropped)) {
            --outstanding;
        }
    }
    return most;
}

void CompareMemory(const RadioSim& sim) {
    for (int n = 1; n <= 16; ++n) {
        QCOMPARE(FreqText(sim.State().Freq(n).tx), TxText(n));
        QCOMPARE(FreqText(sim.State().Freq(n).rx), RxText(n));
    }
}
}  // namespace

void E2eSlowRadioTest::blocksAtAnySpeedUpToASecond_data() {
    QTest::addColumn<int>("latencyMs");
    QTest::newRow("300 ms") << 300;
    QTest::newRow("900 ms") << 900;
}

// The read clicked by the person, then the write: each channel asked once, one at a time,
// every channel shown and written.
void E2eSlowRadioTest::blocksAtAnySpeedUpToASecond() {
    QFETCH(int, latencyMs);
    E2eFixture f;
    f.sim.SetLatency(latencyMs);
    E2E_START(f);
    TForm1& w = *f.form;
    const int blockMs = 16 * (latencyMs + 300) + 5000;
    ShowFrequencyTab(w);
    QTest::mouseClick(w.Button(13), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.StatusPanels[3]->text(), QStringLiteral("完成"), blockMs);
    QCOMPARE(Heard(f.sim, CMD_READ_FREQ), kReadFrames);
    for (int n = 1; n <= 16; ++n) {
        QCOMPARE(w.TxEdits[n]->text(), FreqText(f.sim.State().Freq(n).tx));
        QCOMPARE(w.RxEdits[n]->text(), FreqText(f.sim.State().Freq(n).rx));
    }

    FillForWrite(w);
    f.Click(14);  // the block write's button is never shown
    QTRY_VERIFY_WITH_TIMEOUT(!w.Frequencies().Blocks().Running(), blockMs);
    QCOMPARE(w.StatusPanels[3]->text(), QStringLiteral("完成"));
    QCOMPARE(Heard(f.sim, CMD_WRITE_FREQ), kWriteFrames);
    CompareMemory(f.sim);
    QCOMPARE(MostInFlightAtANewChannel(f.sim), 1);
    QCOMPARE(f.box.Texts, QStringList());
    QCOMPARE(w.StatusPanels[1]->text(), QString());
}

void E2eSlowRadioTest::lateAnswerThenLostOneInABlockWrite_data() {
    QTest::addColumn<int>("latencyMs");  // every answer but the late one
    QTest::addColumn<int>("lateMs");     // the first answer to channel 5, after its second ask
    QTest::newRow("late answer before the second ask's") << 300 << 1250;
    QTest::newRow("late answer after the second ask's") << 10 << 1500;
}

// Channel 5's first answer comes after channel 5 was asked again, and channel 6's first answer
// is lost: both are asked twice, every channel is written once into the radio's memory, none
// is skipped, and the next channel always waits for every answer of the one before.
void E2eSlowRadioTest::lateAnswerThenLostOneInABlockWrite() {
    QFETCH(int, latencyMs);
    QFETCH(int, lateMs);
    E2eFixture f;
    int writes = 0;
    QObject::connect(&f.sim, &RadioSim::FrameReceived, &f.sim, [&](const SimRecord& r) {
        if (r.code != CMD_WRITE_FREQ) return;
        ++writes;  // 5: channel 5, 6: channel 5 again, 7: channel 6
        f.sim.SetLatency(writes == 5 ? lateMs : latencyMs);
        f.sim.SetDropEvery(writes == 7 ? 1 : 0);
    });
    E2E_START(f);
    TForm1& w = *f.form;
    FillForWrite(w);
    f.Click(14);
    QTRY_VERIFY_WITH_TIMEOUT(!w.Frequencies().Blocks().Running(), 16 * (latencyMs + 300) + 10000);
    QCOMPARE(w.StatusPanels[3]->text(), QStringLiteral("完成"));
    QStringList expected = kWriteFrames.mid(0, 5);
    expected << kWriteFrames.at(4) << kWriteFrames.at(5) << kWriteFrames.mid(5);
    QCOMPARE(Heard(f.sim, CMD_WRITE_FREQ), expected);
    QCOMPARE(f.sim.Entries(SimWhat::Dropped).size(), 1);
    CompareMemory(f.sim);
    QCOMPARE(MostInFlightAtANewChannel(f.sim), 1);
    QTest::qWait(300);  // nothing more goes out
    QCOMPARE(Heard(f.sim, CMD_WRITE_FREQ).size(), 18);
    QCOMPARE(f.box.Texts, QStringList());
}

void E2eSlowRadioTest::lateAnswerEndsTheNote_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("note");
    QTest::newRow("channel read") << 7 << QStringLiteral("读取工作信道：无应答 (9600 8N1)");
    QTest::newRow("channel set") << 8 << QStringLiteral("设置工作信道：无应答 (9600 8N1)");
}

// The radio answers after the wait: the note comes, and goes when the answer comes with the
// value the radio reported.
void E2eSlowRadioTest::lateAnswerEndsTheNote() {
    QFETCH(int, button);
    QFETCH(QString, note);
    E2eFixture f;
    f.sim.SetLatency(1500);
    f.sim.State().channel = 23;
    E2E_START(f);
    TForm1& w = *f.form;
    QLabel* panel = w.StatusPanels[1];
    auto* action = w.findChild<QPushButton*>("StatusAction");
    QTest::mouseClick(w.Edit1, Qt::LeftButton);
    QTest::keyClick(w.Edit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.Edit1, QStringLiteral("7"));
    QTest::mouseClick(w.Button(button), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(panel->text(), note, 3000);
    QVERIFY(action->isVisible());
    QCOMPARE(f.sim.Sent().size(), 0);  // the note came before the answer
    QTRY_COMPARE_WITH_TIMEOUT(f.sim.Sent().size(), 1, 3000);
    QTRY_COMPARE(panel->text(), QString());
    QVERIFY(!action->isVisible());
    if (button == 7) {
        QCOMPARE(w.Edit1->text(), QStringLiteral("23"));
    } else {
        QCOMPARE(f.sim.State().channel, uint8_t(7));
        QCOMPARE(w.MessageLine(), QStringLiteral("命令响应成功"));
    }
    QCOMPARE(f.box.Texts, QStringList());
}

QTEST_MAIN(E2eSlowRadioTest)
#include "e2e_slowradio.moc"
