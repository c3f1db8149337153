// Every command button of the window against an in-memory device: the exact bytes on the
// line, the parameter rules, and what happens with the port closed or bad input.

#include <QTest>

#include "link/codes.h"
#include "link/commands.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "tests/captiontable.h"
#include "tests/windowfixture.h"

// Drives the main form through a WindowFixture: a test sets the controls, clicks a button by its
// number, then compares what the in-memory device recorded in Writes and what the message box
// recorded in Texts. The expected frames are 55 AA, a length, a command code, parameters and a
// two-byte sum. Tests that expect a frame open the port first, because a click with the port
// closed ends in a message. Qt Test calls a _data slot before the test of the same name and runs
// that test once per row; frameHeadText alone needs no window.
class AppCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void workedFrames_data();
    void workedFrames();
    void channelText_data();
    void channelText();
    void frameHeadText_data();
    void frameHeadText();
    void serialSettingsByte_data();
    void serialSettingsByte();
    void modeWithoutSelection();
    void powerRules();
    void airRateWithoutSelectionSendsNothing();
    void portClosed_data();
    void portClosed();
    void portClosedStillClearsAndSetsRssiLogging();
    void shorterFrameKeepsTail();
    void conversionErrorLeavesHeadWritten();
    void hiddenButtonsWithoutCommand();
};

// A setup is a list of "Control=value": a combo box index ("ComboBox6=3"), typed combo text
// ("ComboBox10:abc") or edit text ("Edit1:5").
static void Apply(TForm1& form, const QString& setup) {
    // Steps run in the order written. An empty setup splits into no steps, so such a row leaves
    // the controls as the window shows them.
    for (const QString& step : setup.split(';', Qt::SkipEmptyParts)) {
        const int eq = int(step.indexOf('='));
        const int colon = int(step.indexOf(':'));
        // Whichever of = and : comes first decides the kind of step, so typed text may itself hold
        // an equals sign: in "Edit1:a=b" the colon is at 5 and the equals sign at 7, and the step
        // counts as text.
        if (eq > 0 && (colon < 0 || eq < colon)) {
            auto* combo = form.findChild<EditCombo*>(step.left(eq));
            QVERIFY2(combo, qPrintable(step));
            combo->setCurrentIndex(step.mid(eq + 1).toInt());
        } else {
            QObject* o = form.findChild<QObject*>(step.left(colon));
            QVERIFY2(o, qPrintable(step));
            // Text typed into an EditCombo may match none of its items. Any other object found by
            // name is taken to be a QLineEdit, so a setup must name no third kind of widget here.
            if (auto* combo = qobject_cast<EditCombo*>(o))
                combo->setEditText(step.mid(colon + 1));
            else
                qobject_cast<QLineEdit*>(o)->setText(step.mid(colon + 1));
        }
    }
}

void AppCommandsTest::workedFrames_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("setup");
    // The third byte counts the bytes from itself up to the sum, so a frame is that value plus 4
    // long: 03 gives 7 bytes, 06 gives 10. The last two bytes are the 16-bit sum of the counted
    // bytes, high byte first: for the channel read, 03 + 24 = 00 27.
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("read channel") << 7 << "" << Hex("55 AA 03 24 00 00 27");
    QTest::newRow("read channel, factory tab") << 26 << "" << Hex("55 AA 03 24 00 00 27");
    QTest::newRow("read air rate") << 5 << "" << Hex("55 AA 03 23 00 00 26");
    QTest::newRow("read power") << 23 << "" << Hex("55 AA 03 53 00 00 56");
    QTest::newRow("detect") << 2 << "" << Hex("55 AA 04 27 00 00 00 2B");
    QTest::newRow("serial 9600 None") << 4 << "ComboBox6=3;ComboBox8=0" << Hex("55 AA 03 28 00 00 2B");
    QTest::newRow("serial 38400 Even") << 4 << "ComboBox6=5;ComboBox8=2" << Hex("55 AA 03 28 37 00 62");
    QTest::newRow("air rate 9600") << 6 << "ComboBox7=3" << Hex("55 AA 04 20 05 96 00 BF");
    QTest::newRow("channel 5") << 8 << "Edit1:5" << Hex("55 AA 06 07 05 00 00 00 00 12");
    QTest::newRow("channel 5, factory tab") << 27 << "Edit4:5" << Hex("55 AA 06 07 05 00 00 00 00 12");
    // Item index 3 is sent as level 4, not 3. Level 0 is what powerRules gets for text that
    // matches no item.
    QTest::newRow("power 15DB") << 24 << "ComboBox10=3" << Hex("55 AA 03 33 04 00 3A");
    QTest::newRow("first mode") << 12 << "ComboBox9=0" << Hex("55 AA 03 81 11 00 95");
    QTest::newRow("second mode") << 12 << "ComboBox9=1" << Hex("55 AA 03 81 22 00 A6");
    // Here the sum carries into its high byte: 03 + 82 + A5 = 12A, sent as 01 2A. The 01 is
    // therefore not a parameter.
    QTest::newRow("frame head A5") << 25 << "ComboBox9=1;Edit3:A5" << Hex("55 AA 03 82 A5 01 2A");
    QTest::newRow("up 1k") << 21 << "" << Hex("55 AA 03 51 0A 00 5E");
    QTest::newRow("down 1k") << 22 << "" << Hex("55 AA 03 52 0A 00 5F");
    QTest::newRow("up 100") << 19 << "" << Hex("55 AA 03 71 00 00 74");
    QTest::newRow("down 100") << 20 << "" << Hex("55 AA 03 72 00 00 75");
    QTest::newRow("rx test") << 17 << "" << Hex("55 AA 03 66 00 00 69");
    QTest::newRow("carrier test") << 9 << "" << Hex("55 AA 03 67 00 00 6A");
    QTest::newRow("stop test") << 18 << "" << Hex("55 AA 03 68 00 00 6B");
    QTest::newRow("01 test") << 10 << "" << Hex("55 AA 03 69 00 00 6C");
    QTest::newRow("air channel 3") << 29 << "Edit5:3" << Hex("55 AA 06 96 03 00 00 00 00 9F");
    QTest::newRow("air channel once") << 28 << "Edit5:3" << Hex("55 AA 06 96 03 00 00 00 00 9F");
}

void AppCommandsTest::workedFrames() {
    QFETCH(int, button);
    QFETCH(QString, setup);
    QFETCH(QByteArray, frame);
    WindowFixture w;
    w.Show();
    w.OpenPort();
    Apply(*w.form, setup);
    if (button == 25) w.form->ComboBox9Change();  // enables the frame-head Set button
    w.Click(button);
    QCOMPARE(w.box.Texts, QStringList());
    QVERIFY(!w.device.Writes.isEmpty());
    // Only the first write is compared, so a row also passes when its button goes on to write
    // more.
    QCOMPARE(w.device.Writes.first().toHex(' '), frame.toHex(' '));
    QCOMPARE(w.form->MessageLine(), QStringLiteral(" "));
}

void AppCommandsTest::channelText_data() {
    QTest::addColumn<int>("field");  // 1: Edit1 and its Set, 4: Edit4 and the factory tab's Set
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("byte");  // -1: conversion error, -2: refused as out of range
    // Both channel edits must follow the same rules, so the rows are made twice. The lambda has
    // filled the field column when it returns, which leaves the text and the byte to be streamed
    // in that order.
    for (int field : {1, 4}) {
        const auto row = [field](const char* name) -> QTestData& {
            return QTest::addRow("Edit%d %s", field, name) << field;
        };
        row("hex 0x1F") << "0x1F" << 31;
        row("dollar") << "$10" << 16;
        row("x prefix") << "x20" << 32;
        // The top of the range: 06 + 07 + FF = 10C, so this frame needs the high byte of the sum
        // as well.
        row("255") << "255" << 255;
        row("0") << "0" << 0;
        row("256 refused") << "256" << -2;
        // The text converts as a signed number and is then refused for its range, hence -2 and not
        // -1.
        row("minus one refused") << "-1" << -2;
        row("300 refused") << "300" << -2;
        row("$100 refused") << "$100" << -2;
        row("leading blank") << " 7" << 7;
        row("trailing blank") << "7 " << -1;
        row("empty") << "" << -1;
        row("letters") << "G1" << -1;
        // One more than the largest signed 32-bit integer, so the conversion itself fails, whereas
        // 256 converts and is refused afterwards.
        row("too large") << "2147483648" << -1;
    }
}

void AppCommandsTest::channelText() {
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(int, byte);
    WindowFixture w;
    w.Show();
    w.OpenPort();
    (field == 1 ? w.form->Edit1 : w.form->Edit4)->setText(text);
    w.Click(field == 1 ? 8 : 27);
    if (byte == -1) {
        QCOMPARE(w.device.Writes.size(), 0);
        QCOMPARE(w.box.Texts, QStringList{QStringLiteral("'%1' is not a valid integer value").arg(text)});
    } else if (byte == -2) {
        QCOMPARE(w.device.Writes.size(), 0);
        QCOMPARE(w.box.Texts,
                 QStringList{QStringLiteral("“%1”超出 0–255 的范围，未发送").arg(text)});
    } else {
        QCOMPARE(w.device.Writes.size(), 1);
        // The channel is at index 4, after 55 AA, the length and the code. IsValidFrameAt then
        // checks the whole ten-byte frame.
        QCOMPARE(uint8_t(w.LastWrite().at(4)), uint8_t(byte));
        QVERIFY(IsValidFrameAt(reinterpret_cast<const uint8_t*>(w.LastWrite().constData()), 10));
    }
}

void AppCommandsTest::frameHeadText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("byte");  // -1: conversion error, -2: refused as out of range
    QTest::newRow("A5") << "A5" << 0xA5;
    QTest::newRow("7") << "7" << 0x07;
    QTest::newRow("ff") << "ff" << 0xFF;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("G1") << "G1" << -1;
    // The edit takes two digits as typed; a text set by a program may be longer.
    QTest::newRow("100 refused") << "100" << -2;
}

// FrameHeadByte reads its text as hex digits without a prefix: 7 gives 07 and ff gives FF. 100
// means 256, one more than a byte holds. The error text shows 0x put in front of the input, so an
// empty text fails as a bare 0x.
void AppCommandsTest::frameHeadText() {
    QFETCH(QString, text);
    QFETCH(int, byte);
    const QString rangeText = QStringLiteral("out of range");
    if (byte == -1) {
        // The macro proves the exception type. The call is repeated in a try block because the
        // message has to be read from the caught object.
        QVERIFY_THROWS_EXCEPTION(EConvertError, FrameHeadByte(text, rangeText));
        try {
            FrameHeadByte(text, rangeText);
        } catch (const EConvertError& e) {
            QCOMPARE(e.Message(), QStringLiteral("'0x%1' is not a valid integer value").arg(text));
        }
    } else if (byte == -2) {
        QVERIFY_THROWS_EXCEPTION(EByteRange, FrameHeadByte(text, rangeText));
        try {
            FrameHeadByte(text, rangeText);
        } catch (const EByteRange& e) {
            QCOMPARE(e.Message(), rangeText);
        }
    } else {
        QCOMPARE(FrameHeadByte(text, rangeText), uint8_t(byte));
    }
}

// The settings byte holds the parity in its high half and the bit rate in its low half. From the
// rows here and in workedFrames: None is 0, Odd 2, Even 3; 1200 is 3, 2400 is 2, 9600 is 0, 19200
// is 6, 38400 is 7. So 19200 Odd gives 26.
void AppCommandsTest::serialSettingsByte_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("byte");
    // A box without a selected item adds zero to its half. No selection thus gives the same byte
    // as 9600 None, and a typed 57600 gives the same rate code as 9600.
    QTest::newRow("no selection") << "" << 0x00;
    QTest::newRow("19200 Odd") << "ComboBox6=4;ComboBox8=1" << 0x26;
    QTest::newRow("1200 None") << "ComboBox6=0;ComboBox8=0" << 0x03;
    QTest::newRow("2400 Even") << "ComboBox6=1;ComboBox8=2" << 0x32;
    QTest::newRow("typed rate, Odd") << "ComboBox6:57600;ComboBox8=1" << 0x20;
}

void AppCommandsTest::serialSettingsByte() {
    QFETCH(QString, setup);
    QFETCH(int, byte);
    WindowFixture w;
    w.Show();
    w.OpenPort();
    Apply(*w.form, setup);
    w.Click(4);
    QCOMPARE(w.device.Writes.size(), 1);
    QCOMPARE(uint8_t(w.LastWrite().at(4)), uint8_t(byte));
}

void AppCommandsTest::modeWithoutSelection() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    QCOMPARE(w.form->ComboBox9->SelectedIndex(), -1);
    // With no item selected the mode is 22, the frame workedFrames expects for index 1. The power
    // and air-rate buttons ask for a selection instead.
    w.Click(12);
    QCOMPARE(w.LastWrite().toHex(' '), Hex("55 AA 03 81 22 00 A6").toHex(' '));
}

void AppCommandsTest::powerRules() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    // After a read that got no answer the box is empty: "请选择", nothing sent.
    w.form->ComboBox10->setCurrentIndex(2);
    // The read empties the box before any answer, and none is delivered here. It also writes its
    // own frame, which has to be cleared from Writes before the check for zero writes.
    w.Click(23);
    QCOMPARE(w.form->ComboBox10->currentText(), QString());
    w.device.Writes.clear();
    w.Click(24);
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("请选择")});
    QCOMPARE(w.device.Writes.size(), 0);
    // Typed text that matches no item sends level 0.
    w.form->ComboBox10->setEditText("20DB");
    w.Click(24);
    QCOMPARE(w.LastWrite().toHex(' '), Hex("55 AA 03 33 00 00 36").toHex(' '));
}

void AppCommandsTest::airRateWithoutSelectionSendsNothing() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    // Selects an item first, so that the -1 below proves the read cleared it and not that the box
    // began empty.
    w.form->ComboBox7->setCurrentIndex(1);
    w.Click(5);  // read: clears the selection
    QCOMPARE(w.form->ComboBox7->SelectedIndex(), -1);
    w.device.Writes.clear();
    w.Click(6);
    QCOMPARE(w.device.Writes.size(), 0);
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("请选择")});
}

void AppCommandsTest::portClosed_data() {
    // These are Windows language ids: 2052 is Simplified Chinese, 1028 Traditional Chinese and
    // 1033 US English.
    QTest::addColumn<uint16_t>("langId");
    QTest::addColumn<QString>("text");
    QTest::newRow("Simplified") << uint16_t(2052) << "请打开串口";
    QTest::newRow("Traditional") << uint16_t(1028) << "請打開串口";
    QTest::newRow("English") << uint16_t(1033) << "COM Err";
}

void AppCommandsTest::portClosed() {
    QFETCH(uint16_t, langId);
    QFETCH(QString, text);
    WindowFixture w(langId);
    w.Show();
    // MessageLine reads this panel. The text must outlast the refused clicks, while a successful
    // send leaves one blank there.
    w.form->StatusPanels[2]->setText("earlier text");
    for (int button : {4, 5, 7, 9, 21, 2, 29}) {
        w.box.Texts.clear();
        w.Click(button);
        QCOMPARE(w.box.Texts, QStringList{text});
    }
    // RefusedWrites counts too: the click has to stop before it hands the device a frame, not be
    // turned away by it.
    QCOMPARE(w.device.Writes.size() + w.device.RefusedWrites.size(), 0);
    QCOMPARE(w.form->MessageLine(), QStringLiteral("earlier text"));
    QCOMPARE(w.form->Button(29)->text(), WrittenText(TXT_SEND, w.form->LangIndex));
}

void AppCommandsTest::portClosedStillClearsAndSetsRssiLogging() {
    WindowFixture w;
    w.Show();
    // Some effects come before the port check: the read clears this edit, and button 17 turns RSSI
    // logging on although nothing can be sent.
    w.form->Edit1->setText("9");
    w.Click(7);
    QCOMPARE(w.form->Edit1->text(), QString());
    QCOMPARE(w.box.Texts.size(), 1);
    QVERIFY(!w.form->Dispatcher().LogsRssi());
    w.Click(17);
    QVERIFY(w.form->Dispatcher().LogsRssi());
    w.Click(18);  // the stop test leaves it set
    QVERIFY(w.form->Dispatcher().LogsRssi());
}

void AppCommandsTest::shorterFrameKeepsTail() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    // The link's frame buffer keeps its content between commands. A 15-byte frame is laid in it,
    // then the 7-byte channel read overwrites indexes 0 to 6. Indexes 7 to 14 must stay, and only
    // the 7 new bytes may reach the device.
    FrameBuffer& buf = w.form->Link().FrameBuf;
    const QByteArray write = Hex("55 AA 0B 58 01 43 31 25 00 43 31 25 00 01 96");
    std::copy(write.begin(), write.end(), buf.begin());
    w.Click(7);
    QCOMPARE(w.LastWrite().size(), 7);
    const QByteArray after(reinterpret_cast<const char*>(buf.data()), 15);
    QCOMPARE(after.left(7).toHex(' '), Hex("55 AA 03 24 00 00 27").toHex(' '));
    QCOMPARE(after.mid(7).toHex(' '), write.mid(7).toHex(' '));
}

void AppCommandsTest::conversionErrorLeavesHeadWritten() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    FrameBuffer& buf = w.form->Link().FrameBuf;
    // EE marks bytes nobody has written. Head, length and code go in before the text is converted,
    // so the failure on "x" leaves 55 AA 06 07 with EE still at indexes 4 and 5.
    buf.fill(0xEE);
    w.form->Edit4->setText("x");
    w.Click(27);
    QCOMPARE(w.device.Writes.size(), 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(buf.data()), 6).toHex(' '),
             Hex("55 AA 06 07 EE EE").toHex(' '));
}

void AppCommandsTest::hiddenButtonsWithoutCommand() {
    WindowFixture w;
    w.Show();
    w.OpenPort();
    // The port is open here, so the silence of these two buttons cannot come from the closed-port
    // check.
    w.Click(3);
    w.Click(11);
    QCOMPARE(w.device.Writes.size(), 0);
    QCOMPARE(w.box.Texts, QStringList());
}

QTEST_MAIN(AppCommandsTest)
#include "app_commands.moc"
