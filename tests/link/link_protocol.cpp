// The protocol table against frames written out by hand: each command's frame with zero
// parameters, which replies answer it and how long they are, and the line-setting bytes.

#include <QTest>

#include "link/frame.h"
#include "link/protocol.h"
#include "tests/testframe.h"

// Compares the protocol tables with values written out by hand, so that a slip in a table entry is
// not repeated in the expectation. Commands are looked up by code and checked for their frame,
// their answers and the answer length; replies are checked for name and length. A sweep over all
// 256 codes then ties the lookup functions to the tables they search. The remaining tests turn a
// bit rate and a parity index into the radio's settings byte and into readable text. Nothing is
// sent, and the tests share no state, so their order does not matter.
class LinkProtocolTest : public QObject {
    Q_OBJECT
  private slots:
    void commands_data();
    void commands();
    void replies_data();
    void replies();
    void everyCodeOnce();
    void serialSettingsBytes_data();
    void serialSettingsBytes();
    void lineSettingsText_data();
    void lineSettingsText();
};

void LinkProtocolTest::commands_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("zeroFrame");  // the frame with every parameter byte 0x00
    QTest::addColumn<QByteArray>("answers");    // reply codes, in the table's order
    QTest::addColumn<int>("answerBytes");
    QTest::addColumn<bool>("namesChannel");
    // An empty answers string with 0 answer bytes stands for a command that gets no reply. The
    // channel flag defaults to false because just one row, read freq, sets it.
    auto row = [](const char* tag, int code, const char* name, const char* frame,
                  const char* answers, int answerBytes, bool namesChannel = false) {
        QTest::newRow(tag) << code << QString(name) << Hex(frame) << Hex(answers) << answerBytes
                           << namesChannel;
    };
    // The length byte is the parameter count plus 2, and the sum covers length, code and
    // parameters: four zero parameters give 06, and 06 + 07 = 0D.
    row("set channel", 0x07, "CMD_SET_CHANNEL", "55 AA 06 07 00 00 00 00 00 0D", "20", 6);
    row("set air-rate", 0x20, "CMD_SET_AIR_RATE", "55 AA 04 20 00 00 00 24", "20", 6);
    row("read air-rate", 0x23, "CMD_READ_AIR_RATE", "55 AA 03 23 00 00 26", "23", 7);
    row("read channel", 0x24, "CMD_READ_CHANNEL", "55 AA 03 24 00 00 27", "24", 7);
    row("detect", 0x27, "CMD_DETECT", "55 AA 04 27 00 00 00 2B", "27", 6);
    row("set serial", 0x28, "CMD_SET_SERIAL", "55 AA 03 28 00 00 2B", "20", 6);
    row("set power", 0x33, "CMD_SET_POWER", "55 AA 03 33 00 00 36", "20", 6);
    row("up 1k", 0x51, "CMD_FREQ_UP_1K", "55 AA 03 51 00 00 54", "", 0);
    row("down 1k", 0x52, "CMD_FREQ_DOWN_1K", "55 AA 03 52 00 00 55", "", 0);
    row("read power", 0x53, "CMD_READ_POWER", "55 AA 03 53 00 00 56", "53", 7);
    // The only command here with two possible replies. Both are 6 bytes long, so one answer length
    // serves for either.
    row("write freq", 0x58, "CMD_WRITE_FREQ", "55 AA 0B 58 00 00 00 00 00 00 00 00 00 00 63",
        "20 58", 6);
    // Two parameter bytes go out, but the reply is 15 bytes long: the 6 bytes of framing plus the
    // channel and 8 frequency bytes.
    row("read freq", 0x59, "CMD_READ_FREQ", "55 AA 04 59 00 00 00 5D", "59", 15, true);
    row("test rx", 0x66, "CMD_TEST_RX", "55 AA 03 66 00 00 69", "", 0);
    row("test carrier", 0x67, "CMD_TEST_CARRIER", "55 AA 03 67 00 00 6A", "", 0);
    row("test stop", 0x68, "CMD_TEST_STOP", "55 AA 03 68 00 00 6B", "", 0);
    row("test 01", 0x69, "CMD_TEST_01", "55 AA 03 69 00 00 6C", "", 0);
    row("up 100", 0x71, "CMD_FREQ_UP_100", "55 AA 03 71 00 00 74", "", 0);
    row("down 100", 0x72, "CMD_FREQ_DOWN_100", "55 AA 03 72 00 00 75", "", 0);
    row("set mode", 0x81, "CMD_SET_MODE", "55 AA 03 81 00 00 84", "20", 6);
    row("set frame-head", 0x82, "CMD_SET_FRAME_HEAD", "55 AA 03 82 00 00 85", "20", 6);
    row("air channel", 0x96, "CMD_AIR_SET_CHANNEL", "55 AA 06 96 00 00 00 00 00 9C", "", 0);
}

void LinkProtocolTest::commands() {
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(QByteArray, zeroFrame);
    QFETCH(QByteArray, answers);
    QFETCH(int, answerBytes);
    QFETCH(bool, namesChannel);
    const protocol::Command* c = protocol::FindCommand(uint8_t(code));
    // Stops the test on an unknown code before the pointer is used below.
    QVERIFY(c);
    QCOMPARE(QString::fromLatin1(c->name), name);
    // Checks only that the short name is not empty; its wording is left open.
    QVERIFY(*c->shortName);
    QCOMPARE(c->FrameBytes(), zeroFrame.size());
    // Builds the frame from the table's own parameter count, so a wrong count changes the length
    // byte, the sum and the size.
    QCOMPARE(MakeFrame(c->code, QByteArray(c->paramCount, '\0')), zeroFrame);
    QCOMPARE(c->answerCount, answers.size());
    for (int i = 0; i < answers.size(); ++i) QCOMPARE(c->answers[size_t(i)], uint8_t(answers[i]));
    // Tries every possible reply code, so an answer too many is caught as well as one missing.
    // Code 0 must never count as an answer, not even for commands without one.
    for (int reply = 0; reply < 256; ++reply)
        QCOMPARE(c->AnsweredBy(uint8_t(reply)), reply != 0 && answers.contains(char(reply)));
    QCOMPARE(c->AnswerBytes(), answerBytes);
    QCOMPARE(c->answerNamesChannel, namesChannel);
}

// A reply frame is 6 bytes plus its parameters: 6 for a bare confirmation, 7 with one value, 15
// with the nine bytes of a frequency.
void LinkProtocolTest::replies_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("frameBytes");
    QTest::newRow("ok") << 0x20 << "RPL_OK" << 6;
    QTest::newRow("air rate") << 0x23 << "RPL_AIR_RATE" << 7;
    QTest::newRow("channel") << 0x24 << "RPL_CHANNEL" << 7;
    QTest::newRow("detect") << 0x27 << "RPL_DETECT" << 6;
    QTest::newRow("power") << 0x53 << "RPL_POWER" << 7;
    QTest::newRow("written") << 0x58 << "RPL_FREQ_WRITTEN" << 6;
    QTest::newRow("freq") << 0x59 << "RPL_FREQ" << 15;
}

void LinkProtocolTest::replies() {
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(int, frameBytes);
    const protocol::Reply* r = protocol::FindReply(uint8_t(code));
    QVERIFY(r);
    QCOMPARE(QString::fromLatin1(r->name), name);
    QCOMPARE(r->FrameBytes(), frameBytes);
}

void LinkProtocolTest::everyCodeOnce() {
    // These totals match the rows of commands_data() and replies_data(). A new table entry fails
    // here until the count is raised, and should get its own row there.
    QCOMPARE(int(protocol::Commands().size()), 21);
    QCOMPARE(int(protocol::Replies().size()), 7);
    for (int code = 0; code < 256; ++code) {
        int commands = 0, replies = 0;
        // Each comparison adds 0 or 1, so the sums count the entries with this code. Commands and
        // replies are counted apart because they may share one, as 0x24 does.
        for (const auto& c : protocol::Commands()) commands += c.code == code;
        for (const auto& r : protocol::Replies()) replies += r.code == code;
        QVERIFY2(commands <= 1 && replies <= 1, qPrintable(QString::number(code, 16)));
        // The lookup must find exactly the codes in the table and give null for the others.
        QCOMPARE(protocol::FindCommand(uint8_t(code)) != nullptr, commands == 1);
        QCOMPARE(protocol::FindReply(uint8_t(code)) != nullptr, replies == 1);
    }
}

// The serial settings byte the radio takes for each rate and parity: rate in bits 2-0, parity
// in bits 5-4.
void LinkProtocolTest::serialSettingsBytes_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("byte");
    QTest::newRow("1200 none") << 1200 << 0 << 0x03;
    QTest::newRow("2400 none") << 2400 << 0 << 0x02;
    QTest::newRow("4800 none") << 4800 << 0 << 0x01;
    QTest::newRow("9600 none") << 9600 << 0 << 0x00;
    // Odd parity sets bits 5-4 to 2 and the rate 19200 is 6, so 0x20 | 0x06 = 0x26. Even parity
    // sets them to 3, which with rate 7 gives 0x37 in the next row.
    QTest::newRow("19200 odd") << 19200 << 1 << 0x26;
    QTest::newRow("38400 even") << 38400 << 2 << 0x37;
}

void LinkProtocolTest::serialSettingsBytes() {
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, byte);
    const int index = protocol::BitRateIndex(baud);
    // An unknown rate gives -1, which the cast to size_t below would turn into a huge index.
    QVERIFY(index >= 0);
    // The rate value and the parity bits occupy separate bits, so OR joins them without a carry.
    // The parity column is an index into Parities: 0 none, 1 odd, 2 even.
    QCOMPARE(int(protocol::SerialRateValues[size_t(index)] |
                 protocol::Parities[size_t(parity)].serialBits),
             byte);
}

void LinkProtocolTest::lineSettingsText_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<QString>("text");
    QTest::newRow("9600 none") << 9600 << 0 << 8 << 1 << "9600 8N1";
    QTest::newRow("19200 even") << 19200 << 2 << 8 << 1 << "19200 8E1";
    // Every part differs from the usual 8N1, so data bits, parity letter and stop bits are each
    // seen in their place.
    QTest::newRow("1200 odd 7 2") << 1200 << 1 << 7 << 2 << "1200 7O2";
}

void LinkProtocolTest::lineSettingsText() {
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    QFETCH(QString, text);
    QCOMPARE(protocol::LineSettingsText(baud, parity, dataBits, stopBits), text);
    // Rates must match exactly: 9601 is not taken as 9600 but gives -1.
    QCOMPARE(protocol::BitRateIndex(baud + 1), -1);
}

// Only tables and strings are tested, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(LinkProtocolTest)
#include "link_protocol.moc"
