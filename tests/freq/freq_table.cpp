// Channel edit lookup, the display of a frequency reply and the write of a channel.

#include <QtTest>

#include "link/codes.h"
#include "platform/errors.h"
#include "tests/freqfixture.h"
#include "tests/testframe.h"

namespace {
// Checks how a channel number leads to its pair of line edits, how eight packed bytes become the
// two texts in them, and how those texts become a write frame. Tests build their own FreqRig, so
// edits, frames and messages do not carry over from row to row. Input goes in through the line
// edits or a byte array; results are read back from the edits, the fake device's writes, the
// message box texts and the message line. A sentinel text put in beforehand shows that an edit or
// the message line was left alone.
const QString Unchanged = QStringLiteral("unchanged");

// The nine parameter bytes are the channel as one raw byte, then four packed transmit bytes and
// four packed receive bytes. packingInTheFrame tells the two fields apart by this order alone.
QByteArray WriteFrame(uint8_t channel, const QByteArray& tx, const QByteArray& rx) {
    return TestFrame(CMD_WRITE_FREQ, QByteArray(1, char(channel)) + tx + rx);
}

// Copies the link's whole frame buffer, not just the last frame, so that refusals() can compare
// every byte and writeFrame() can cut off the front.
QByteArray FrameBufBytes(const RadioLink& link) {
    return QByteArray(reinterpret_cast<const char*>(link.FrameBuf.data()), FRAME_BUF_SIZE);
}
}  // namespace

class FreqTableTest : public QObject {
    Q_OBJECT
  private slots:
    void lookup_data();
    void lookup();
    void lookupGoesByGroupAndName();
    void clearEditsOfGroup();
    void display_data();
    void display();
    void writeFrame();
    void packingInTheFrame_data();
    void packingInTheFrame();
    void refusals_data();
    void refusals();
    void separator_data();
    void separator();
    void portClosedStillNamesTheChannel();
};

// The rows sit on both sides of each boundary: 16 and 17 between the groups, 0 and 33 just outside
// the range, and 255 as the largest uint8_t.
void FreqTableTest::lookup_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("group");  // empty: no edit
    QTest::newRow("first") << 1 << "GroupBox5";
    QTest::newRow("last of the first group") << 16 << "GroupBox5";
    QTest::newRow("first of the second group") << 17 << "GroupBox6";
    QTest::newRow("last") << 32 << "GroupBox6";
    QTest::newRow("0") << 0 << "";
    QTest::newRow("33") << 33 << "";
    QTest::newRow("255") << 255 << "";
}

void FreqTableTest::lookup() {
    QFETCH(int, channel);
    QFETCH(QString, group);
    FreqRig rig;
    QLineEdit* tx = rig.Edits.TxEdit(uint8_t(channel));
    QLineEdit* rx = rig.Edits.RxEdit(uint8_t(channel));
    // A channel outside 1 to 32 gives null edits, and asking for its text gives an empty string
    // instead of dereferencing one.
    if (group.isEmpty()) {
        QVERIFY(!tx);
        QVERIFY(!rx);
        QCOMPARE(rig.Edits.TxText(uint8_t(channel)), QString());
        return;
    }
    QVERIFY(tx && rx);
    QCOMPARE(tx->objectName(), QStringLiteral("TxEdit%1").arg(channel));
    QCOMPARE(rx->objectName(), QStringLiteral("RxEdit%1").arg(channel));
    QCOMPARE(tx->parent()->objectName(), group);
    // The two texts differ, so a getter that read the wrong edit of the pair would fail here.
    tx->setText(QStringLiteral("tx text"));
    rx->setText(QStringLiteral("rx text"));
    QCOMPARE(rig.Edits.TxText(uint8_t(channel)), QStringLiteral("tx text"));
    QCOMPARE(rig.Edits.RxText(uint8_t(channel)), QStringLiteral("rx text"));
}

// Channel 5 is looked for in the first group only, by name: an edit moved out of it, or one
// whose number differs, is not channel 5's.
void FreqTableTest::lookupGoesByGroupAndName() {
    FreqRig rig;
    // Only the transmit edit moves, so the receive edit of the same channel must still be found in
    // its own group.
    rig.Groups.Tx(5)->setParent(rig.Groups.GroupBox6);
    QVERIFY(!rig.Edits.TxEdit(5));
    QCOMPARE(rig.Edits.RxEdit(5), rig.Groups.Rx(5));
    // The fixture finds edits by name as well: after this rename Rx(5) would run into its
    // assertion, so only rig.Edits is asked below.
    rig.Groups.Rx(5)->setObjectName(QStringLiteral("RxEdit05x"));
    QVERIFY(!rig.Edits.RxEdit(5));

    // A second rig is needed because the first now has a moved and a renamed edit.
    FreqRig fresh;
    const QList<ChannelEdit> all = fresh.Edits.AllInChildOrder();
    QCOMPARE(all.size(), 64);
    QStringList names;
    for (const ChannelEdit& e : all) names << e.edit->objectName();
    QStringList expected;
    // Child order is by group, then by field, not by channel: TxEdit16 is followed by RxEdit1, and
    // RxEdit16 by TxEdit17.
    for (int first : {1, 17}) {
        for (int n = first; n < first + 16; ++n) expected << QStringLiteral("TxEdit%1").arg(n);
        for (int n = first; n < first + 16; ++n) expected << QStringLiteral("RxEdit%1").arg(n);
    }
    QCOMPARE(names, expected);
}

void FreqTableTest::clearEditsOfGroup() {
    FreqRig rig;
    rig.Groups.FillAll(QStringLiteral("433.92500"));
    // The group alone decides what is cleared, so channels 17 to 32 lose both texts and 1 to 16
    // keep theirs.
    ChannelEdits::ClearEditsOf(rig.Groups.GroupBox6);
    for (int n = 1; n <= 32; ++n) {
        const QString expected = n >= 17 ? QString() : QStringLiteral("433.92500");
        QCOMPARE(rig.Groups.Tx(n)->text(), expected);
        QCOMPARE(rig.Groups.Rx(n)->text(), expected);
    }
}

void FreqTableTest::display_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("tx");  // empty: no edit changes
    QTest::addColumn<QString>("rx");
    // The first four bytes are transmit, the last four receive. Each hex digit becomes one
    // character, with the point after the third: 43 39 25 00 gives 433.92500.
    const QByteArray same = QByteArray::fromHex("4339250043392500");
    // Two different halves, so swapped fields would show. The digit A is displayed as it stands
    // rather than refused, giving 4A3.92500.
    const QByteArray odd = QByteArray::fromHex("4A39250010000000");
    QTest::newRow("433.925") << 5 << same << "433.92500"
                             << "433.92500";
    QTest::newRow("hex letter, lower limit") << 5 << odd << "4A3.92500"
                                             << "100.00000";
    QTest::newRow("second group") << 17 << odd << "4A3.92500"
                                  << "100.00000";
    QTest::newRow("last") << 32 << same << "433.92500"
                          << "433.92500";
    QTest::newRow("channel 0") << 0 << same << ""
                               << "";
    QTest::newRow("channel 33") << 33 << same << ""
                                << "";
    QTest::newRow("channel 255") << 255 << same << ""
                                 << "";
}

void FreqTableTest::display() {
    QFETCH(int, channel);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, tx);
    QFETCH(QString, rx);
    FreqRig rig;
    rig.Groups.FillAll(Unchanged);
    rig.Table.ShowChannelFrequency(uint8_t(channel),
                                   reinterpret_cast<const uint8_t*>(bytes.constData()));
    // All 64 edits are checked, so a text landing in a neighbouring channel fails too. For
    // channels 0, 33 and 255 no edit may change.
    for (int n = 1; n <= 32; ++n) {
        const bool shown = n == channel && !tx.isEmpty();
        QCOMPARE(rig.Groups.Tx(n)->text(), shown ? tx : Unchanged);
        QCOMPARE(rig.Groups.Rx(n)->text(), shown ? rx : Unchanged);
    }
    QVERIFY(rig.Device.Writes.isEmpty());
}

void FreqTableTest::writeFrame() {
    FreqRig rig;
    rig.Groups.Tx(1)->setText(QStringLiteral("433.12500"));
    rig.Groups.Rx(1)->setText(QStringLiteral("433.12500"));
    // Channel 23 lies in the second group and has different transmit and receive values, which
    // fixes the field order in the frame.
    rig.Groups.Tx(23)->setText(QStringLiteral("450.12500"));
    rig.Groups.Rx(23)->setText(QStringLiteral("433.92500"));

    QVERIFY(rig.Table.SendWriteFrequency(1));
    QCOMPARE(rig.Host.MessageLine, QStringLiteral("设置第1信道频率"));
    QVERIFY(rig.Table.SendWriteFrequency(23));
    QCOMPARE(rig.Host.MessageLine, QStringLiteral("设置第23信道频率"));

    // Channel 23 goes out as 0x17. The last two bytes are the sum of everything after 55 AA, high
    // byte first: for channel 1, 0B + 58 + 01 + 99 + 99 = 0196 in hex, where 99 is the sum of 43
    // 31 25 00. fromHex skips the blank before the sum.
    QCOMPARE(rig.Device.Writes,
             QList<QByteArray>({QByteArray::fromHex("55AA0B58014331250043312500 0196"),
                                QByteArray::fromHex("55AA0B58174501250043392500 0186")}));
    // The frame stays at the front of the link's buffer: 2 head bytes, length, code, 9 parameters
    // and 2 sum bytes make 15.
    QCOMPARE(FrameBufBytes(rig.Link).left(15), rig.Device.Writes.last());
    QVERIFY(rig.Box.Texts.isEmpty());
}

// Each text as the transmit and as the receive field; the bytes are those of the value that
// passed the check, and a value that does not fit the packed form gets its field's message.
void FreqTableTest::packingInTheFrame_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");  // empty: refused with the range message
    QTest::newRow("433.92500") << "433.92500" << QByteArray::fromHex("43392500");
    QTest::newRow("433.925") << "433.925" << QByteArray::fromHex("43392500");
    QTest::newRow("433.9250") << "433.9250" << QByteArray::fromHex("43392500");
    QTest::newRow("433.9") << "433.9" << QByteArray::fromHex("43390000");
    QTest::newRow("433") << "433" << QByteArray::fromHex("43300000");
    QTest::newRow("100") << "100" << QByteArray::fromHex("10000000");
    // The leading zero does not shift the digits, because the converted value is packed and not
    // the characters typed.
    QTest::newRow("0433.925") << "0433.925" << QByteArray::fromHex("43392500");
    QTest::newRow("leading blank") << " 433.925" << QByteArray::fromHex("43392500");
    QTest::newRow("5e2") << "5e2" << QByteArray::fromHex("50000000");
    // The packed form holds three digits before the point and five after it, so the last three
    // decimals of 450.12500001 do not reach the frame.
    QTest::newRow("12 characters") << "450.12500001" << QByteArray::fromHex("45012500");
    // 1000 needs four digits before the point, one more than the packed form has.
    QTest::newRow("1000.0") << "1000.0" << QByteArray();
}

void FreqTableTest::packingInTheFrame() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const QByteArray other = QByteArray::fromHex("43392500");
    // Each text is tried in both fields while the other holds a valid 433.925, so a message or a
    // changed byte belongs to the field under test.
    for (const bool transmit : {true, false}) {
        FreqRig rig;
        rig.Groups.Tx(9)->setText(transmit ? text : QStringLiteral("433.92500"));
        rig.Groups.Rx(9)->setText(transmit ? QStringLiteral("433.92500") : text);
        const bool sent = rig.Table.SendWriteFrequency(9);
        QCOMPARE(sent, !bytes.isEmpty());
        if (!sent) {
            QCOMPARE(rig.Box.Texts,
                     QStringList(transmit ? QStringLiteral("第9信道发射频率超出允许范围！")
                                          : QStringLiteral("第9信道接收频率超出允许范围！")));
            QVERIFY(rig.Device.Writes.isEmpty());
            // Goes on to the receive pass; a return here would leave that field untested for
            // refused texts.
            continue;
        }
        QCOMPARE(rig.Device.Writes, QList<QByteArray>({transmit ? WriteFrame(9, bytes, other)
                                                                : WriteFrame(9, other, bytes)}));
        QVERIFY(rig.Box.Texts.isEmpty());
    }
}

void FreqTableTest::refusals_data() {
    QTest::addColumn<QString>("tx");
    QTest::addColumn<QString>("rx");
    QTest::addColumn<QStringList>("boxTexts");
    QTest::addColumn<QString>("error");  // the conversion error raised, if any
    const QString txOut = QStringLiteral("第12信道发射频率超出允许范围！");
    const QString rxOut = QStringLiteral("第12信道接收频率超出允许范围！");
    QTest::newRow("transmit below the minimum") << "99.99999"
                                                << "433.92500" << QStringList{txOut} << "";
    QTest::newRow("receive below the minimum") << "433.92500"
                                               << "99.99999" << QStringList{rxOut} << "";
    QTest::newRow("receive above the maximum") << "433.92500"
                                               << "1000.00001" << QStringList{rxOut} << "";
    // The transmit range is checked first and ends the call, so the user sees one message, not
    // two.
    QTest::newRow("both out: only the transmit message") << "50"
                                                         << "2000" << QStringList{txOut} << "";
    // Both texts are converted before either range is checked: the empty receive text raises its
    // error although 99.99999 alone would have brought up the range message.
    QTest::newRow("transmit out, receive empty: its conversion error")
        << "99.99999"
        << "" << QStringList{} << "'' is not a valid floating point value";
    QTest::newRow("transmit empty")
        << ""
        << "433.92500" << QStringList{} << "'' is not a valid floating point value";
    // The transmit text is converted first, so its error is the one that gets out.
    QTest::newRow("both bad: the transmit text's error")
        << "abc"
        << "xyz" << QStringList{} << "'abc' is not a valid floating point value";
}

void FreqTableTest::refusals() {
    QFETCH(QString, tx);
    QFETCH(QString, rx);
    QFETCH(QStringList, boxTexts);
    QFETCH(QString, error);
    FreqRig rig;
    rig.Host.MessageLine = Unchanged;
    // A known fill shows whether a refused write has touched the buffer, even in part.
    rig.Link.FrameBuf.fill(0xA5);
    rig.Groups.Tx(12)->setText(tx);
    rig.Groups.Rx(12)->setText(rx);
    QString raised;
    try {
        // Range refusals return false; rows with bad text leave through the exception instead. If
        // one of those returned false, raised would stay empty and the comparison below would
        // fail.
        QVERIFY(!rig.Table.SendWriteFrequency(12));
    } catch (const EConvertError& e) {
        raised = e.Message();
    }
    QCOMPARE(raised, error);
    QCOMPARE(rig.Box.Texts, boxTexts);
    QVERIFY(rig.Device.Writes.isEmpty());
    QCOMPARE(rig.Host.MessageLine, Unchanged);
    QCOMPARE(FrameBufBytes(rig.Link), QByteArray(FRAME_BUF_SIZE, char(0xA5)));
}

void FreqTableTest::separator_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("point locale, point") << QChar('.') << "433.925" << true;
    QTest::newRow("point locale, comma") << QChar('.') << "433,925" << false;
    QTest::newRow("comma locale, comma") << QChar(',') << "433,925" << true;
    // The display writes texts with a point whatever the separator is, so a value read from the
    // radio must be accepted again unedited under a comma locale.
    QTest::newRow("comma locale, point as read from the radio")
        << QChar(',') << "433.92500" << true;
}

void FreqTableTest::separator() {
    QFETCH(QChar, separator);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    FreqRig rig(separator);
    rig.Groups.Tx(2)->setText(text);
    rig.Groups.Rx(2)->setText(text);
    QString raised;
    try {
        // The result is not looked at here; the raised text and the device's writes decide.
        rig.Table.SendWriteFrequency(2);
    } catch (const EConvertError& e) {
        raised = e.Message();
    }
    if (!accepted) {
        // The error quotes the text as typed, with its comma.
        QCOMPARE(raised, QStringLiteral("'%1' is not a valid floating point value").arg(text));
        QVERIFY(rig.Device.Writes.isEmpty());
        return;
    }
    QCOMPARE(raised, QString());
    const QByteArray packed = QByteArray::fromHex("43392500");
    QCOMPARE(rig.Device.Writes, QList<QByteArray>({WriteFrame(2, packed, packed)}));
}

void FreqTableTest::portClosedStillNamesTheChannel() {
    FreqRig rig;
    rig.Device.SetActive(false);
    rig.Groups.Tx(3)->setText(QStringLiteral("433.92500"));
    rig.Groups.Rx(3)->setText(QStringLiteral("434.00000"));
    // True means that both texts passed the checks, not that a frame went out: with the port
    // closed the call still returns true.
    QVERIFY(rig.Table.SendWriteFrequency(3));
    QCOMPARE(rig.Box.Texts, QStringList{QStringLiteral("请打开串口")});
    QVERIFY(rig.Device.Writes.isEmpty());
    QVERIFY(rig.Device.RefusedWrites.isEmpty());  // refused before the device saw it
    // The channel's message line is set even though nothing was sent, unlike after a refusal for
    // range or conversion.
    QCOMPARE(rig.Host.MessageLine, QStringLiteral("设置第3信道频率"));
}

// The fixture creates real widgets, which need the application object this macro sets up. The moc
// file is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(FreqTableTest)
#include "freq_table.moc"
