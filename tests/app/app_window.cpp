// The window at start-up, its languages and the captions each language sets, rendered to PNG
// files under the build tree for a look.

#include <QDir>
#include <QFontMetrics>
#include <QMenuBar>
#include <QTest>

#include "tests/captiontable.h"
#include "tests/windowfixture.h"

// Builds the main window on a test fixture and checks its captions, start-up state, mode box, log
// memo, step buttons and fonts in three languages, numbered 0 Simplified, 1 Traditional and 2
// English. Each test creates a fresh WindowFixture, optionally with a Windows language id or a
// port list, so no state passes from one test to the next. Expected captions come from
// WrittenText, a table kept apart from the LangText the program uses. Tests call Show only where
// first-show effects, focus or visibility matter, since the first show clears Edit1, hides the
// third tab and starts Timer2.
class AppWindowTest : public QObject {
    Q_OBJECT
private slots:
    void captions_data();
    void captions();
    void everyRowOfTheTable_data();
    void everyRowOfTheTable();
    void startupLanguage_data();
    void startupLanguage();
    void languageMenuChecks();
    void button1KeepsMeaning_data();
    void button1KeepsMeaning();
    void button29KeepsStop();
    void idleButton29GetsSendText();
    void fixedCaptionsStay();
    void namesVisibilityAndEnabled();
    void firstShow();
    void comboBox9Change();
    void languageSwitchKeepsTypedMode();
    void aboutText();
    void noPortMessage();
    void fallbackListGivesNoMessage();
    void typedLengthLimit();
    void memoDropsOldestLines();
    void memoBatchKeepsOrder();
    void memoTakesTyping();
    void upDownSteps_data();
    void upDownSteps();
    void fontFollowsLanguage();
    void renderEachLanguage_data();
    void renderEachLanguage();
};

// Caption of a control of any kind: window title, group title, tab text, menu title, text.
static QString CaptionOf(TForm1& f, const QString& name) {
    if (name == "Form1") return f.windowTitle();
    // Tab pages are numbered from 1 and tab indexes from 0: mid(8) of "TabSheet3" is "3", which
    // gives index 2.
    if (name.startsWith("TabSheet")) return f.PageControl1->tabText(name.mid(8).toInt() - 1);
    if (name == "ComboBox9.0") return f.ComboBox9->itemText(0);
    if (name == "ComboBox9.1") return f.ComboBox9->itemText(1);
    // An unknown name gives null here, each cast of null gives null, and the function ends in the
    // placeholder text, which makes the comparison fail with the name in it.
    QObject* o = f.findChild<QObject*>(name);
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
    if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
    if (auto* a = qobject_cast<QAction*>(o)) return a->text();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    return QStringLiteral("<no control %1>").arg(name);
}

void AppWindowTest::captions_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("texts");  // Simplified, Traditional, English
    struct Caption {
        const char* control;
        TxtId row;
    };
    // Several controls share one row of the language table, as the Read and Set buttons do, so a
    // changed text has to reach them all.
    const Caption captions[] = {
        {"GroupBox1", TXT_PORT_GROUP}, {"Label1", TXT_PORT}, {"Label2", TXT_BAUD},
        {"Label3", TXT_DATA_BITS}, {"Label4", TXT_PARITY}, {"Label5", TXT_STOP_BITS},
        {"Button1", TXT_OPEN}, {"N1", TXT_LANGUAGE}, {"Button2", TXT_DETECT_RADIO},
        {"GroupBox13", TXT_DETECT_RADIO}, {"Button3", TXT_READ}, {"Button5", TXT_READ},
        {"Button7", TXT_READ}, {"Button11", TXT_READ}, {"Button13", TXT_READ},
        {"Button15", TXT_READ}, {"Button23", TXT_READ}, {"Button4", TXT_SET},
        {"Button6", TXT_SET}, {"Button8", TXT_SET}, {"Button12", TXT_SET}, {"Button24", TXT_SET},
        {"Button14", TXT_SET}, {"Button16", TXT_SET}, {"Button25", TXT_SET},
        {"GroupBox2", TXT_SERIAL_RATE}, {"GroupBox3", TXT_AIR_RATE}, {"GroupBox4", TXT_CHANNEL},
        {"GroupBox12", TXT_POWER}, {"GroupBox8", TXT_MODE}, {"TabSheet1", TXT_TAB_PARAMS},
        {"TabSheet2", TXT_TAB_FREQS}, {"TabSheet3", TXT_TAB_FACTORY},
        {"GroupBox7", TXT_TEST_MODE}, {"Button9", TXT_CARRIER_TEST}, {"Button17", TXT_RX_TEST},
        {"Button10", TXT_01_TEST}, {"Button18", TXT_STOP_TEST}, {"GroupBox9", TXT_FREQ_ADJUST},
        {"GroupBox10", TXT_STEP_100HZ}, {"GroupBox11", TXT_STEP_1KHZ},
        {"Button19", TXT_INCREASE}, {"Button21", TXT_INCREASE}, {"Button20", TXT_DECREASE},
        {"Button22", TXT_DECREASE}, {"GroupBox5", TXT_FREQ_GROUP_1},
        {"GroupBox6", TXT_FREQ_GROUP_2}, {"Label6", TXT_TX_FREQ}, {"Label24", TXT_TX_FREQ},
        {"Label23", TXT_RX_FREQ}, {"Label41", TXT_RX_FREQ}, {"ComboBox9.0", TXT_MODE_0},
        {"ComboBox9.1", TXT_MODE_1}, {"N4", TXT_FREQ_MENU}, {"N5", TXT_SAVE_CONFIG},
        {"N6", TXT_LOAD_CONFIG}, {"N7", TXT_ABOUT_MENU}, {"N8", TXT_ABOUT_ITEM},
        {"Form1", TXT_TITLE}, {"Label42", TXT_FRAME_HEAD}, {"GroupBox15", TXT_AIR_CHANGE},
        {"Button29", TXT_SEND},
    };
    for (const Caption& c : captions)
        QTest::newRow(c.control) << QString(c.control)
                                 << QStringList{WrittenText(c.row, 0), WrittenText(c.row, 1),
                                                WrittenText(c.row, 2)};
}

// Applies the languages to one window in turn, so captions left over from the previous language
// are caught. English comes first and last and is thus reached from the start-up language and from
// Simplified.
void AppWindowTest::captions() {
    QFETCH(QString, control);
    QFETCH(QStringList, texts);
    WindowFixture w;
    for (int lang : {2, 1, 0, 2}) {
        w.form->ApplyLanguage(lang);
        QCOMPARE(CaptionOf(*w.form, control), texts[lang]);
    }
}

// Rows that are messages rather than captions are checked here too: every row, every language.
void AppWindowTest::everyRowOfTheTable_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("lang");
    // QCOMPARE returns from the function when it fails, so a table whose size differs from the
    // enum adds no data rows at all.
    QCOMPARE(int(std::size(kWrittenLanguageTable)), int(TXT_ROW_COUNT));
    for (const WrittenRow& r : kWrittenLanguageTable)
        for (int lang = 0; lang < 3; ++lang)
            QTest::addRow("row %d lang %d", int(r.row), lang) << int(r.row) << lang;
}

// Compares the program's text with the written one directly, without a window.
void AppWindowTest::everyRowOfTheTable() {
    QFETCH(int, row);
    QFETCH(int, lang);
    const QString expected = WrittenText(TxtId(row), lang);
    QCOMPARE(LangText(TxtId(row), lang).toUtf8(), expected.toUtf8());  // bytes, spaces too
}

// The ids are Windows LANGIDs, whose low ten bits name the primary language. 1028 (404 hex) and
// 2052 (804 hex) both have 4 there, so the whole id must be looked at to tell Traditional from
// Simplified. Ids that are not Chinese, 0 included, give English.
void AppWindowTest::startupLanguage_data() {
    QTest::addColumn<uint16_t>("langId");
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("checked");
    QTest::newRow("zh_TW 1028") << uint16_t(1028) << 1 << "N3";
    QTest::newRow("zh_HK 3076") << uint16_t(3076) << 1 << "N3";
    QTest::newRow("zh_CN 2052") << uint16_t(2052) << 0 << "N2";
    QTest::newRow("zh_SG 4100") << uint16_t(4100) << 0 << "N2";
    QTest::newRow("zh_MO 5124") << uint16_t(5124) << 0 << "N2";
    QTest::newRow("en_US 1033") << uint16_t(1033) << 2 << "English1";
    QTest::newRow("en_GB 2057") << uint16_t(2057) << 2 << "English1";
    QTest::newRow("unknown 0") << uint16_t(0) << 2 << "English1";
    QTest::newRow("Japanese 1041") << uint16_t(1041) << 2 << "English1";
}

void AppWindowTest::startupLanguage() {
    QFETCH(uint16_t, langId);
    QFETCH(int, lang);
    QFETCH(QString, checked);
    WindowFixture w(langId);
    QCOMPARE(w.form->LangIndex, lang);
    QCOMPARE(w.form->windowTitle(), WrittenText(TXT_TITLE, lang));
    // All three items are compared, so a second item left checked fails as surely as a missing
    // check.
    for (QAction* a : {w.form->N2, w.form->N3, w.form->English1})
        QCOMPARE(a->isChecked(), a->objectName() == checked);
}

void AppWindowTest::languageMenuChecks() {
    WindowFixture w(1033);
    struct Step {
        QAction* item;
        int lang;
    };
    // English is triggered twice on purpose: triggering a lone checkable QAction toggles it, and
    // choosing the current language again must not take its check away.
    for (const Step& s : {Step{w.form->N3, 1}, Step{w.form->N2, 0}, Step{w.form->English1, 2},
                          Step{w.form->English1, 2}}) {
        s.item->trigger();
        QCOMPARE(w.form->LangIndex, s.lang);
        for (QAction* a : {w.form->N2, w.form->N3, w.form->English1})
            QCOMPARE(a->isChecked(), a == s.item);
    }
}

void AppWindowTest::button1KeepsMeaning_data() {
    QTest::addColumn<bool>("open");
    QTest::newRow("closed") << false;
    QTest::newRow("open") << true;
}

// The button's caption depends on the port as well as the language. A switch that always wrote the
// Open text would make the button say the opposite of what it does while the port is open.
void AppWindowTest::button1KeepsMeaning() {
    QFETCH(bool, open);
    WindowFixture w;
    w.Show();
    if (open) w.Click(1);
    QCOMPARE(w.device.Active(), open);
    const TxtId row = open ? TXT_CLOSE : TXT_OPEN;
    // The order enters Traditional and English twice, from different neighbours, and the port
    // state never changes on the way.
    for (QAction* item : {w.form->English1, w.form->N3, w.form->N2, w.form->N3, w.form->English1}) {
        item->trigger();
        QCOMPARE(w.form->Button(1)->text(), WrittenText(row, w.form->LangIndex));
    }
}

// While the change started by Button29 runs, the caption stays the same fixed text in every
// language and FormCloseQuery refuses to close. A second click stops Timer3 and closing is allowed
// again.
void AppWindowTest::button29KeepsStop() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    w.Click(29);
    QCOMPARE(w.form->Button(29)->text(), QStringLiteral("停止"));
    for (QAction* item : {w.form->English1, w.form->N3, w.form->N2}) {
        item->trigger();
        QCOMPARE(w.form->Button(29)->text(), QStringLiteral("停止"));
    }
    QVERIFY(!w.form->FormCloseQuery());
    w.Click(29);  // still stops the change
    QVERIFY(!w.form->Timer3->isActive());
    QVERIFY(w.form->FormCloseQuery());
}

// A stop writes a fixed Chinese caption even in an English window. Choosing English again must put
// that right, so a language switch may not return early when the index is unchanged.
void AppWindowTest::idleButton29GetsSendText() {
    WindowFixture w(1033);
    w.Show();
    w.OpenPort();
    w.Click(29);
    w.Click(29);
    QCOMPARE(w.form->Button(29)->text(), QStringLiteral("发送"));  // fixed text after a stop
    w.form->English1->trigger();  // the same language again
    QCOMPARE(w.form->Button(29)->text(), QStringLiteral("Send"));
}

void AppWindowTest::fixedCaptionsStay() {
    WindowFixture w;
    // Collects twelve named captions first and then the items of the combo boxes. ComboBox9 is
    // left out because its two items are translated.
    auto snapshot = [&] {
        QStringList texts;
        for (const char* name : {"N2", "N3", "English1", "Label7", "Label22", "Label25", "Label40",
                                 "Label43", "Button28", "GroupBox14", "Button26", "Button27"})
            texts << CaptionOf(*w.form, name);
        for (EditCombo* c : w.form->findChildren<EditCombo*>())
            if (c != w.form->ComboBox9)
                for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
        return texts;
    };
    const QStringList before = snapshot();
    // Pins the first twelve texts themselves; without this the loop below would only show that
    // they do not change, not that they are right.
    QCOMPARE(before.mid(0, 12),
             (QStringList{"简体中文", "繁體中文", "English", "1：", "16：", "17：", "32：",
                          "（HEX）", "发送", "工作信道", "读取", "设置"}));
    for (int lang : {2, 1, 0}) {
        w.form->ApplyLanguage(lang);
        QCOMPARE(snapshot(), before);
    }
}

void AppWindowTest::namesVisibilityAndEnabled() {
    WindowFixture w;
    w.Show();
    TForm1& f = *w.form;
    for (int n = 1; n <= 29; ++n) QVERIFY2(f.findChild<QPushButton*>(QStringLiteral("Button%1").arg(n)), qPrintable(QString::number(n)));
    for (int n = 1; n <= 10; ++n) QVERIFY(f.findChild<EditCombo*>(QStringLiteral("ComboBox%1").arg(n)));
    for (int n = 1; n <= 15; ++n) QVERIFY(f.findChild<QGroupBox*>(QStringLiteral("GroupBox%1").arg(n)));
    for (int n = 1; n <= 43; ++n) QVERIFY2(f.findChild<QLabel*>(QStringLiteral("Label%1").arg(n)), qPrintable(QString::number(n)));
    // Channels 1 to 16 sit in GroupBox5 and 17 to 32 in GroupBox6, so channel 17 is the first of
    // the second group.
    for (int ch = 1; ch <= 32; ++ch) {
        QLineEdit* tx = f.findChild<QLineEdit*>(QStringLiteral("TxEdit%1").arg(ch));
        QVERIFY(tx);
        QCOMPARE(tx->parent(), ch <= 16 ? f.GroupBox5 : f.GroupBox6);
        QCOMPARE(tx->text(), QString());
    }
    const QStringList hidden = {"Image1", "Button3", "Button11", "Label42", "Edit3", "Label43",
                                "Button25", "Button28", "Button14", "Button16", "Edit2"};
    // Widgets without a name are skipped, as Qt creates some inside its own controls. isHidden
    // looks at the widget's own flag, so a control that is merely on a tab not in front does not
    // count as hidden.
    for (QWidget* widget : f.findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty()) continue;
        if (hidden.contains(widget->objectName()))
            QVERIFY2(widget->isHidden(), qPrintable(widget->objectName()));
    }
    QVERIFY(f.Buttons[2]->isVisible());
    QVERIFY(!f.Edit3->isEnabled());
    QVERIFY(!f.Buttons[25]->isEnabled());
    // Timer2 is missing from these checks because the first show starts it.
    QVERIFY(!f.Timer1->isActive());
    QVERIFY(!f.Timer3->isActive());
    QVERIFY(!f.Timer4->isActive());
    QCOMPARE(f.ComboBox2->currentText(), QStringLiteral("9600"));
    QCOMPARE(f.ComboBox3->currentText(), QStringLiteral("8"));
    QCOMPARE(f.ComboBox4->currentText(), QStringLiteral("None"));
    QCOMPARE(f.ComboBox5->currentText(), QStringLiteral("1"));
    // Index -1 means that nothing is selected: these boxes stay empty until a reply or the user
    // fills them.
    for (EditCombo* c : {f.ComboBox6, f.ComboBox7, f.ComboBox8, f.ComboBox9, f.ComboBox10})
        QCOMPARE(c->SelectedIndex(), -1);
    QCOMPARE(f.Edit4->text(), QStringLiteral("1"));
    QCOMPARE(f.Edit5->text(), QStringLiteral("1"));
    QCOMPARE(f.StatusPanels[0]->text(), QStringLiteral("ttyS0 已关闭"));  // the link state
    for (int i = 1; i < 4; ++i) QCOMPARE(f.StatusPanels[i]->text(), QString());
    QCOMPARE(f.StatusPanels[0]->width(), 100);
    QCOMPARE(f.StatusPanels[3]->width(), 50);
    QCOMPARE(f.font().pixelSize(), 11);
    QCOMPARE(f.font().families().first(), QStringLiteral("Microsoft Sans Serif"));
    QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(f.GroupBox1->geometry(), QRect(8, 5, 177, 185));
    QCOMPARE(f.PageControl1->geometry(), QRect(191, 6, 505, 477));
    QCOMPARE(f.GroupBox13->geometry(), QRect(8, 210, 177, 271));
}

// The checks before Show matter: they prove that the first show, not the constructor, clears Edit1
// and hides the tab at index 2.
void AppWindowTest::firstShow() {
    WindowFixture w;
    TForm1& f = *w.form;
    QCOMPARE(f.Edit1->text(), QStringLiteral("1"));
    QVERIFY(f.PageControl1->isTabVisible(2));
    w.Show();
    QCOMPARE(f.Edit1->text(), QString());
    QVERIFY(!f.PageControl1->isTabVisible(2));
    QCOMPARE(f.PageControl1->currentIndex(), 0);
    QCOMPARE(f.Timer2->isActive(), true);
    QTRY_VERIFY(!f.Timer2->isActive());  // its first tick disables it
}

void AppWindowTest::comboBox9Change() {
    WindowFixture w;
    w.Show();
    TForm1& f = *w.form;
    f.ComboBox9->setCurrentIndex(1);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test emits
    // it by hand to run the handler.
    emit f.ComboBox9->activated(1);
    QVERIFY(f.Edit3->isEnabled() && f.Buttons[25]->isEnabled());
    // Enabling does not show the edit: the two states are kept apart, and a mode change touches
    // only the first.
    QVERIFY(f.Edit3->isHidden());
    f.ComboBox9->setCurrentIndex(0);
    emit f.ComboBox9->activated(0);
    QVERIFY(!f.Edit3->isEnabled() && !f.Buttons[25]->isEnabled());
    QTest::keyClicks(f.ComboBox9->lineEdit(), "x");  // typed text matches no item
    QVERIFY(f.Edit3->isEnabled());
    // Index 0 chosen by the user would disable the edit, so its still being enabled proves that no
    // handler ran.
    f.ComboBox9->setCurrentIndex(0);  // a change by the program runs no handler
    QVERIFY(f.Edit3->isEnabled());
}

// A language switch changes the mode items' texts only: text the user typed over the selected
// mode stays, and Set sends what the box shows (typed text selects no mode).
void AppWindowTest::languageSwitchKeepsTypedMode() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    TForm1& f = *w.form;
    f.PageControl1->setCurrentIndex(0);
    f.ComboBox9->setFocus();
    QTest::keyClick(f.ComboBox9, Qt::Key_Down);  // the first mode
    QCOMPARE(f.ComboBox9->currentText(), QStringLiteral("主模式"));
    // Selecting all first makes the typed x replace the mode's text, not extend it.
    QTest::keyClick(f.ComboBox9->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f.ComboBox9->lineEdit(), "x");
    f.English1->trigger();
    QCOMPARE(f.ComboBox9->currentText(), QStringLiteral("x"));
    // The trailing space belongs to the English text and is compared too.
    QCOMPARE(f.ComboBox9->itemText(0), QStringLiteral("Transparent Forward Mode "));
    QTest::mouseClick(f.Button(12), Qt::LeftButton);
    // Typed text sends 22 as the mode byte; the sum is 03 + 81 + 22 = A6.
    QCOMPARE(w.LastWrite(), Hex("55 AA 03 81 22 00 A6"));

    // A selected mode stays selected, in the new language.
    f.ComboBox9->lineEdit()->clear();
    // Down and then Up ends on the first item, through the keyboard handling a user would go
    // through.
    QTest::keyClick(f.ComboBox9, Qt::Key_Down);
    QTest::keyClick(f.ComboBox9, Qt::Key_Up);
    QCOMPARE(f.ComboBox9->currentText(), QStringLiteral("Transparent Forward Mode "));
    f.N3->trigger();
    QCOMPARE(f.ComboBox9->currentText(), QStringLiteral("透明傳輸模式"));
    QTest::mouseClick(f.Button(12), Qt::LeftButton);
    // The first mode sends 11 (03 + 81 + 11 = 95) although its caption is now Traditional, so the
    // byte follows the selected position and not the text.
    QCOMPARE(w.LastWrite(), Hex("55 AA 03 81 11 00 95"));
}

void AppWindowTest::aboutText() {
    for (uint16_t id : {2052, 1028, 1033}) {
        WindowFixture w(id);
        w.form->N8->trigger();
        QCOMPARE(w.box.Texts, QStringList{QStringLiteral("Beta Ver:4.01")});
    }
}

// With an empty port list the message comes while the window is being built, before any Show, and
// stays Chinese even for an English id.
void AppWindowTest::noPortMessage() {
    WindowFixture w(1033, {});
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("无串口")});
    QCOMPARE(w.form->ComboBox1->count(), 0);
}

// Building from two empty inputs still gives four ports, so the list is not empty and no message
// is due. The first entry is selected and already passed to the device.
void AppWindowTest::fallbackListGivesNoMessage() {
    WindowFixture w(1033, TCommSerialPortInfo::Build({}, {}));
    QCOMPARE(w.box.Texts, QStringList());
    QCOMPARE(w.form->ComboBox1->count(), 4);
    QCOMPARE(w.form->ComboBox1->currentIndex(), 0);
    QCOMPARE(w.device.PortNo(), w.form->ComboBox1->itemText(0));
}

// The limit of nine characters applies to typing only. QLineEdit's own maxLength would cut text
// set by the program as well, and a longer value from a loaded file would be lost.
void AppWindowTest::typedLengthLimit() {
    WindowFixture w;
    w.Show();
    QLineEdit* tx = w.form->TxEdits[1];
    tx->setFocus();
    QTest::keyClicks(tx, "433.9250012");
    QCOMPARE(tx->text(), QStringLiteral("433.92500"));
    tx->setText("433.925001234");  // from a loaded file: kept whole
    QCOMPARE(tx->text(), QStringLiteral("433.925001234"));
    tx->end(false);
    // Twelve characters remain, still over the limit of nine, so an edit that makes the text
    // shorter must be accepted even when the result is too long.
    QTest::keyClick(tx, Qt::Key_Backspace);  // and can be shortened
    QCOMPARE(tx->text(), QStringLiteral("433.92500123"));
    w.form->ComboBox9->setCurrentIndex(1);
    emit w.form->ComboBox9->activated(1);  // enables the frame-head edit
    // The frame-head edit takes two characters and drops the third.
    QTest::keyClicks(w.form->Edit3, "A5F");
    QCOMPARE(w.form->Edit3->text(), QStringLiteral("A5"));
}

// The 1200 lines make roughly twice the text the memo keeps, so it has to trim many times over.
void AppWindowTest::memoDropsOldestLines() {
    WindowFixture w;
    for (int i = 0; i < 1200; ++i) w.form->Memo1->AddLine(QStringLiteral("RSSI:%1").arg(i % 256));
    const QString text = w.form->Memo1->toPlainText();
    QVERIFY(text.size() <= LogMemo::TextLimit);
    // Whole lines are dropped, and "RSSI:255" with its line end is 9 characters, so the text falls
    // short of the limit by less than one line; 20 leaves some room.
    QVERIFY(text.size() > LogMemo::TextLimit - 20);
    // The last line is the newest: 1199 % 256 = 175, so "RSSI:175". The next check shows that the
    // cut at the top did not split a line.
    QVERIFY(text.endsWith(QStringLiteral("RSSI:%1").arg(1199 % 256)));
    QVERIFY(text.startsWith(QStringLiteral("RSSI:")));
}

// Lines of a package go in together at the end of its batch, in order, and are trimmed as if
// added one by one; a line added outside a batch (a timer's) comes after those waiting.
void AppWindowTest::memoBatchKeepsOrder() {
    WindowFixture w;
    LogMemo& memo = *w.form->Memo1;
    memo.AddLine("before");
    QStringList expected{"before"};
    {
        // The batch ends with its scope, so the braces decide when the waiting lines enter the
        // document.
        const LogMemo::Batch outer(memo);
        for (int i = 0; i < 3; ++i) memo.AddLine(QStringLiteral("RSSI:%1").arg(i));
        QCOMPARE(memo.Lines(), QStringList{"before"});  // not yet in the document
        {
            const LogMemo::Batch nested(memo);  // a package handled in a modal box's loop
            memo.AddLine("nested");
        }
        // The end of the nested batch writes out the outer batch's waiting lines too, ahead of its
        // own. Otherwise "nested" would overtake the three lines added before it.
        QCOMPARE(memo.Lines(), (QStringList{"before", "RSSI:0", "RSSI:1", "RSSI:2", "nested"}));
        // The outer batch is still open after that, so this line waits for the outer scope to end.
        memo.AddLine("after nested");
    }
    expected << "RSSI:0" << "RSSI:1" << "RSSI:2" << "nested" << "after nested";
    QCOMPARE(memo.Lines(), expected);

    // 2000 lines in one batch: the old text goes, the newest 5000 characters stay.
    QStringList many;
    {
        const LogMemo::Batch batch(memo);
        for (int i = 0; i < 2000; ++i) {
            many << QStringLiteral("RSSI:%1").arg(i % 256);
            memo.AddLine(many.last());
        }
    }
    const QString text = memo.toPlainText();
    QVERIFY(text.size() <= LogMemo::TextLimit);
    QVERIFY(text.size() > LogMemo::TextLimit - 8);  // a line is at most 7 characters and its end
    // The kept text must be an unbroken tail of what was added: this catches lines lost or
    // reordered in the middle, which a size check would miss.
    QVERIFY(many.join('\n').endsWith(text));
    QVERIFY(!text.startsWith('\n'));

    // A line longer than the limit alone stays whole.
    const QString longLine(LogMemo::TextLimit + 10, QLatin1Char('x'));
    {
        const LogMemo::Batch batch(memo);
        memo.AddLine("short");
        memo.AddLine(longLine);
    }
    QCOMPARE(memo.Lines(), QStringList{longLine});
    memo.Clear();
    QCOMPARE(memo.toPlainText(), QString());
}

// The log keeps no undo history, and a person can still type into it beside the program's
// lines.
void AppWindowTest::memoTakesTyping() {
    WindowFixture w;
    w.Show();
    LogMemo* memo = w.form->Memo1;
    QVERIFY(!memo->document()->isUndoRedoEnabled());
    memo->AddLine("RSSI:1");
    // A real click gives the memo focus, which shows that it accepts input from the mouse and
    // keyboard.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(150, 150));
    QVERIFY(memo->hasFocus());
    // The click may leave the cursor anywhere in the text; moving it to the end makes Return open
    // a new line after "RSSI:1".
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "note");
    QTest::keyClick(memo, Qt::Key_Backspace);
    QCOMPARE(memo->Lines(), (QStringList{"RSSI:1", "not"}));
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);  // nothing to undo
    QCOMPARE(memo->Lines(), (QStringList{"RSSI:1", "not"}));
    QVERIFY(!memo->document()->isUndoAvailable());
    // A line from the program goes after the typed one and does not replace or join it.
    memo->AddLine("RSSI:2");
    QCOMPARE(memo->Lines(), (QStringList{"RSSI:1", "not", "RSSI:2"}));
    memo->Clear();  // as a scan start does
    QVERIFY(!memo->document()->isUndoRedoEnabled());
}

// The range is 1 to 32 and a step beyond either end leaves the value as it is. A text that cannot
// be used is ignored and the step starts from the control's own position, 1 in a new window, so
// both "300" and "abc" go up to 2.
void AppWindowTest::upDownSteps_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("result");
    QTest::newRow("up from 1") << "1" << 1 << "2";
    QTest::newRow("down stops at 1") << "1" << -1 << "1";
    QTest::newRow("up stops at 32") << "32" << 1 << "32";
    QTest::newRow("typed 20") << "20" << 1 << "21";
    // Hexadecimal text is understood: 0x10 is 16, and one step down writes 15 in decimal.
    QTest::newRow("hex typed") << "0x10" << -1 << "15";
    QTest::newRow("out of range uses position") << "300" << 1 << "2";
    QTest::newRow("not a number uses position") << "abc" << 1 << "2";
}

void AppWindowTest::upDownSteps() {
    QFETCH(QString, start);
    QFETCH(int, delta);
    QFETCH(QString, result);
    WindowFixture w;
    w.form->Edit5->setText(start);
    w.form->UpDown3->Step(delta);
    QCOMPARE(w.form->Edit5->text(), result);
}

// Traditional captions ask for a Traditional Chinese face before a Simplified one, so shared
// characters do not take Simplified (or Japanese) glyph shapes; and the other way round.
void AppWindowTest::fontFollowsLanguage() {
    WindowFixture w;
    auto position = [&](const QString& family) { return w.form->font().families().indexOf(family); };
    w.form->N3->trigger();
    // indexOf gives -1 for a missing family, which would pass the comparison below as a smaller
    // position, so presence is checked first.
    QVERIFY(position("Noto Sans CJK TC") >= 0);
    QVERIFY(position("Noto Sans CJK TC") < position("Noto Sans CJK SC"));
    w.form->N2->trigger();
    QVERIFY(position("Noto Sans CJK SC") < position("Noto Sans CJK TC"));
    // The first family and the pixel size stay fixed; only the order of the Chinese faces behind
    // them follows the language.
    QCOMPARE(w.form->font().families().first(), QStringLiteral("Microsoft Sans Serif"));
    QCOMPARE(w.form->font().pixelSize(), 11);
    // Child controls have to follow the window's font, or their captions would keep the glyph
    // shapes of the former language.
    QCOMPARE(w.form->Button(7)->font().families(), w.form->font().families());
}

// Three languages by two tabs give six rows. The third tab is hidden once the window has been
// shown, so it is not drawn.
void AppWindowTest::renderEachLanguage_data() {
    QTest::addColumn<int>("lang");
    QTest::addColumn<int>("tab");
    for (int lang : {0, 1, 2})
        for (int tab : {0, 1})
            QTest::newRow(qPrintable(QStringLiteral("lang%1-tab%2").arg(lang).arg(tab))) << lang << tab;
}

// Renders the window offscreen and checks that no visible caption is wider than its control.
void AppWindowTest::renderEachLanguage() {
    QFETCH(int, lang);
    QFETCH(int, tab);
    WindowFixture w;
    w.Show();
    w.form->ApplyLanguage(lang);
    w.form->PageControl1->setCurrentIndex(tab);
    // Lets pending layout and paint events run before the window is measured and grabbed.
    QCoreApplication::processEvents();
    // The pictures go to the directory named by the environment variable or, without it, to the
    // system's temporary one.
    const QString dir = qEnvironmentVariable("RADIOSETUP_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    const QString file = QStringLiteral("%1/window-%2-%3.png")
                             .arg(dir, QStringList{"zh_CN", "zh_TW", "en"}[lang],
                                  tab == 0 ? "parameters" : "frequencies");
    QVERIFY(w.form->grab().save(file));
    for (QPushButton* b : w.form->findChildren<QPushButton*>()) {
        // Asks whether the button would be seen if the window were, so buttons on the other tab
        // and hidden ones are left out.
        if (!b->isVisibleTo(w.form.get())) continue;
        const int textWidth = QFontMetrics(b->font()).horizontalAdvance(b->text());
        // Six pixels are kept for the button's edges: a caption 60 pixels wide needs a button of
        // at least 66. Group titles below need 16, as the frame takes more room beside them.
        QVERIFY2(textWidth + 6 <= b->width(), qPrintable(b->objectName() + ": " + b->text()));
    }
    for (QGroupBox* g : w.form->findChildren<QGroupBox*>()) {
        if (!g->isVisibleTo(w.form.get())) continue;
        const int textWidth = QFontMetrics(g->font()).horizontalAdvance(g->title());
        QVERIFY2(textWidth + 16 <= g->width(), qPrintable(g->objectName() + ": " + g->title()));
    }
}

QTEST_MAIN(AppWindowTest)
#include "app_window.moc"
