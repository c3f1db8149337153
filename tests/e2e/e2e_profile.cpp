// The profile window against the simulated radio on a pseudo-terminal: a profile applied,
// checked and cancelled half way, a radio's setup saved, and an apply that moves the radio to
// other line settings, with real keys and clicks on the shown windows.

#define QTEST_QPA_MOUSE_HANDLING  // clicks go through the window system, which a modal box blocks

#include <QFile>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "app/profilewindow.h"
#include "tests/boxreader.h"
#include "tests/e2efixture.h"

namespace {

// The radio's command codes, as the simulator records them.
constexpr int kDetect = 0x27, kReadChannel = 0x24, kReadPower = 0x53, kReadAirRate = 0x23,
              kWriteFreq = 0x58, kReadFreq = 0x59;

QString Mhz(double mhz) {
    return QString::number(mhz, 'f', 5);
}

// Channel n of the profiles written here: 450 + n * 0.025 MHz out, 460 + n * 0.025 MHz in.
QString ProfileTx(int n) {
    return Mhz(450.0 + n * 0.025);
}
QString ProfileRx(int n) {
    return Mhz(460.0 + n * 0.025);
}

// The simulated radio's first table: 433 + n * 0.125 MHz out, 440 + n * 0.125 MHz in.
QString RadioTx(int n) {
    return Mhz(433.0 + n * 0.125);
}
QString RadioRx(int n) {
    return Mhz(440.0 + n * 0.125);
}

QByteArray Gbk(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

// Runs check every 10 ms while a verb runs its own loop: a person watching the window.
class Watcher : public QObject {
  public:
    explicit Watcher(std::function<bool()> check) : check_(std::move(check)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (check_()) timer_.stop();
        });
        timer_.start(10);
    }

  private:
    std::function<bool()> check_;
    QTimer timer_;
};

// Presses Alt+key on the window and waits for the run its button starts to end.
bool RunByKey(ProfileWindow* p, Qt::Key key) {
    QSignalSpy ended(p, &ProfileWindow::RunEnded);
    QTest::keyClick(p, key, Qt::AltModifier);
    return ended.wait(20000);
}

void ClickInto(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, widget->height() / 2));
}

}  // namespace

class E2eProfileTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void applyWritesEverySettingAndTheTable();
    void checkShowsTheDifferences();
    void cancelHalfWayThroughTheTable();
    void cancelDuringTheVerify_data();
    void cancelDuringTheVerify();
    void saveFromRadioWritesTheProfile();
    void applyThatMovesTheLine();
    void closingDuringARunStopsIt_data();
    void closingDuringARunStopsIt();
    void portLostDuringARun_data();
    void portLostDuringARun();
    void refusedProfileNamesItsLine_data();
    void refusedProfileNamesItsLine();

  private:
    QString WriteProfile(const QString& name, const QString& parameters, bool table = true);
    // Opens the profile window from the Tools menu by its keys, and a profile in it.
    ProfileWindow* OpenWindow(E2eFixture& f, const QString& profile);
    QTemporaryDir runtime_;
    QTemporaryDir files_;
};

void E2eProfileTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    QVERIFY(files_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
}

// A profile in code page 936 with CRLF line ends, as the window writes its files.
QString E2eProfileTest::WriteProfile(const QString& name, const QString& parameters, bool table) {
    QString text = "[参数]\r\n" + parameters;
    if (table) {
        text += "[TX]\r\n";
        for (int n = 1; n <= 32; ++n) text += QString("TX%1=%2\r\n").arg(n).arg(ProfileTx(n));
        text += "[RX]\r\n";
        for (int n = 1; n <= 32; ++n) text += QString("RX%1=%2\r\n").arg(n).arg(ProfileRx(n));
    }
    const QString path = files_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Gbk(text)) < 0) return {};
    return path;
}

ProfileWindow* E2eProfileTest::OpenWindow(E2eFixture& f, const QString& profile) {
    TForm1& w = *f.form;
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w)) return nullptr;
    ClickInto(w.Edit1);
    QTest::keyClick(w.Edit1, Qt::Key_T, Qt::AltModifier);
    if (!QTest::qWaitFor([&] { return QApplication::activePopupWidget() == w.ToolsMenu; }))
        return nullptr;
    QTest::keyClick(w.ToolsMenu, Qt::Key_P);
    if (!QTest::qWaitFor(
            [&] { return w.Profiles() && QApplication::activeWindow() == w.Profiles(); }))
        return nullptr;
    ProfileWindow* p = w.Profiles();
    f.dialogs.OpenPath = profile;
    // An access key clicks its button a moment later, as it shows the button pressed.
    const qsizetype asked = f.dialogs.Filters.size();
    QTest::keyClick(p, Qt::Key_O, Qt::AltModifier);
    if (!QTest::qWaitFor([&] { return f.dialogs.Filters.size() > asked; })) return nullptr;
    return p;
}

void E2eProfileTest::applyWritesEverySettingAndTheTable() {
    E2eFixture f(1033);
    E2E_START(f);
    const QString file =
        WriteProfile("apply.ini", "channel=7\r\npower=2\r\nair-rate=4800\r\nmode=transparent\r\n");
    ProfileWindow* p = OpenWindow(f, file);
    QVERIFY(p);
    TForm1& w = *f.form;
    QCOMPARE(p->FileLabel->text(), file);
    QCOMPARE(p->SettingsTable->rowCount(), 4);
    QCOMPARE(p->SettingsTable->item(1, 1)->text(), QStringLiteral("2 (5DB)"));
    QCOMPARE(p->PairsTable->item(11, 1)->text(), QStringLiteral("450.30000"));
    QCOMPARE(p->PairsTable->item(11, 2)->text(), QStringLiteral("460.30000"));
    f.sim.ClearRecord();

    // While it writes, the main window sends nothing and its edits stay as they are.
    bool sawDisabled = false, sawWriting = false;
    Watcher watch([&] {
        if (!p->StepLabel->text().startsWith("writing channel")) return false;
        sawWriting = true;
        sawDisabled = !w.Button(8)->isEnabled() && !w.Button(1)->isEnabled() &&
                      !w.Edit1->isEnabled() && w.Edit1->text().isEmpty();
        return true;
    });
    QVERIFY(RunByKey(p, Qt::Key_A));
    QVERIFY(sawWriting);
    QVERIFY(sawDisabled);
    QCOMPARE(p->ResultLabel->text(),
             QStringLiteral("Applied: every setting and channel read back and verified"));

    const RadioState& radio = f.sim.State();
    QCOMPARE(int(radio.channel), 7);
    QCOMPARE(int(radio.power), 2);
    QCOMPARE(int(radio.airRate), 0x48);
    QCOMPARE(int(radio.mode), 0x11);
    for (int n = 1; n <= 32; ++n) {
        QCOMPARE(FreqText(radio.Freq(n).tx), ProfileTx(n));
        QCOMPARE(FreqText(radio.Freq(n).rx), ProfileRx(n));
    }
    // Every pair written once, then read back.
    QCOMPARE(f.sim.Received(kWriteFreq).size(), 32);
    QCOMPARE(f.sim.Received(kReadFreq).size(), 32);
    QCOMPARE(uint8_t(f.sim.Received(kWriteFreq).at(11).bytes.at(4)), uint8_t(12));

    // The main window shows what the radio holds, on its port opened again.
    QVERIFY(f.device.Active());
    QCOMPARE(f.device.PortNo(), f.name);
    QCOMPARE(w.Edit1->text(), QStringLiteral("7"));
    QCOMPARE(w.ComboBox10->currentText(), QStringLiteral("5DB"));
    QCOMPARE(w.ComboBox7->currentText(), QStringLiteral("4800bps"));
    QCOMPARE(w.TxEdits[12]->text(), QStringLiteral("450.30000"));
    QCOMPARE(w.RxEdits[32]->text(), QStringLiteral("460.80000"));
    QVERIFY(w.Button(8)->isEnabled());
    QCOMPARE(w.Button(1)->text(), QStringLiteral("Closed"));  // the English caption of 关闭
    QCOMPARE(f.box.Texts, QStringList());
}

void E2eProfileTest::checkShowsTheDifferences() {
    E2eFixture f(1033);
    E2E_START(f);
    // The simulated radio: channel 1, 15DB, 9600 bit/s on the air and its first table; the
    // profile differs in the channel and in channel 5's transmit frequency.
    QString text =
        "[参数]\r\nchannel=9\r\npower=4\r\nair-rate=9600\r\nserial=9600,none\r\n"
        "mode=frame-head\r\n[TX]\r\n";
    for (int n = 1; n <= 32; ++n)
        text += QString("TX%1=%2\r\n").arg(n).arg(n == 5 ? QString("450.00000") : RadioTx(n));
    text += "[RX]\r\n";
    for (int n = 1; n <= 32; ++n) text += QString("RX%1=%2\r\n").arg(n).arg(RadioRx(n));
    const QString file = files_.filePath("check.ini");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(Gbk(text));
    out.close();
    ProfileWindow* p = OpenWindow(f, file);
    QVERIFY(p);
    f.sim.ClearRecord();

    QTest::mouseClick(p->CheckButton, Qt::LeftButton);
    QCOMPARE(p->ResultLabel->text(), QStringLiteral("Check failed: 2 differences"));
    // channel, power, air rate, serial, 64 frequencies, and the mode that cannot be read.
    QCOMPARE(p->CheckTable->rowCount(), 4 + 64 + 1);
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c) cells << p->CheckTable->item(r, c)->text();
        return cells;
    };
    QCOMPARE(row(0), (QStringList{"channel", "9", "1", "✗ differs"}));
    QCOMPARE(row(1), (QStringList{"power", "4 (15DB)", "4 (15DB)", "✓ same"}));
    QCOMPARE(row(2), (QStringList{"air-rate", "9600", "9600", "✓ same"}));
    QCOMPARE(row(3), (QStringList{"serial", "9600,none", "9600,none", "✓ same"}));
    QCOMPARE(row(4), (QStringList{"TX1", "433.12500", "433.12500", "✓ same"}));
    QCOMPARE(row(12), (QStringList{"TX5", "450.00000", "433.62500", "✗ differs"}));
    QCOMPARE(row(68),
             (QStringList{"mode", "frame-head", "", "not checked (the radio cannot report it)"}));

    // Nothing set, nothing written: only the detect command and reads went out.
    const QList<int> reads = {kDetect, kReadChannel, kReadPower, kReadAirRate, kReadFreq};
    QVERIFY(!f.sim.Received().isEmpty());
    for (const SimRecord& r : f.sim.Received())
        QVERIFY2(reads.contains(r.code), qPrintable(r.text));
    QCOMPARE(int(f.sim.State().channel), 1);
    QCOMPARE(f.form->Edit1->text(), QStringLiteral("1"));
    QCOMPARE(f.form->TxEdits[5]->text(), QStringLiteral("433.62500"));
    QVERIFY(f.device.Active());
}

// Cancel while a channel is being written: the write stops before the next channel, and the
// radio holds exactly the channels the window says were written.
void E2eProfileTest::cancelHalfWayThroughTheTable() {
    E2eFixture f(1033);
    E2E_START(f);
    const QString file = WriteProfile("cancel.ini", "channel=3\r\n");
    ProfileWindow* p = OpenWindow(f, file);
    QVERIFY(p);
    int cancelledAt = 0;
    Watcher watch([&] {
        if (!p->StepLabel->text().startsWith("writing channel") || p->ProgressBar->value() < 12)
            return false;
        cancelledAt = p->CancelButton->isEnabled() ? p->ProgressBar->value() : -1;
        QTest::mouseClick(p->CancelButton, Qt::LeftButton);
        return true;
    });
    QTest::mouseClick(p->ApplyButton, Qt::LeftButton);
    QVERIFY(cancelledAt >= 12 && cancelledAt < 32);

    const QString said = p->ResultLabel->text();
    const QString expected =
        QString("Cancelled; %1 of 32 channels written; the others are unchanged").arg(cancelledAt);
    QCOMPARE(said, expected);
    const RadioState& radio = f.sim.State();
    for (int n = 1; n <= 32; ++n) {
        const bool written = n <= cancelledAt;
        QCOMPARE(FreqText(radio.Freq(n).tx), written ? ProfileTx(n) : RadioTx(n));
        QCOMPARE(FreqText(radio.Freq(n).rx), written ? ProfileRx(n) : RadioRx(n));
        QCOMPARE(f.form->TxEdits[n]->text(), written ? ProfileTx(n) : QString());
    }
    QCOMPARE(f.sim.Received(kWriteFreq).size(), cancelledAt);
    QCOMPARE(int(radio.channel), 3);
    QCOMPARE(f.form->Edit1->text(), QStringLiteral("3"));
    QVERIFY(f.device.Active());
    QVERIFY(p->ApplyButton->isEnabled());
    QVERIFY(!p->CancelButton->isEnabled());
}

void E2eProfileTest::cancelDuringTheVerify_data() {
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("verifying");  // the step label while a channel is verified
    QTest::addColumn<QString>("expected");   // the result, the channels verified as %1
    QTest::newRow("english") << 1033 << "verifying channel"
                             << "Cancelled; set channel; all 32 channels written; the verify "
                                "stopped after %1, the other channels not read back; serial not "
                                "set";
    QTest::newRow("simplified") << 2052 << "正在核对第"
                                << "已取消；已设置 channel；32 个信道均已写入，核对了 %1 "
                                   "个后停止，其余信道未读回核对；串口参数未设置";
    QTest::newRow("traditional") << 1028 << "正在核對第"
                                 << "已取消；已設置 channel；32 個信道均已寫入，核對了 %1 "
                                    "個後停止，其餘信道未讀回核對；串口參數未設置";
}

// Cancel while the table is read back: every value was written, and the result says so, where
// the verify stopped, and that the serial settings (sent last) were not.
void E2eProfileTest::cancelDuringTheVerify() {
    QFETCH(int, langId);
    QFETCH(QString, verifying);
    QFETCH(QString, expected);
    E2eFixture f{uint16_t(langId)};
    E2E_START(f);
    const QString file = WriteProfile("verify.ini", "channel=3\r\nserial=19200,even\r\n");
    ProfileWindow* p = OpenWindow(f, file);
    QVERIFY(p);
    int cancelledAt = 0;
    Watcher watch([&] {
        if (!p->StepLabel->text().startsWith(verifying)) return false;
        // From the third channel on the radio answers slowly, so that a person's Cancel comes
        // while a channel's answer is awaited.
        if (p->ProgressBar->value() >= 3) f.sim.SetLatency(300);
        if (p->ProgressBar->value() < 6) return false;
        cancelledAt = p->CancelButton->isEnabled() ? p->ProgressBar->value() : -1;
        QTest::mouseClick(p->CancelButton, Qt::LeftButton);
        return true;
    });
    QTest::mouseClick(p->ApplyButton, Qt::LeftButton);
    QCOMPARE(cancelledAt, 6);
    QCOMPARE(p->ResultLabel->text(), expected.arg(cancelledAt - 1));
    const RadioState& radio = f.sim.State();
    for (int n = 1; n <= 32; ++n) {
        QCOMPARE(FreqText(radio.Freq(n).tx), ProfileTx(n));
        QCOMPARE(FreqText(radio.Freq(n).rx), ProfileRx(n));
    }
    QCOMPARE(f.sim.Received(kWriteFreq).size(), 32);
    QCOMPARE(int(radio.channel), 3);
    QVERIFY(f.device.Active());
    QCOMPARE(f.device.Baud(), 9600);  // the serial change was never sent
    QVERIFY(p->ApplyButton->isEnabled());
    QVERIFY(!p->CancelButton->isEnabled());
}

void E2eProfileTest::saveFromRadioWritesTheProfile() {
    E2eFixture f(1033);
    E2E_START(f);
    f.sim.State().channel = 12;
    f.sim.State().power = 3;
    f.sim.State().airRate = 0x48;
    ProfileWindow* p = OpenWindow(f, QString());  // the open dialog cancelled
    QVERIFY(p);
    QCOMPARE(p->FileLabel->text(), QStringLiteral("no profile open"));
    const QString file = files_.filePath("saved.ini");
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older file, replaced whole\r\n[TX]\r\nTX1=1\r\n");
    old.close();
    f.dialogs.SavePath = file;
    QVERIFY(RunByKey(p, Qt::Key_S));
    QCOMPARE(p->ResultLabel->text(), "Saved to " + file);

    QString text =
        "[参数]\r\nchannel=12\r\npower=3\r\nair-rate=4800\r\nserial=9600,none\r\n\r\n"
        "[TX]\r\n";
    for (int n = 1; n <= 32; ++n) text += QString("TX%1=%2\r\n").arg(n).arg(RadioTx(n));
    text += "\r\n[RX]\r\n";
    for (int n = 1; n <= 32; ++n) text += QString("RX%1=%2\r\n").arg(n).arg(RadioRx(n));
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QCOMPARE(bytes.left(8), QByteArray("\x5B\xB2\xCE\xCA\xFD\x5D\x0D\x0A"));  // "[参数]" CRLF
    QCOMPARE(bytes, Gbk(text));
    // The saved profile is the one shown now.
    QCOMPARE(p->FileLabel->text(), file);
    QCOMPARE(p->SettingsTable->item(0, 1)->text(), QStringLiteral("12"));
    QCOMPARE(f.form->Edit1->text(), QStringLiteral("12"));
    QCOMPARE(f.form->ComboBox10->currentText(), QStringLiteral("10DB"));
    QVERIFY(f.device.Active());
}

void E2eProfileTest::applyThatMovesTheLine() {
    E2eFixture f(1033);
    E2E_START(f);
    const QString file = WriteProfile("move.ini", "channel=5\r\nserial=19200,even\r\n", false);
    ProfileWindow* p = OpenWindow(f, file);
    QVERIFY(p);
    QVERIFY(RunByKey(p, Qt::Key_A));
    QCOMPARE(p->ResultLabel->text(),
             QStringLiteral("Applied: every setting and channel read back and verified"));
    QCOMPARE(f.sim.Serial(), (SerialSettings{19200, SimParity::Even}));
    TForm1& w = *f.form;
    QVERIFY(f.device.Active());
    QCOMPARE(f.device.Baud(), 19200);
    QCOMPARE(f.device.Parity(), ptEvenParity);
    QCOMPARE(w.ComboBox2->currentText(), QStringLiteral("19200"));
    QCOMPARE(w.ComboBox4->currentText(), QStringLiteral("Even"));
    QCOMPARE(w.ComboBox6->currentText(), QStringLiteral("19200bps"));
    QCOMPARE(w.ComboBox8->currentText(), QStringLiteral("Even"));
    QCOMPARE(w.StatusPanels[0]->text(), QStringLiteral("followed the radio"));
    QCOMPARE(w.StatusPanels[0]->toolTip(),
             QString("The radio moved to 19200 8E1: %1 was reopened at them").arg(f.name));
    // The window talks to the radio at its new settings.
    w.Edit1->clear();
    QTest::mouseClick(w.Button(7), Qt::LeftButton);
    QTRY_COMPARE(w.Edit1->text(), QStringLiteral("5"));
}

void E2eProfileTest::closingDuringARunStopsIt_data() {
    QTest::addColumn<bool>("mainWindow");
    QTest::newRow("the profile window") << false;
    QTest::newRow("the main window") << true;
}

// Closed by its title bar's button while the table is written: the run stops, the port is
// handed back, and a main window closed meanwhile closes once the run has ended.
void E2eProfileTest::closingDuringARunStopsIt() {
    QFETCH(bool, mainWindow);
    E2eFixture f(1033);
    E2E_START(f);
    ProfileWindow* p = OpenWindow(f, WriteProfile("close.ini", "power=1\r\n"));
    QVERIFY(p);
    TForm1& w = *f.form;
    bool refusedAtOnce = false;
    Watcher watch([&] {
        if (p->ProgressBar->value() < 5 || !p->StepLabel->text().startsWith("writing"))
            return false;
        QWidget* window = mainWindow ? static_cast<QWidget*>(&w) : p;
        const bool closed = window->close();
        refusedAtOnce = mainWindow && !closed && w.isVisible();
        return true;
    });
    QTest::mouseClick(p->ApplyButton, Qt::LeftButton);
    QCOMPARE(p->ResultLabel->text().left(9), QStringLiteral("Cancelled"));
    QVERIFY(f.sim.Received(kWriteFreq).size() < 32);
    if (mainWindow) {
        QVERIFY(refusedAtOnce);
        QTRY_VERIFY(!w.isVisible());
    } else {
        QVERIFY(!p->isVisible());
        QVERIFY(w.isVisible());
    }
    QVERIFY(f.device.Active());  // handed back
}

// The radio's adapter goes away in the middle: the run ends with the cause, and the port that
// cannot be opened again says so in the window's one message box, dismissed with Return.
void E2eProfileTest::portLostDuringARun_data() {
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("writing");  // the step label while a channel is written
    QTest::addColumn<QString>("failed");   // the result's start
    QTest::addColumn<QString>("written");  // in the result: how much of the table was written
    QTest::addColumn<QString>("cause");    // after the fixed "错误类型: ", %1 the port
    QTest::addColumn<QString>("reopen");   // the main window's box: the port is not back
    QTest::addColumn<QString>("open");     // Button1's caption
    QTest::newRow("english") << 1033 << "writing"
                             << "Failed: "
                             << " of 32 channels written"
                             << "port %1 vanished (device removed or hung up)"
                             << "port %1 not found"
                             << "Open";
    QTest::newRow("simplified") << 2052 << "正在写入"
                                << "失败："
                                << "个信道（共 32 个）"
                                << "端口 %1 已消失 (设备被拔出或已挂断)"
                                << "找不到端口 %1"
                                << "打开";
}

// The port goes away half way: the profile window names the cause, and the main window, which
// cannot open the port again, its own, each in the window's language.
void E2eProfileTest::portLostDuringARun() {
    QFETCH(int, langId);
    QFETCH(QString, writing);
    QFETCH(QString, failed);
    QFETCH(QString, written);
    QFETCH(QString, cause);
    QFETCH(QString, reopen);
    QFETCH(QString, open);
    E2eFixture f(uint16_t(langId), true);
    E2E_START(f);
    ProfileWindow* p = OpenWindow(f, WriteProfile("lost.ini", "power=1\r\n"));
    QVERIFY(p);
    Watcher watch([&] {
        if (p->ProgressBar->value() < 3 || !p->StepLabel->text().startsWith(writing)) return false;
        f.sim.Stop();
        return true;
    });
    BoxReader reader;
    QTest::mouseClick(p->ApplyButton, Qt::LeftButton);
    const QString result = p->ResultLabel->text();
    const QString why = QStringLiteral("错误类型: ") + cause.arg(f.name);
    QVERIFY2(result.startsWith(failed + why), qPrintable(result));
    QVERIFY2(result.contains(written), qPrintable(result));
    QTRY_COMPARE(reader.Dismissed, 1);
    QCOMPARE(reader.Seen, QStringList{QStringLiteral("错误类型: ") + reopen.arg(f.name)});
    QVERIFY(!f.device.Active());
    QVERIFY(f.form->centralWidget()->isEnabled());
    QCOMPARE(f.form->Button(1)->text(), open);
}

void E2eProfileTest::refusedProfileNamesItsLine_data() {
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("none");
    QTest::newRow("zh-CN") << 2052 << "%1 第 5 行：未知参数“chanel”（是否应为“channel”？）"
                           << "未打开配置";
    QTest::newRow("zh-TW") << 1028 << "%1 第 5 行：未知參數「chanel」（是否應為「channel」？）"
                           << "未打開配置";
    QTest::newRow("en") << 1033 << "%1 line 5: unknown setting 'chanel' (did you mean 'channel'?)"
                        << "no profile open";
}

// A profile is read strictly: a refused one names the line, and nothing of it is shown.
void E2eProfileTest::refusedProfileNamesItsLine() {
    QFETCH(int, langId);
    QFETCH(QString, refusal);
    QFETCH(QString, none);
    E2eFixture f{uint16_t(langId)};
    QVERIFY2(f.started, qPrintable(f.sim.ErrorString()));
    const QString file = WriteProfile("typo.ini", "channel=1\r\n\r\npower=2\r\nchanel=3\r\n");
    ProfileWindow* p = OpenWindow(f, file);
    QVERIFY(p);
    QTRY_COMPARE(p->ResultLabel->text(), refusal.arg(file));
    QCOMPARE(p->FileLabel->text(), none);
    QCOMPARE(p->SettingsTable->rowCount(), 0);
    QVERIFY(f.sim.Received().isEmpty());
}

QTEST_MAIN(E2eProfileTest)
#include "e2e_profile.moc"
