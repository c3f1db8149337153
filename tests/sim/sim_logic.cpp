// The simulated radio's pure parts: answers and state changes, serial settings byte, packed
// frequencies, frame scanner, log texts and the program's command line.
#include <QSet>
#include <QTest>

#include "link/codes.h"
#include "sim/framescanner.h"
#include "sim/radiologic.h"
#include "sim/radiosim.h"
#include "sim/radiostate.h"
#include "sim/simoptions.h"
#include "sim/simrecord.h"

// Qt Test keeps table cells in QVariant, so an enum used with addColumn or QFETCH has to be a
// declared metatype. The declarations stand at global scope, outside the anonymous namespace,
// because the macro specialises a Qt template.
Q_DECLARE_METATYPE(SimParity)
Q_DECLARE_METATYPE(WriteReplyMode)

namespace {

// Turns hex text into bytes. fromHex skips characters that are not hex digits, so the tables may
// put spaces between bytes or set the checksum apart. For the same reason a mistyped letter
// shortens the frame instead of raising an error.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Reads one piece of the state by name, so that a single text column and a single int column can
// check any row of the respond table. Frequencies are named by direction and channel: "tx17" is
// the transmit frequency of channel 17, in units of 10 Hz.
int Field(const RadioState& s, const QString& field) {
    if (field == "channel") return s.channel;
    if (field == "airRate") return s.airRate;
    if (field == "power") return s.power;
    if (field == "mode") return s.mode;
    if (field == "frameHead") return s.frameHead;
    if (field == "test") return int(s.test);
    if (field == "trim") return s.trim100Hz;
    // mid(2) drops the two letters and leaves the channel number. A stored frequency that is not
    // decimal comes back as -1, which no row expects as a frequency.
    if (field.startsWith("tx"))
        return int(UnpackFreq(s.Freq(field.mid(2).toInt()).tx).value_or(-1));
    if (field.startsWith("rx"))
        return int(UnpackFreq(s.Freq(field.mid(2).toInt()).rx).value_or(-1));
    // A name that matches nothing reads as 0, so a new field needs its own branch above before a
    // row can use it.
    return 0;
}

// Joins the replies without separators, so one byte string checks their content and order
// together. An empty list gives empty bytes, which is how a row states that the radio stays
// silent.
QByteArray Joined(const QList<QByteArray>& frames) {
    QByteArray all;
    for (const QByteArray& f : frames) all += f;
    return all;
}

}  // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself: it fills the table for the slot of the same name, which then runs once per
// row and takes its cells with QFETCH, so the two names must stay in step. The class has no data
// members; the tests build their own state, scanner or simulator, and no row depends on an earlier
// one.
class TestSimLogic : public QObject {
    Q_OBJECT
  private slots:
    void respond_data();
    void respond();
    void setSerialSwitchesOnlyAfterTheAnswer();
    void serialByte_data();
    void serialByte();
    void serialByteRoundTrip();
    void writeReplyModes_data();
    void writeReplyModes();
    void packFreq_data();
    void packFreq();
    void unpackRefusesNonDecimal();
    void defaultTableIsPlausible();
    void scanner_data();
    void scanner();
    void scannerKeepsArrivalTimes();
    void describe_data();
    void describe();
    void formatRecord();
    void options_data();
    void options();
    void optionErrors_data();
    void optionErrors();
    void helpListsEveryOption();
    void applyOptions();
    void controlLine_data();
    void controlLine();
    void swappedRadio();
};

// prior: a command applied first (may be empty); reply: every reply frame, joined; field and
// value: what the state holds afterwards.
void TestSimLogic::respond_data() {
    QTest::addColumn<QByteArray>("prior");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    // The common acknowledgement shows the frame layout: 55 AA, a length, a code, parameters, then
    // a 16-bit sum with the high byte first. The length counts the code, the parameters and the
    // sum's high byte, here 20 00, so 2. The sum covers the length, code and parameters: 02 + 20 =
    // 0022.
    const QByteArray ok = Hex("55AA02200022");
    const QByteArray none;

    // The fresh state is on channel 1, so rows expecting channel 1 after a command check that it
    // changed nothing there.
    QTest::newRow("detect") << none << Hex("55AA04270000002B") << Hex("55AA02270029") << "channel"
                            << 1;
    QTest::newRow("read channel") << none << Hex("55AA0324000027") << Hex("55AA0324010028")
                                  << "channel" << 1;
    QTest::newRow("read air rate")
        << none << Hex("55AA0323000026") << Hex("55AA03239600BC") << "airRate" << 0x96;
    QTest::newRow("read power") << none << Hex("55AA0353000056") << Hex("55AA035304005A") << "power"
                                << 4;
    // The sum is 06 + 07 + 05 = 0012 hex. The three zero bytes after the channel are parameters
    // too and count towards the length of 6.
    QTest::newRow("set channel 5") << none << Hex("55AA06070500000000 12") << ok << "channel" << 5;
    QTest::newRow("set channel 200")
        << none << Hex("55 AA 06 07 C8 00 00 00 00 D5") << ok << "channel" << 200;
    // The prior command moves the state to channel 9, and the read must then report 09. This
    // proves that the answer comes from the state and is not a fixed reply.
    QTest::newRow("read after set channel")
        << Hex("55 AA 06 07 09 00 00 00 00 16") << Hex("55 AA 03 24 00 00 27")
        << Hex("55AA0324090030") << "channel" << 9;
    // The rate travels as a one-byte code, 0x19 for 19200. It is the second parameter; the 05
    // before it is not the rate.
    QTest::newRow("set air rate 19200")
        << none << Hex("55 AA 04 20 05 19 00 42") << ok << "airRate" << 0x19;
    // A rate code the radio does not know is still answered with OK, but the old code 0x96 stays.
    // The reply alone therefore does not tell whether a setting was taken.
    QTest::newRow("set air rate unknown code kept")
        << none << Hex("55 AA 04 20 05 57 00 80") << ok << "airRate" << 0x96;
    QTest::newRow("set power 2") << none << Hex("55 AA 03 33 02 00 38") << ok << "power" << 2;
    // Power 0 is acknowledged in the same way and leaves the default of 4 in place.
    QTest::newRow("set power 0 kept") << none << Hex("55 AA 03 33 00 00 36") << ok << "power" << 4;
    QTest::newRow("read after set power")
        << Hex("55 AA 03 33 03 00 39") << Hex("55 AA 03 53 00 00 56") << Hex("55AA0353030059")
        << "power" << 3;
    QTest::newRow("set mode") << none << Hex("55 AA 03 81 22 00 A6") << ok << "mode" << 0x22;
    QTest::newRow("set frame head") << none << Hex("55AA0382A5012A") << ok << "frameHead" << 0xA5;
    // The parameter 0A is ten steps of 100 Hz, so 1 kHz. Frequencies count in units of 10 Hz,
    // which makes the change 100: 43312500 becomes 43312600.
    QTest::newRow("freq up 1k") << none << Hex("55AA03510A005E") << ok << "tx1" << 43312600;
    QTest::newRow("freq down 1k") << none << Hex("55 AA 03 52 0A 00 5F") << ok << "rx1" << 44012400;
    // This code moves by a single 100 Hz step although its parameter is 0: 43312500 becomes
    // 43312510.
    QTest::newRow("freq up 100") << none << Hex("55 AA 03 71 00 00 74") << ok << "tx1" << 43312510;
    // Besides moving the frequency, the state keeps a signed count of 100 Hz steps, so one step
    // down from a fresh state gives -1.
    QTest::newRow("freq down 100 counted")
        << none << Hex("55 AA 03 72 00 00 75") << ok << "trim" << -1;
    // The trim acts on the channel selected at that moment. Channel 7 starts at 433.87500 MHz, and
    // ten steps up give 43387600.
    QTest::newRow("trim on working channel 7")
        << Hex("55 AA 06 07 07 00 00 00 00 14") << Hex("55 AA 03 51 0A 00 5E") << ok << "tx7"
        << 43387600;
    QTest::newRow("test rx") << none << Hex("55AA0366000069") << ok << "test"
                             << int(RadioTest::Receive);
    QTest::newRow("test carrier") << none << Hex("55 AA 03 67 00 00 6A") << ok << "test"
                                  << int(RadioTest::Carrier);
    QTest::newRow("test 01") << none << Hex("55 AA 03 69 00 00 6C") << ok << "test"
                             << int(RadioTest::Pattern01);
    // The prior command starts the receive test, because stopping from a fresh state would leave
    // the field at None whether or not the stop worked.
    QTest::newRow("test stop") << Hex("55 AA 03 66 00 00 69") << Hex("55 AA 03 68 00 00 6B") << ok
                               << "test" << int(RadioTest::None);
    // The answer repeats the channel, 11 hex for 17, then gives the transmit and receive
    // frequencies as four bytes each with two decimal digits to a byte. Here the sum passes 255,
    // so its high byte is 01: the whole sum is 01B8.
    QTest::newRow("read freq 17") << none << Hex("55AA04591100006E")
                                  << Hex("55AA0B59114351250044212500 01B8") << "tx17" << 43512500;
    QTest::newRow("read freq 1") << none << Hex("55 AA 04 59 01 00 00 5E")
                                 << Hex("55AA0B59014331250044012500 0168") << "rx1" << 44012500;
    QTest::newRow("read freq 32") << none << Hex("55 AA 04 59 20 00 00 7D")
                                  << Hex("55AA0B59204370000044400000 01BB") << "tx32" << 43700000;
    // Channels run from 1 to 32. A read of 0 or 33 gets no reply at all, not an error frame, and
    // channel 1 is looked at to see that nothing moved.
    QTest::newRow("read freq 0") << none << Hex("55 AA 04 59 00 00 00 5D") << none << "tx1"
                                 << 43312500;
    QTest::newRow("read freq 33") << none << Hex("55 AA 04 59 21 00 00 7E") << none << "tx1"
                                  << 43312500;
    QTest::newRow("write freq 2 tx")
        << none << Hex("55AA0B58024339250043392500 01A7") << ok << "tx2" << 43392500;
    // Transmit and receive differ here, so storing one value in both places or swapping them would
    // fail. The last byte 10 checks the lowest digits: 45000010 is 450.00010 MHz.
    QTest::newRow("write freq 2 rx")
        << none << Hex("55 AA 0B 58 02 43 39 25 00 45 00 00 10 01 5B") << ok << "rx2" << 45000010;
    // The sixteen digits make a byte out of order visible. The read reply differs from the written
    // frame in its code, 59 for 58, and so its sum is one higher, 02CD for 02CC.
    QTest::newRow("read after write freq")
        << Hex("55 AA 0B 58 05 12 34 56 78 87 65 43 21 02 CC") << Hex("55 AA 04 59 05 00 00 62")
        << Hex("55 AA 0B 59 05 12 34 56 78 87 65 43 21 02 CD") << "tx5" << 12345678;
    // Channel 33 is one past the end. Channel 32 is checked because a write clamped to the table
    // would land there.
    QTest::newRow("write freq 33 not stored")
        << none << Hex("55 AA 0B 58 21 43 39 25 00 43 39 25 00 01 C6") << none << "tx32"
        << 43700000;
    // A well-formed frame with code 96 must neither be answered nor change the channel, unlike
    // code 07 with the same parameters.
    QTest::newRow("air set channel not answered")
        << none << Hex("55AA06960300000000 9F") << none << "channel" << 1;
    QTest::newRow("unknown code") << none << Hex("55 AA 03 42 01 00 46") << none << "channel" << 1;
    // The sum is right, so the frame is whole, but the length of 2 leaves no room for a channel.
    // The command is passed over without a reply.
    QTest::newRow("set channel without parameter")
        << none << Hex("55 AA 02 07 00 09") << none << "channel" << 1;
    // Only the channel and two frequency bytes are present. Channel 3 must keep its 433.37500 MHz,
    // so a partial frequency is not stored.
    QTest::newRow("write freq too short")
        << none << Hex("55 AA 05 58 03 43 39 00 DC") << none << "tx3" << 43337500;
}

void TestSimLogic::respond() {
    QFETCH(QByteArray, prior);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(QString, field);
    QFETCH(int, value);
    RadioState state;
    // The replies to the prior command are dropped on purpose; what matters is the state it leaves
    // behind for the command under test.
    if (!prior.isEmpty()) Respond(state, prior, WriteReplyMode::Ok);
    const RadioAnswer answer = Respond(state, command, WriteReplyMode::Ok);
    // Comparing hex text instead of raw bytes makes a failure message readable.
    QCOMPARE(HexBytes(Joined(answer.replies)), HexBytes(reply));
    QCOMPARE(Field(state, field), value);
    // None of the table's commands changes the serial settings, so no row may ask for a switch.
    // The command that does has its own test.
    QVERIFY(!answer.newSerial);
}

// The new settings are handed back in the answer and are not put into the state by Respond. The
// caller can thus send the reply at the old speed first and switch afterwards; otherwise the other
// side could not read the acknowledgement.
void TestSimLogic::setSerialSwitchesOnlyAfterTheAnswer() {
    RadioState state;
    const RadioAnswer answer = Respond(state, Hex("55AA0328260051"), WriteReplyMode::Ok);
    QCOMPARE(HexBytes(Joined(answer.replies)), QString("55 AA 02 20 00 22"));
    QVERIFY(answer.newSerial);
    QCOMPARE(answer.newSerial->baud, 19200);
    QCOMPARE(answer.newSerial->parity, SimParity::Odd);
    QCOMPARE(state.serial.baud, 9600);  // the answer still goes out at the old settings
}

// The byte holds two choices. The low hex digit picks the rate: 0 is 9600, 1 is 4800, 3 is 1200, 6
// is 19200 and 7 is 38400. The digit above picks the parity: 0 none, 2 odd, 3 even. So 0x26 means
// 19200 odd.
void TestSimLogic::serialByte_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("baud");
    QTest::addColumn<SimParity>("parity");
    // Current settings for every row: 2400 odd.
    QTest::newRow("9600 none") << 0x00 << 9600 << SimParity::None;
    QTest::newRow("1200 none") << 0x03 << 1200 << SimParity::None;
    QTest::newRow("4800 even") << 0x31 << 4800 << SimParity::Even;
    QTest::newRow("19200 odd") << 0x26 << 19200 << SimParity::Odd;
    QTest::newRow("38400 even") << 0x37 << 38400 << SimParity::Even;
    // Rate code 4 has no meaning, so the current 2400 stays, while the parity part of the same
    // byte still takes effect and odd becomes none.
    QTest::newRow("unknown rate 4 keeps rate") << 0x04 << 2400 << SimParity::None;
    QTest::newRow("unknown rate 5 keeps rate") << 0x35 << 2400 << SimParity::Even;
    // The reverse case: parity value 1 is unknown and odd stays, while rate code 6 is applied. The
    // two halves are judged separately.
    QTest::newRow("parity 0x10 keeps parity") << 0x16 << 19200 << SimParity::Odd;
    // 0xC1 has the two top bits set and acts like 0x01, which is 4800 without parity.
    QTest::newRow("high bits ignored") << 0xC1 << 4800 << SimParity::None;
}

void TestSimLogic::serialByte() {
    QFETCH(int, value);
    QFETCH(int, baud);
    QFETCH(SimParity, parity);
    // The starting settings, 2400 odd, are not what a zero byte would give, so a value that was
    // kept can be told from one that was set.
    const SerialSettings s = ApplySerialByte(uint8_t(value), {2400, SimParity::Odd});
    QCOMPARE(s.baud, baud);
    QCOMPARE(s.parity, parity);
}

// Encodes the eighteen pairs of rate and parity and decodes them again. As unknown codes keep the
// current value, a wrong code would leave 1200 or none behind and fail for the other rates and
// parities; the serialByte table covers the byte values for 1200 and none.
void TestSimLogic::serialByteRoundTrip() {
    for (int baud : {1200, 2400, 4800, 9600, 19200, 38400}) {
        for (SimParity p : {SimParity::None, SimParity::Odd, SimParity::Even}) {
            const SerialSettings s{baud, p};
            QCOMPARE(ApplySerialByte(SerialByte(s), {1200, SimParity::None}), s);
        }
    }
}

void TestSimLogic::writeReplyModes_data() {
    QTest::addColumn<WriteReplyMode>("mode");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("ok") << WriteReplyMode::Ok << Hex("55AA02200022");
    QTest::newRow("written") << WriteReplyMode::Written << Hex("55AA0258005A");
    // The order matters: the written frame comes first, then the OK, as two separate frames that
    // Joined puts together.
    QTest::newRow("both") << WriteReplyMode::Both << Hex("55AA0258005A 55AA02200022");
}

void TestSimLogic::writeReplyModes() {
    QFETCH(WriteReplyMode, mode);
    QFETCH(QByteArray, reply);
    RadioState state;
    const QByteArray write = Hex("55AA0B58014331250043312500 0196");
    QCOMPARE(HexBytes(Joined(Respond(state, write, mode).replies)), HexBytes(reply));
    // Other commands are answered the same way in every mode.
    QCOMPARE(HexBytes(Joined(Respond(state, Hex("55 AA 03 33 01 00 37"), mode).replies)),
             QString("55 AA 02 20 00 22"));
}

// Frequencies are whole numbers of 10 Hz and are packed as eight decimal digits, two to a byte, so
// the bytes read like the number: 43392500 becomes 43 39 25 00. The text puts the point after the
// third digit.
void TestSimLogic::packFreq_data() {
    QTest::addColumn<uint>("tens");
    QTest::addColumn<QByteArray>("packed");
    QTest::addColumn<QString>("text");
    // The u suffix is needed: the column is declared as uint, and Qt Test rejects a row whose cell
    // has another type.
    QTest::newRow("433.925") << 43392500u << Hex("43392500") << "433.92500";
    QTest::newRow("100.0") << 10000000u << Hex("10000000") << "100.00000";
    // The largest value eight digits can hold.
    QTest::newRow("999.99999") << 99999999u << Hex("99999999") << "999.99999";
    // Small values keep their leading zeros in both the bytes and the text.
    QTest::newRow("0.00010") << 10u << Hex("00000010") << "000.00010";
}

void TestSimLogic::packFreq() {
    QFETCH(uint, tens);
    QFETCH(QByteArray, packed);
    QFETCH(QString, text);
    const PackedFreq f = PackFreq(tens);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(f.data()), 4), packed);
    // Unpacking must give back the number that went in. A refusal reads as 0 here, which is not in
    // the table and so fails the comparison.
    QCOMPARE(UnpackFreq(f).value_or(0), tens);
    QCOMPARE(FreqText(f), text);
}

// The first byte, 4A, has a digit above 9, so there is no number to return. The text is still made
// digit by digit, which lets a log show a corrupt frequency instead of hiding it.
void TestSimLogic::unpackRefusesNonDecimal() {
    const PackedFreq f{0x4A, 0x39, 0x25, 0x00};
    QVERIFY(!UnpackFreq(f));
    QCOMPARE(FreqText(f), QString("4A3.92500"));  // shown as the tool shows it
}

// Checks the frequencies a fresh state starts with. Other tests lean on the values being distinct:
// reading the wrong channel, or receive in place of transmit, then gives a different number.
void TestSimLogic::defaultTableIsPlausible() {
    const RadioState state;
    QSet<uint32_t> values;
    for (int n = 1; n <= RADIO_CHANNELS; ++n) {
        for (const PackedFreq& f : {state.Freq(n).tx, state.Freq(n).rx}) {
            const std::optional<uint32_t> v = UnpackFreq(f);
            // QVERIFY leaves the function on failure, so the dereferences below are not reached
            // without a value.
            QVERIFY(v);
            // The bounds are 100.00000 and 999.99999 MHz, the range in which the first of the
            // eight digits is not zero.
            QVERIFY2(*v >= 10000000 && *v <= 99999999, qPrintable(FreqText(f)));
            values.insert(*v);
        }
    }
    // 32 channels with two frequencies each must leave 64 entries, since a set drops duplicates.
    QCOMPARE(values.size(), 2 * RADIO_CHANNELS);  // every value different
}

// chunks are fed one after another; flush: the input then goes quiet. Items: "F <hex>" for a
// frame, "G <hex>" for an unframed run.
void TestSimLogic::scanner_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<bool>("flush");
    QTest::addColumn<QStringList>("items");
    using L = QList<QByteArray>;
    const QByteArray read = Hex("55AA0324000027");
    const QString F = "F 55 AA 03 24 00 00 27";

    QTest::newRow("one frame") << L{read} << false << QStringList{F};
    QTest::newRow("garbage first") << L{Hex("0102") + read} << false << QStringList{"G 01 02", F};
    QTest::newRow("split in two") << L{read.left(3), read.mid(3)} << false << QStringList{F};
    QTest::newRow("byte by byte") << L{read.mid(0, 1), read.mid(1, 1), read.mid(2, 1),
                                       read.mid(3, 1), read.mid(4, 1), read.mid(5, 1),
                                       read.mid(6, 1)}
                                  << false << QStringList{F};
    QTest::newRow("two frames in one chunk")
        << L{read + Hex("55AA02270029")} << false << QStringList{F, "F 55 AA 02 27 00 29"};
    // The last byte is 28 where the sum is 27. The bytes of the failed candidate come out as one
    // unframed run, and the good frame behind them is not lost.
    QTest::newRow("bad sum then frame")
        << L{Hex("55AA0324000028") + read} << false << QStringList{"G 55 AA 03 24 00 00 28", F};
    // A length of 7E would mean waiting for 126 more bytes and a sum byte. The frame must appear
    // without a flush, so the scanner has to drop such a header instead of letting it swallow the
    // frames that follow.
    QTest::newRow("long false header then frame")
        << L{Hex("55AA7E") + read} << false << QStringList{"G 55 AA 7E", F};
    // Length 5 makes the first candidate span the whole nine bytes. Its sum would be 05 + 55 + AA
    // + 02 + 27 = 012D, but the last two bytes say 0029. The search must then resume inside the
    // candidate, not after it, to find the real frame.
    QTest::newRow("header inside a bad candidate")
        << L{Hex("55AA0555AA02270029")} << false
        << QStringList{"G 55 AA 05", "F 55 AA 02 27 00 29"};
    // The length counts at least the code and the sum's high byte, so 2 is the smallest possible
    // value and 0 cannot start a frame.
    QTest::newRow("length below 2")
        << L{Hex("55AA0000") + read} << false << QStringList{"G 55 AA 00 00", F};
    // The trailing bytes are held back because more of the same run may follow. A later frame or a
    // flush is what ends the run.
    QTest::newRow("trailing garbage waits") << L{read + Hex("0102")} << false << QStringList{F};
    QTest::newRow("trailing garbage flushed")
        << L{read + Hex("0102")} << true << QStringList{F, "G 01 02"};
    // Five of seven bytes could still become a frame, so nothing is reported until more input or a
    // flush arrives.
    QTest::newRow("partial frame waits") << L{read.left(5)} << false << QStringList{};
    QTest::newRow("partial frame given up")
        << L{read.left(5)} << true << QStringList{"G 55 AA 03 24 00"};
    QTest::newRow("stop burst is one run")
        << L{QByteArray(7, char(0x55))} << true << QStringList{"G 55 55 55 55 55 55 55"};
    // Neither header has its full frame by the time the input goes quiet. What is left comes out
    // as one run and is not split at the second 55 AA.
    QTest::newRow("frame inside a given-up candidate")
        << L{Hex("55AA30") + Hex("55AA0324")} << true << QStringList{"G 55 AA 30 55 AA 03 24"};
    // A 55 at the end of a chunk may be the first half of a header, so it has to be kept for the
    // next chunk and not be counted with the garbage before it.
    QTest::newRow("55 AA across chunks")
        << L{Hex("0055"), Hex("AA0324000027")} << false << QStringList{"G 00", F};
}

void TestSimLogic::scanner() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(bool, flush);
    QFETCH(QStringList, items);
    FrameScanner scanner;
    QList<FrameScanner::Item> found;
    double t = 0;
    // The chunks arrive at times 0, 1, 2 and so on. Items pile up in the order the scanner returns
    // them, whichever chunk completed them.
    for (const QByteArray& c : chunks) found += scanner.Feed(c, t++);
    if (flush) {
        found += scanner.Flush();
        // After a flush nothing may be left over, or old bytes would be joined to whatever arrives
        // next.
        QVERIFY(!scanner.HasPending());
    }
    QStringList got;
    for (const auto& item : found) got << QString(item.frame ? "F " : "G ") + HexBytes(item.bytes);
    QCOMPARE(got, items);
}

// An item carries the arrival time of its first byte, not the time at which it was recognised. The
// garbage is still held while the frame is incomplete, so both items come out of the last call, at
// 35, yet are stamped 10 and 20.
void TestSimLogic::scannerKeepsArrivalTimes() {
    FrameScanner scanner;
    const QByteArray read = Hex("55AA0324000027");
    QVERIFY(scanner.Feed(Hex("0102"), 10).isEmpty());
    QVERIFY(scanner.Feed(read.left(4), 20).isEmpty());
    const QList<FrameScanner::Item> items = scanner.Feed(read.mid(4), 35);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].firstMs, 10.0);  // the garbage run began with the first chunk
    QCOMPARE(items[1].firstMs, 20.0);  // the frame began with the second
}

// The direction has to be given because the same code means different things each way: 20 is
// SET_AIR_RATE as a command and OK as a reply, and 58 is WRITE_FREQ or FREQ_WRITTEN.
void TestSimLogic::describe_data() {
    QTest::addColumn<bool>("reply");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("text");
    QTest::newRow("read channel") << false << Hex("55AA0324000027") << "READ_CHANNEL";
    QTest::newRow("set channel") << false << Hex("55 AA 06 07 05 00 00 00 00 12")
                                 << "SET_CHANNEL 5";
    QTest::newRow("set air rate") << false << Hex("55AA0420059600BF") << "SET_AIR_RATE 0x96 (9600)";
    QTest::newRow("set serial") << false << Hex("55 AA 03 28 26 00 51")
                                << "SET_SERIAL 0x26 (19200 odd)";
    // 0x14 combines rate code 4 and parity value 1, both unknown. The text has no current settings
    // to fall back on, so it shows a question mark for each part.
    QTest::newRow("set serial unknown")
        << false << Hex("55 AA 03 28 14 00 3F") << "SET_SERIAL 0x14 (? ?)";
    QTest::newRow("write freq") << false << Hex("55AA0B58014331250043312500 0196")
                                << "WRITE_FREQ 1 TX 433.12500 RX 433.12500";
    QTest::newRow("read freq") << false << Hex("55 AA 04 59 11 00 00 6E") << "READ_FREQ 17";
    QTest::newRow("air set channel")
        << false << Hex("55AA06960300000000 9F") << "AIR_SET_CHANNEL 3";
    QTest::newRow("set mode") << false << Hex("55 AA 03 81 11 00 95") << "SET_MODE 0x11";
    QTest::newRow("frame head") << false << Hex("55AA0382A5012A") << "SET_FRAME_HEAD 0xA5";
    QTest::newRow("set power") << false << Hex("55 AA 03 33 04 00 3A") << "SET_POWER 4";
    QTest::newRow("unknown") << false << Hex("55 AA 03 42 00 00 45") << "UNKNOWN 0x42";
    // The frame holds a channel but no frequencies. The command is still named, and the note takes
    // the place of the missing values.
    QTest::newRow("too short") << false << Hex("55 AA 03 58 01 00 5C") << "WRITE_FREQ (too short)";
    QTest::newRow("rpl channel") << true << Hex("55AA032405002C") << "CHANNEL 5";
    QTest::newRow("rpl ok") << true << Hex("55AA02200022") << "OK";
    // A rate code without a known speed is shown as bare hex; a known one gets its speed in
    // brackets, as in the set air rate row.
    QTest::newRow("rpl air rate odd code")
        << true << Hex("55 AA 03 23 57 00 7D") << "AIR_RATE 0x57";
    QTest::newRow("rpl freq") << true << Hex("55AA0B59114351250044212500 01B8")
                              << "FREQ 17 TX 435.12500 RX 442.12500";
    QTest::newRow("rpl freq written") << true << Hex("55AA0258005A") << "FREQ_WRITTEN";
}

void TestSimLogic::describe() {
    QFETCH(bool, reply);
    QFETCH(QByteArray, frame);
    QFETCH(QString, text);
    QCOMPARE(reply ? DescribeReply(frame) : DescribeCommand(frame), text);
}

// The time is in milliseconds with three decimals, right-aligned to ten characters so that log
// columns line up: 7.25 becomes five spaces and 7.250. RX and TX are seen from the radio, so a
// command is RX.
void TestSimLogic::formatRecord() {
    SimRecord r;
    r.ms = 1234.5671;
    r.dir = SimDir::Received;
    r.bytes = Hex("55AA0324000027");
    r.text = "READ_CHANNEL";
    QCOMPARE(FormatRecord(r), QString("  1234.567 RX 55 AA 03 24 00 00 27  READ_CHANNEL"));
    r.dir = SimDir::Sent;
    r.ms = 7.25;
    r.bytes = Hex("55AA02200022");
    r.text = "OK";
    QCOMPARE(FormatRecord(r), QString("     7.250 TX 55 AA 02 20 00 22  OK"));
}

void TestSimLogic::options_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("baud");
    QTest::addColumn<SimParity>("parity");
    QTest::addColumn<int>("latency");
    QTest::addColumn<WriteReplyMode>("writeReply");
    QTest::addColumn<int>("drop");
    // log split echo flood lenient-parity loopback, as letters
    QTest::addColumn<QString>("switches");
    QTest::addColumn<QByteArray>("garbage");

    QTest::newRow("defaults") << QStringList{} << "ttySIM0" << 9600 << SimParity::None << 10
                              << WriteReplyMode::Ok << 0 << "" << QByteArray();
    // Sets the options this table checks to something other than their defaults, so an option that
    // is parsed but not stored shows up. In the switches column x stands for lenient parity and b
    // for loopback.
    QTest::newRow("everything") << QStringList{"--name",    "ttySIM3",  "--baud",
                                               "19200",     "--parity", "odd",
                                               "--latency", "25",       "--write-reply",
                                               "both",      "--drop",   "3",
                                               "--split",   "--echo",   "--garbage",
                                               "--flood",   "--log",    "--lenient-parity",
                                               "--loopback"}
                                << "ttySIM3" << 19200 << SimParity::Odd << 25
                                << WriteReplyMode::Both << 3 << "lsefxb"
                                << RadioSim::DefaultGarbage();
    // Strict parity is the default; old scripts that ask for it still run.
    QTest::newRow("strict parity asked for")
        << QStringList{"--strict-parity"} << "ttySIM0" << 9600 << SimParity::None << 10
        << WriteReplyMode::Ok << 0 << "" << QByteArray();
    // The bytes may be separated by spaces and written in lower case.
    QTest::newRow("garbage bytes") << QStringList{"--garbage-bytes", "01 02 ff", "--parity", "even",
                                                  "--write-reply",   "written"}
                                   << "ttySIM0" << 9600 << SimParity::Even << 10
                                   << WriteReplyMode::Written << 0 << "" << Hex("0102FF");
}

void TestSimLogic::options() {
    QFETCH(QStringList, args);
    QFETCH(QString, name);
    QFETCH(int, baud);
    QFETCH(SimParity, parity);
    QFETCH(int, latency);
    QFETCH(WriteReplyMode, writeReply);
    QFETCH(int, drop);
    QFETCH(QString, switches);
    QFETCH(QByteArray, garbage);
    // The parser expects the program name first, as in a real argument list, so it is put in front
    // of the row's arguments.
    const SimOptionsResult r = ParseSimOptions(QStringList{"radiosim"} + args);
    QCOMPARE(r.error, QString());
    const SimOptions& o = r.options;
    QCOMPARE(o.name, name);
    QCOMPARE(o.serial.baud, baud);
    QCOMPARE(o.serial.parity, parity);
    QCOMPARE(o.latencyMs, latency);
    QCOMPARE(o.writeReply, writeReply);
    QCOMPARE(o.dropEvery, drop);
    QCOMPARE(o.log, switches.contains('l'));
    QCOMPARE(o.split, switches.contains('s'));
    QCOMPARE(o.echo, switches.contains('e'));
    QCOMPARE(o.flood, switches.contains('f'));
    // The sense is reversed here: the letter x means lenient, while the stored flag means strict
    // and is on by default.
    QCOMPARE(o.strictParity, !switches.contains('x'));
    QCOMPARE(o.loopback, switches.contains('b'));
    QCOMPARE(o.garbage, garbage);
}

void TestSimLogic::optionErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("odd bit rate") << QStringList{"--baud", "1000"} << "--baud";
    QTest::newRow("mark parity") << QStringList{"--parity", "mark"} << "--parity";
    QTest::newRow("reply mode") << QStringList{"--write-reply", "never"} << "--write-reply";
    QTest::newRow("deaf for ever")
        << QStringList{"--deaf-after-serial", "-1"} << "--deaf-after-serial";
    QTest::newRow("negative drop") << QStringList{"--drop", "-1"} << "--drop";
    QTest::newRow("name with slash") << QStringList{"--name", "a/b"} << "--name";
    QTest::newRow("power 5") << QStringList{"--power", "5"} << "--power";
    QTest::newRow("air rate") << QStringList{"--air-rate", "9601"} << "--air-rate";
    QTest::newRow("garbage not hex") << QStringList{"--garbage-bytes", "zz"} << "--garbage-bytes";
    // A code is one byte, so three hex digits are refused.
    QTest::newRow("ignore not a code") << QStringList{"--ignore", "158"} << "--ignore";
    // A list without a single code is an error on the command line, whereas the control line
    // accepts an empty "ignore=" as ignoring nothing.
    QTest::newRow("ignore nothing") << QStringList{"--ignore", ","} << "--ignore";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "bogus";
    QTest::newRow("positional") << QStringList{"ttySIM1"} << "ttySIM1";
    QTest::newRow("missing value") << QStringList{"--baud"} << "baud";
}

void TestSimLogic::optionErrors() {
    QFETCH(QStringList, args);
    QFETCH(QString, mentions);
    const SimOptionsResult r = ParseSimOptions(QStringList{"radiosim"} + args);
    // This also fails when bad input is accepted, since an empty error text contains none of the
    // expected words.
    QVERIFY2(r.error.contains(mentions), qPrintable(r.error));
}

// Asking for help is a success: the error stays empty, a flag is set and the text is returned for
// the caller to print. The list is kept by hand, so a new option has to be added here as well. It
// also covers the control line's settings.
void TestSimLogic::helpListsEveryOption() {
    const SimOptionsResult r = ParseSimOptions({"radiosim", "--help"});
    QVERIFY(r.error.isEmpty());
    QVERIFY(r.options.help);
    for (const char* option :
         {"--name", "--baud", "--parity", "--latency", "--log", "--write-reply", "--drop",
          "--split", "--echo", "--garbage", "--flood", "--help", "--loopback", "--lenient-parity",
          "--ignore", "ignore=CODES", "--deaf-after-serial", "swap SILENT_MS",
          "deaf-after-serial=MS"}) {
        QVERIFY2(r.helpText.contains(option), option);
    }
}

// Follows options from the command line into a simulator. The ignored codes are hex, may be
// separated by commas, and add up in order when the option is repeated: "58,7" and then "59" give
// 58, 07, 59.
void TestSimLogic::applyOptions() {
    const SimOptionsResult r = ParseSimOptions(
        {"radiosim", "--baud", "4800", "--parity", "even", "--latency", "33", "--channel", "12",
         "--power", "2", "--air-rate", "38400", "--ignore", "58,7", "--ignore", "59",
         "--deaf-after-serial", "20"});
    QVERIFY(r.error.isEmpty());
    RadioSim sim;
    ApplySimOptions(r.options, sim);
    // The extra parentheses are needed because the preprocessor would split the macro's arguments
    // at the comma inside the braces.
    QCOMPARE(sim.Serial(), (SerialSettings{4800, SimParity::Even}));
    QCOMPARE(sim.Latency(), 33);
    QCOMPARE(sim.DeafAfterSerial(), 20);
    QCOMPARE(int(sim.State().channel), 12);
    QCOMPARE(int(sim.State().power), 2);
    // The state keeps the radio's one-byte code, not the speed: 38400 is stored as 0x38.
    QCOMPARE(int(sim.State().airRate), 0x38);
    QCOMPARE(sim.State().ignored, (QList<uint8_t>{0x58, 0x07, 0x59}));
}

// settings: what the request holds, as "key=value" words in a fixed order; error: a piece of
// the complaint, empty when the line is fine.
void TestSimLogic::controlLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("swap");
    QTest::addColumn<int>("silentMs");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("error");
    // A blank line is neither a request nor an error, so empty input does no harm.
    QTest::newRow("blank") << "   " << false << 0 << ""
                           << "";
    QTest::newRow("silence only") << "swap 500" << true << 500 << ""
                                  << "";
    // Extra spaces are ignored, and 0 is a valid silence, meaning a swap without a pause.
    QTest::newRow("no silence") << " swap   0 " << true << 0 << ""
                                << "";
    QTest::newRow("every setting")
        << "swap 1200 baud=19200 parity=even channel=7 power=2 air-rate=2400 latency=300" << true
        << 1200 << "baud=19200 parity=even channel=7 power=2 air=0x24 latency=300"
        << "";
    QTest::newRow("deaf after a serial change")
        << "swap 300 deaf-after-serial=20" << true << 300 << "deaf-after-serial=20"
        << "";
    QTest::newRow("some settings")
        << "swap 300 parity=odd latency=900" << true << 300 << "parity=odd latency=900"
        << "";
    QTest::newRow("unknown word") << "swop 500" << false << 0 << ""
                                  << "unknown control line";
    QTest::newRow("missing time") << "swap" << false << 0 << ""
                                  << "SILENT_MS";
    QTest::newRow("negative time") << "swap -5" << false << 0 << ""
                                   << "SILENT_MS";
    // One bad setting refuses the whole line, so no half-applied swap comes out of it. The message
    // quotes the offending word as it was typed.
    QTest::newRow("odd bit rate") << "swap 5 baud=14400" << false << 0 << ""
                                  << "'baud=14400'";
    QTest::newRow("mark parity") << "swap 5 parity=mark" << false << 0 << ""
                                 << "'parity=mark'";
    QTest::newRow("misspelt key") << "swap 5 chanel=3" << false << 0 << ""
                                  << "'chanel=3'";
    QTest::newRow("power 5") << "swap 5 power=5" << false << 0 << ""
                             << "'power=5'";
    // The channel has to fit in one byte, so 255 is the highest and 256 is the first value
    // refused.
    QTest::newRow("channel 256") << "swap 5 channel=256" << false << 0 << ""
                                 << "'channel=256'";
    QTest::newRow("air rate") << "swap 5 air-rate=9601" << false << 0 << ""
                              << "'air-rate=9601'";
    QTest::newRow("no value") << "swap 5 latency" << false << 0 << ""
                              << "'latency'";
    QTest::newRow("ignored codes") << "swap 5 ignore=58,07" << true << 5 << "ignore=58 07"
                                   << "";
    // An empty list is a setting in its own right: it is present and holds no codes, which differs
    // from a line that does not mention ignore.
    QTest::newRow("ignoring none") << "swap 5 ignore=" << true << 5 << "ignore="
                                   << "";
    QTest::newRow("ignore not hex") << "swap 5 ignore=5g" << false << 0 << ""
                                    << "'ignore=5g'";
    QTest::newRow("deaf for ever") << "swap 5 deaf-after-serial=-1" << false << 0 << ""
                                   << "'deaf-after-serial=-1'";
}

void TestSimLogic::controlLine() {
    QFETCH(QString, line);
    QFETCH(bool, swap);
    QFETCH(int, silentMs);
    QFETCH(QString, settings);
    QFETCH(QString, error);
    const ControlLineResult r = ParseControlLine(line);
    QCOMPARE(r.swap.has_value(), swap);
    // An empty expectation has to match exactly. Since any text contains the empty string, a plain
    // contains check would let an unwanted error pass.
    if (error.isEmpty()) {
        QCOMPARE(r.error, QString());
    } else {
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
    }
    // A line without a request has nothing further to compare, and reading the empty optional
    // below would be undefined.
    if (!swap) return;
    QCOMPARE(r.swap->silentMs, silentMs);
    // Rebuilds the request as text in a fixed order that the settings column must follow. Absent
    // settings are left out, so a value the line did not name shows up as an extra word.
    QStringList got;
    if (r.swap->baud) got << QString("baud=%1").arg(*r.swap->baud);
    if (r.swap->parity) got << "parity=" + ParityName(*r.swap->parity);
    if (r.swap->channel) got << QString("channel=%1").arg(*r.swap->channel);
    if (r.swap->power) got << QString("power=%1").arg(*r.swap->power);
    if (r.swap->airRateCode)
        got << QString("air=0x%1").arg(*r.swap->airRateCode, 2, 16, QChar('0'));
    if (r.swap->latencyMs) got << QString("latency=%1").arg(*r.swap->latencyMs);
    if (r.swap->ignored) {
        QStringList codes;
        for (uint8_t code : *r.swap->ignored)
            codes << QString("%1").arg(code, 2, 16, QChar(u'0'));
        got << "ignore=" + codes.join(' ');
    }
    if (r.swap->deafAfterSerialMs)
        got << QString("deaf-after-serial=%1").arg(*r.swap->deafAfterSerialMs);
    QCOMPARE(got.join(' '), settings);
}

// The radio a swap brings keeps what the line does not name, and has other memory.
void TestSimLogic::swappedRadio() {
    RadioState current;
    current.serial = {4800, SimParity::Odd};
    current.channel = 9;
    current.power = 3;
    current.mode = 0x22;
    current.trim100Hz = 40;
    current.test = RadioTest::Receive;
    // Gives channel 5 a frequency far from its default, to show further down that the new radio
    // does not inherit it.
    current.Freq(5).tx = PackFreq(45000000);
    current.ignored = {0x58};
    const ControlLineResult r = ParseControlLine("swap 400 parity=even channel=12");
    // Stops the test here if the line did not parse, before the request is dereferenced.
    QVERIFY(r.swap);
    const RadioState first = SwappedRadio(current, *r.swap, 1);
    QCOMPARE(first.serial, (SerialSettings{4800, SimParity::Even}));
    QCOMPARE(int(first.channel), 12);
    QCOMPARE(int(first.power), 3);
    QCOMPARE(int(first.airRate), int(current.airRate));
    // The mode is carried over, while the trim count and the running test are reset.
    QCOMPARE(int(first.mode), 0x22);
    QCOMPARE(first.trim100Hz, 0);
    QCOMPARE(first.test, RadioTest::None);
    QVERIFY(first.ignored.isEmpty());  // the next radio answers what the last one ignored
    // Every frequency 1 kHz above the first radio's, then 2 kHz for the next one.
    QCOMPARE(FreqText(first.Freq(1).tx), QString("433.12600"));
    QCOMPARE(FreqText(first.Freq(1).rx), QString("440.12600"));
    // The default 433.62500 plus 1 kHz. The 450.00000 written to the old radio is gone, because
    // the new table starts from the defaults.
    QCOMPARE(FreqText(first.Freq(5).tx), QString("433.62600"));
    // The last argument is the number of the swap and sets the shift. It counts from the default
    // table and does not add up: channel 32 goes from 437.00000 to 437.00200, where adding to the
    // first swap's shift would give 437.00300.
    const RadioState second = SwappedRadio(first, *ParseControlLine("swap 0").swap, 2);
    QCOMPARE(second.serial, first.serial);
    QCOMPARE(int(second.channel), 12);
    QCOMPARE(FreqText(second.Freq(32).tx), QString("437.00200"));
    QCOMPARE(FreqText(second.Freq(32).rx), QString("444.00200"));
    const RadioState third = SwappedRadio(second, *ParseControlLine("swap 0 ignore=7").swap, 3);
    QCOMPARE(third.ignored, QList<uint8_t>{0x07});
    // The ignored codes close the description when there are some; the first swap below has none,
    // and its text ends with the frequency.
    QVERIFY2(DescribeSwap(*ParseControlLine("swap 0 ignore=7").swap, third, 10)
                 .endsWith(", ignores 07"),
             qPrintable(DescribeSwap(*ParseControlLine("swap 0 ignore=7").swap, third, 10)));
    // Only the silence comes from the request here; the settings shown are those of the resulting
    // radio, kept ones such as power 3 included. The latency is not part of the state and is
    // passed in as 10.
    QCOMPARE(DescribeSwap(*r.swap, first, 10),
             QString("swap: silent for 400 ms, then 4800 even, channel 12, power 3, air rate "
                     "9600, latency 10 ms, channel 1 TX 433.12600"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSimLogic)
#include "sim_logic.moc"
