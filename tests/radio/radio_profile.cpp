// The profile reader and writer that both front ends use: what a refusal names (each front end
// words it itself), and a radio's setup written and read back.
#include <QStringEncoder>
#include <QTest>

#include "radio/profile.h"
#include "radio/profilewriter.h"

// Runs profile text through ParseProfile, a radio's state through ProfileBytes and back, and a
// frequency table through PackPlan. A refused input gives a false result and fills a ProfileFault,
// whose kind, line and args are compared instead of any wording. The metatype declaration lets the
// fault kind be a column of the refusal table.
Q_DECLARE_METATYPE(ProfileFault::Kind)

namespace {
// Profiles are parsed from GBK bytes, and the settings heading is not ASCII, so the test text must
// be encoded first. GBK is not among the encodings built into QStringConverter; Qt finds it by
// name through ICU.
QByteArray Gbk(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}
}  // namespace

class RadioProfileTest : public QObject {
    Q_OBJECT
  private slots:
    void refusals_data();
    void refusals();
    void settingsAndTableRead();
    void writtenAsExportWritesIt();
    void tableThatDoesNotPack();
};

void RadioProfileTest::refusals_data() {
    using K = ProfileFault::Kind;
    QTest::addColumn<QString>("text");
    QTest::addColumn<K>("kind");
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("misspelt") << "[参数]\nchannel=1\n\npower=2\nchanel=3\n"
                              << K::Misspelt << 5 << QStringList{"chanel", "channel"};
    QTest::newRow("unknown setting")
        << "[参数]\nvolume=3\n"
        << K::UnknownSetting << 2
        << QStringList{"volume", "channel, power, air-rate, mode, frame-head, serial"};
    QTest::newRow("bad value") << "[参数]\npower=9\n"
                               << K::BadSetting << 2 << QStringList{"power=9", "power"};
    // The key comes back in lower case while the value stays as typed, and a hexadecimal number is
    // refused.
    QTest::newRow("hexadecimal value")
        << "[参数]\nChannel=0x10\n"
        << K::BadSetting << 2 << QStringList{"channel=0x10", "channel"};
    QTest::newRow("not key=value") << "[参数]\nchannel 5\n"
                                   << K::NotEntry << 2 << QStringList{"channel 5"};
    QTest::newRow("before any section") << "channel=5\n"
                                        << K::OutsideSection << 1 << QStringList{"channel=5"};
    QTest::newRow("unknown section") << "[参数]\nchannel=1\n[extra]\nx=1\n"
                                     << K::UnknownSection << 3 << QStringList{"extra"};
    // TX33 is one past the end; the args name the key, its section, and the first and last keys
    // allowed there.
    QTest::newRow("channel key") << "[TX]\nTX33=433.1\n"
                                 << K::UnknownKey << 2 << QStringList{"TX33", "TX", "TX1", "TX32"};
    // Keys match whatever their case. The args hold the repeated key as typed and the line of its
    // first use, while the fault's own line is that of the repeat.
    QTest::newRow("key twice") << "[参数]\nchannel=1\nCHANNEL=2\n"
                               << K::KeyTwice << 3 << QStringList{"CHANNEL", "2"};
    QTest::newRow("section twice") << "[TX]\nTX1=433\n[参数]\npower=1\n[tx]\nTX2=434\n"
                                   << K::SectionTwice << 5 << QStringList{"tx", "1"};
    QTest::newRow("nothing") << "; only a comment\n[参数]\n" << K::Nothing << 0 << QStringList{};
}

void RadioProfileTest::refusals() {
    QFETCH(QString, text);
    QFETCH(ProfileFault::Kind, kind);
    QFETCH(int, line);
    QFETCH(QStringList, args);
    ProfileFault fault;
    QVERIFY(!ParseProfile(Gbk(text), QStringLiteral("p.ini"), &fault));
    QCOMPARE(fault.kind, kind);
    QCOMPARE(fault.file, QStringLiteral("p.ini"));
    QCOMPARE(fault.line, line);
    QCOMPARE(fault.args, args);
}

void RadioProfileTest::settingsAndTableRead() {
    ProfileFault fault;
    // Lines end in CR LF here, unlike the refusal rows, and both endings are read.
    const auto p = ParseProfile(Gbk("[参数]\r\nchannel=7\r\npower=10DB\r\nserial=19200,even\r\n"
                                    "[TX]\r\nTX3=433.5\r\n"),
                                QStringLiteral("p.ini"), &fault);
    QVERIFY(p);
    QCOMPARE(int(*p->settings.channel), 7);
    // A power given as 10DB is stored as its level code, 3.
    QCOMPARE(int(*p->settings.power), 3);
    QCOMPARE(p->settings.serial->baud, 19200);
    QCOMPARE(p->settings.serial->parity, ptEvenParity);
    // A setting the profile leaves out stays unset, so it can be told from one that was given.
    QVERIFY(!p->settings.airRate);
    // A single TX entry is enough for a table to exist.
    QVERIFY(p->table);
    QCOMPARE(p->table->Tx(3), QStringLiteral("433.5"));
    QCOMPARE(p->table->Tx(4), QStringLiteral("000000"));  // as the window reads a missing one
}

// The bytes of a radio's setup, and the same setup read back from them.
void RadioProfileTest::writtenAsExportWritesIt() {
    RadioReadout state;
    state.channel = 12;
    state.power = 2;
    state.airRate = 4800;
    state.line = {38400, ptOddParity};
    for (int n = 1; n <= FrequencyPlan::Channels; ++n) {
        // Each channel gets its own value, so a swapped or shifted entry would show: TX1 is
        // 431.00000 and RX32 is 472.00000.
        state.table.Tx(n) = QString::number(430.0 + n, 'f', 5);
        state.table.Rx(n) = QString::number(440.0 + n, 'f', 5);
    }
    const QByteArray bytes = ProfileBytes(state);
    // The heading is given as raw bytes, so the check on the written file does not depend on
    // Gbk(). Only the start and the end of the file are compared byte for byte.
    const QByteArray head =
        "\x5B\xB2\xCE\xCA\xFD\x5D\r\nchannel=12\r\npower=2\r\nair-rate=4800\r\n"
        "serial=38400,odd\r\n\r\n[TX]\r\nTX1=431.00000\r\n";
    QCOMPARE(bytes.left(head.size()), head);
    QVERIFY(bytes.endsWith("\r\nRX32=472.00000\r\n"));
    ProfileFault fault;
    const auto p = ParseProfile(bytes, QStringLiteral("radio.ini"), &fault);
    QVERIFY(p);
    QCOMPARE(int(*p->settings.channel), 12);
    QCOMPARE(int(*p->settings.power), 2);
    QCOMPARE(*p->settings.airRate, 4800);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(*p->settings.serial, (LineSettings{38400, ptOddParity}));
    QCOMPARE(p->table->Rx(32), QStringLiteral("472.00000"));
}

void RadioProfileTest::tableThatDoesNotPack() {
    FrequencyPlan plan;
    for (int n = 1; n <= FrequencyPlan::Channels; ++n) {
        plan.Tx(n) = QStringLiteral("433.1");
        // Only the receive side of channel 9 is bad, with four digits before the point.
        plan.Rx(n) = n == 9 ? QStringLiteral("1433.1") : QStringLiteral("440.1");
    }
    ProfileFault fault;
    QVERIFY(!PackPlan(plan, &fault));
    QCOMPARE(fault.kind, ProfileFault::Kind::ChannelBad);
    QCOMPARE(fault.args, (QStringList{"9", "1433.1"}));
    // The args give channel and value but not the side; this flag does, false meaning receive.
    QVERIFY(!fault.transmit);
    // Mending that one entry makes the same plan pack, which shows nothing else in it was refused.
    plan.Rx(9) = QStringLiteral("440.1");
    QVERIFY(PackPlan(plan, &fault));
}

QTEST_MAIN(RadioProfileTest)
#include "radio_profile.moc"
