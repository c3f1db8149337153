// The frequency tab against the simulated radio: block reads and writes, and a table saved,
// loaded into a fresh window and written back.

#define QTEST_QPA_MOUSE_HANDLING  // clicks go through the window system, which a modal box blocks
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/frequencywiring.h"
#include "freq/freqconfig.h"
#include "link/codes.h"
#include "tests/boxreader.h"
#include "tests/e2efixture.h"

class E2eFreqTest : public QObject {
    Q_OBJECT
private slots:
    void blockRead_data();
    void blockRead();
    void blockReadPortClosed();
    void secondReadWhileReadingCannotStart();
    void blockWrite_data();
    void blockWrite();
    void saveLoadWriteBack();
};

static QString Text(const PackedFreq& f) { return FreqText(f); }

void E2eFreqTest::blockRead_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("first");
    QTest::newRow("1-16") << 13 << 1;
    QTest::newRow("17-32") << 15 << 17;
}

void E2eFreqTest::blockRead() {
    QFETCH(int, button);
    QFETCH(int, first);
    E2eFixture f;
    E2E_START(f);
    TForm1& w = *f.form;
    for (int ch = 1; ch <= 32; ++ch) {
        w.TxEdits[ch]->setText("x");
        w.RxEdits[ch]->setText("x");
    }
    f.Click(button);
    QTRY_VERIFY_WITH_TIMEOUT(w.RxEdits[first + 15]->text() != QString(), 5000);
    QTest::qWait(200);  // nothing more goes out after the 16th reply
    const QList<SimRecord> reads = f.sim.Received(CMD_READ_FREQ);
    QCOMPARE(reads.size(), 16);
    for (int i = 0; i < 16; ++i) QCOMPARE(int(uint8_t(reads[i].bytes.at(4))), first + i);
    for (int ch = 1; ch <= 32; ++ch) {
        const bool inBlock = ch >= first && ch < first + 16;
        QCOMPARE(w.TxEdits[ch]->text(), inBlock ? Text(f.sim.State().Freq(ch).tx) : QStringLiteral("x"));
        QCOMPARE(w.RxEdits[ch]->text(), inBlock ? Text(f.sim.State().Freq(ch).rx) : QStringLiteral("x"));
    }
    QCOMPARE(f.box.Texts, QStringList());
}

void E2eFreqTest::blockReadPortClosed() {
    E2eFixture f;
    QVERIFY(f.started);
    f.form->TxEdits[3]->setText("433.00000");
    f.Click(13);
    QCOMPARE(f.box.Texts, QStringList{QStringLiteral("请打开串口")});
    QCOMPARE(f.form->TxEdits[3]->text(), QStringLiteral("433.00000"));  // nothing typed is lost
    QCOMPARE(f.sim.Record().size(), 0);
}

// While 1-16 is being read, panel 3 counts the channels and both Read buttons are disabled: a
// click on Read 17-32 starts nothing. At the end panel 3 says done and the buttons work again.
void E2eFreqTest::secondReadWhileReadingCannotStart() {
    E2eFixture f(2052, true);
    f.sim.SetLatency(100);  // the first block takes a few seconds
    E2E_START(f);
    TForm1& w = *f.form;
    for (int ch = 1; ch <= 32; ++ch) w.TxEdits[ch]->setText("x");
    BoxReader person;
    QTabBar* tabs = w.PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    QTest::mouseClick(w.Button(13), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.sim.Received(CMD_READ_FREQ).size() >= 3, 3000);
    QVERIFY(!w.Button(13)->isEnabled());
    QVERIFY(!w.Button(15)->isEnabled());
    const int asked = f.sim.Received(CMD_READ_FREQ).size();
    const QString progress = w.StatusPanels[3]->text();
    QVERIFY2(progress == QStringLiteral("%1/16").arg(asked) ||
                 progress == QStringLiteral("%1/16").arg(asked + 1),
             qPrintable(progress));
    QTest::mouseClick(w.Button(15), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.StatusPanels[3]->text(), QStringLiteral("完成"), 8000);
    QVERIFY(w.Button(13)->isEnabled());
    QVERIFY(w.Button(15)->isEnabled());
    QCOMPARE(w.StatusPanels[3]->toolTip(), QStringLiteral("读取频率 1–16：完成"));
    const QList<SimRecord> reads = f.sim.Received(CMD_READ_FREQ);
    QCOMPARE(reads.size(), 16);
    for (int i = 0; i < 16; ++i) QCOMPARE(int(uint8_t(reads[i].bytes.at(4))), 1 + i);
    for (int ch = 1; ch <= 16; ++ch) QCOMPARE(w.TxEdits[ch]->text(), Text(f.sim.State().Freq(ch).tx));
    for (int ch = 17; ch <= 32; ++ch) QCOMPARE(w.TxEdits[ch]->text(), QStringLiteral("x"));

    // Now the same click reads the second block.
    QTest::mouseClick(w.Button(15), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.Frequencies().Blocks().Running(), 8000);
    QCOMPARE(f.sim.Received(CMD_READ_FREQ).size(), 32);
    QCOMPARE(w.TxEdits[32]->text(), Text(f.sim.State().Freq(32).tx));
    QCOMPARE(person.Seen, QStringList());
}

void E2eFreqTest::blockWrite_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("ok") << int(WriteReplyMode::Ok);
    QTest::newRow("written") << int(WriteReplyMode::Written);
    QTest::newRow("both") << int(WriteReplyMode::Both);
}

void E2eFreqTest::blockWrite() {
    QFETCH(int, mode);
    E2eFixture f;
    f.sim.SetWriteReplyMode(WriteReplyMode(mode));
    E2E_START(f);
    TForm1& w = *f.form;
    for (int ch = 1; ch <= 16; ++ch) {
        w.TxEdits[ch]->setText(QStringLiteral("%1.12500").arg(400 + ch));
        w.RxEdits[ch]->setText(QStringLiteral("%1.5").arg(450 + ch));
    }
    f.Click(14);
    QTRY_VERIFY_WITH_TIMEOUT(f.sim.Received(CMD_WRITE_FREQ).size() >= 16, 5000);
    QTest::qWait(300);  // later replies do not carry the block on
    const QList<SimRecord> writes = f.sim.Received(CMD_WRITE_FREQ);
    QCOMPARE(writes.size(), 16);
    QList<int> channels;
    for (const SimRecord& r : writes) channels << uint8_t(r.bytes.at(4));
    std::sort(channels.begin(), channels.end());
    for (int i = 0; i < 16; ++i) QCOMPARE(channels[i], i + 1);
    for (int ch = 1; ch <= 16; ++ch) {
        QCOMPARE(Text(f.sim.State().Freq(ch).tx), w.TxEdits[ch]->text());
        QCOMPARE(Text(f.sim.State().Freq(ch).rx), QStringLiteral("%1.50000").arg(450 + ch));
    }
    QCOMPARE(f.box.Texts, QStringList());
    QVERIFY(!w.Frequencies().Blocks().WriteSeqActive());
}

// Read both blocks, save them, load them into a fresh window and write them to a second radio.
void E2eFreqTest::saveLoadWriteBack() {
    QTemporaryDir dir;
    const QString file = dir.filePath("table");  // no extension: used as typed
    RadioState source;
    {
        E2eFixture f;
        E2E_START(f);
        source = f.sim.State();
        f.Click(13);
        QTRY_VERIFY_WITH_TIMEOUT(!f.form->RxEdits[16]->text().isEmpty(), 5000);
        f.Click(15);
        QTRY_VERIFY_WITH_TIMEOUT(!f.form->RxEdits[32]->text().isEmpty(), 5000);
        f.dialogs.SavePath = file;
        f.form->N5->trigger();
        QCOMPARE(f.dialogs.Filters.last(), QStringLiteral("*.ini|*.ini"));
    }
    QVERIFY(QFile::exists(file));
    E2eFixture g;
    for (int ch = 1; ch <= 32; ++ch) g.sim.State().Freq(ch) = FreqPair{};
    E2E_START(g);
    g.dialogs.OpenPath = file;
    g.form->N6->trigger();
    QCOMPARE(g.dialogs.Filters.last(), QStringLiteral("*.ini|*.ini|所有文件|*.*"));
    QCOMPARE(g.form->TxEdits[32]->text(), Text(source.Freq(32).tx));
    g.Click(14);
    QTRY_VERIFY_WITH_TIMEOUT(g.sim.Received(CMD_WRITE_FREQ).size() >= 16, 5000);
    // The 16th write's reply ends the block; a start before that would be refused.
    QTRY_VERIFY_WITH_TIMEOUT(!g.form->Frequencies().Blocks().Running(), 1000);
    g.Click(16);
    QTRY_VERIFY_WITH_TIMEOUT(g.sim.Received(CMD_WRITE_FREQ).size() >= 32, 5000);
    QTest::qWait(200);
    QCOMPARE(g.sim.Received(CMD_WRITE_FREQ).size(), 32);
    for (int ch = 1; ch <= 32; ++ch) QCOMPARE(g.sim.State().Freq(ch), source.Freq(ch));
    QCOMPARE(g.box.Texts, QStringList());
}

QTEST_MAIN(E2eFreqTest)
#include "e2e_freq.moc"
