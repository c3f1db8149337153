// The frequency table as plain data: saved and loaded byte for byte as the window saves and
// loads its edits; and a profile, whose parameter section the window ignores and keeps.
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "cli/radiosettings.h"
#include "freq/freqconfig.h"
#include "freq/frequencyplan.h"
#include "tests/freqfixture.h"
#include "tests/testfiles.h"

namespace {

// Checks that the plain-data frequency table and the window's edits give the same files and read
// the same texts. Each comparison starts from one Texts map, turned into a FrequencyPlan by PlanOf
// and into edits by FillEdits; both are saved and the files compared byte for byte. Loading goes
// the other way, from one file into both forms. The last tests read a profile's settings after a
// window save, and check single settings with the exact refusal text. The files lie in one
// temporary directory that the tests share.
QByteArray Gbk(const QString& text) {
    return QStringEncoder("GBK").encode(text);
}

using Texts = QMap<QString, QString>;  // "TX5" / "RX17" -> text

// Walks all 32 channels, not just the keys present: a missing key gives an empty text, so a sparse
// map still sets every channel.
FrequencyPlan PlanOf(const Texts& texts) {
    FrequencyPlan plan;
    for (int n = 1; n <= 32; ++n) {
        plan.Tx(n) = texts.value(QString("TX%1").arg(n));
        plan.Rx(n) = texts.value(QString("RX%1").arg(n));
    }
    return plan;
}

// Uses the same keys and the same empty default as PlanOf. The two must stay alike, or the save
// comparison would start from different tables.
void FillEdits(const FreqGroups& groups, const Texts& texts) {
    for (int n = 1; n <= 32; ++n) {
        groups.Tx(n)->setText(texts.value(QString("TX%1").arg(n)));
        groups.Rx(n)->setText(texts.value(QString("RX%1").arg(n)));
    }
}

Texts FullTable() {
    Texts t;
    for (int n = 1; n <= 32; ++n) {
        t[QString("TX%1").arg(n)] = QString("%1").arg(433.0 + n * 0.125, 0, 'f', 5);
        t[QString("RX%1").arg(n)] = QString("%1").arg(440.0 + n * 0.125, 0, 'f', 5);
    }
    return t;
}

}  // namespace

// Lets Qt Test hold a Texts in a data column. It stands at global scope because the macro
// specializes a Qt template there, and it takes the alias because the comma in QMap<QString,
// QString> would split the macro's argument.
Q_DECLARE_METATYPE(Texts)

class CliPlanTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls the _data slot first, then runs the slot of the same name once for each row.
    void sameBytesAsTheWindowsSave_data();
    void sameBytesAsTheWindowsSave();
    void writtenFromScratchAsTheWindowWritesIt();
    void loadsAsTheWindowLoads();
    void profileSectionIgnoredAndKeptByTheWindow();
    void settings_data();
    void settings();

  private:
    QTemporaryDir dir_;
};

void CliPlanTest::sameBytesAsTheWindowsSave_data() {
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<QByteArray>("existing");  // the file before the save; empty: none
    Texts partial{{"TX1", "433.92500"}, {"TX2", "434.00000"}, {"TX17", "450.12500"},
                  {"RX1", "433.92500"}, {"RX2", "434.00000"}, {"RX17", "450.12500"}};
    // The lowest channel with a text has only a receive entry, and RX20 is a single blank, which
    // is not the same as empty.
    Texts receiveFirst{{"RX3", "433.00000"}, {"TX20", "435.00000"}, {"RX20", " "}};
    // Leading blanks, quotation marks, an overlong number and non-ASCII text: whatever the window
    // writes for these, the plan must write too.
    Texts odd{
        {"TX5", "  433.925"}, {"RX5", "\"quoted\""}, {"TX32", "1234567890123"}, {"RX31", "频率"}};
    // Mixes what a save can meet: a comment, a foreign section, one bare LF among CRLF ends, a
    // lower-case section name and a last line without an end. TX1 has a new text in both tables
    // saved over it, TX9 only in the full one.
    const QByteArray other =
        Gbk("; "
            "kept\r\n[参数]\r\nchannel=7\r\n\r\n[TX]\r\nTX1=400.00000\nTX9=401.00000\r\n[rx]"
            "\r\nRX2=402");
    QTest::newRow("empty") << Texts{} << QByteArray();
    QTest::newRow("full") << FullTable() << QByteArray();
    QTest::newRow("three channels") << partial << QByteArray();
    QTest::newRow("receive before transmit") << receiveFirst << QByteArray();
    QTest::newRow("odd texts") << odd << QByteArray();
    QTest::newRow("into a file with other content") << partial << other;
    QTest::newRow("full into a file with other content") << FullTable() << other;
}

void CliPlanTest::sameBytesAsTheWindowsSave() {
    QFETCH(Texts, texts);
    QFETCH(QByteArray, existing);
    // The row's name is part of the file name, so no row finds the output of an earlier one as its
    // existing file.
    const QString window = dir_.filePath(QString("window-%1.ini").arg(QTest::currentDataTag()));
    const QString plan = dir_.filePath(QString("plan-%1.ini").arg(QTest::currentDataTag()));
    if (!existing.isEmpty()) QVERIFY(WriteAll(window, existing) && WriteAll(plan, existing));
    FreqGroups groups;
    FillEdits(groups, texts);
    SaveFrequencyConfig(window, groups.Edits);
    SaveFrequencyPlan(plan, PlanOf(texts));
    // Two empty results would compare equal, so the window's file must hold something first.
    QVERIFY(!ReadAll(window).isEmpty());
    QCOMPARE(ReadAll(plan), ReadAll(window));
}

// The example of a file written from scratch, byte for byte.
void CliPlanTest::writtenFromScratchAsTheWindowWritesIt() {
    const QString file = dir_.filePath("example.ini");
    SaveFrequencyPlan(file, PlanOf({{"TX1", "433.92500"},
                                    {"TX2", "434.00000"},
                                    {"TX17", "450.12500"},
                                    {"RX1", "433.92500"},
                                    {"RX2", "434.00000"},
                                    {"RX17", "450.12500"}}));
    // Channels without a text get no line: only 1, 2 and 17 appear, in ascending order, with [TX]
    // before [RX].
    QCOMPARE(
        ReadAll(file),
        QByteArray("[\xB9\xAB\xCB\xBE]\r\n\xC3\xFB\xB3\xC6=Zantrovel\r\n[TX]\r\nTX1=433.92500\r\n"
                   "TX2=434.00000\r\nTX17=450.12500\r\n[RX]\r\nRX1=433.92500\r\nRX2=434.00000\r\n"
                   "RX17=450.12500\r\n"));
}

// Missing entries read as 000000, names match without regard to ASCII case.
void CliPlanTest::loadsAsTheWindowLoads() {
    const QString file = dir_.filePath("load.ini");
    QVERIFY(
        WriteAll(file, Gbk("[tx]\r\ntx5 = 433.925 "
                           "\r\nTX17=\"450.1\"\r\n[Rx]\r\nrx5=434\r\n[参数]\r\nchannel=3\r\n")));
    FreqGroups groups;
    LoadFrequencyConfig(file, groups.Edits);
    const FrequencyPlan plan = LoadFrequencyPlan(file);
    // Comparing all 32 channels shows that the two loaders agree; the fixed values below also
    // catch both being wrong in the same way.
    for (int n = 1; n <= 32; ++n) {
        QCOMPARE(plan.Tx(n), groups.Tx(n)->text());
        QCOMPARE(plan.Rx(n), groups.Rx(n)->text());
    }
    QCOMPARE(plan.Tx(5), QStringLiteral("433.925"));
    QCOMPARE(plan.Tx(17), QStringLiteral("450.1"));
    QCOMPARE(plan.Rx(5), QStringLiteral("434"));
    QCOMPARE(plan.Tx(1), QStringLiteral("000000"));
}

// A profile stays a table file for the window: its load ignores the parameter section, its
// save keeps it byte for byte; the tool reads the settings from it.
void CliPlanTest::profileSectionIgnoredAndKeptByTheWindow() {
    const QString file = dir_.filePath("profile.ini");
    // Kept apart from the rest of the file so that the same bytes can be looked for after the
    // save.
    const QByteArray parameters = Gbk("[参数]\r\nchannel=7\r\npower=15DB\r\nserial=19200,even\r\n");
    QVERIFY(WriteAll(
        file,
        Gbk("[公司]\r\n名称=Zantrovel\r\n[TX]\r\nTX1=433.12500\r\n[RX]\r\nRX1=440.12500\r\n") +
            parameters));
    FreqGroups groups;
    ChannelEdits& edits = groups.Edits;
    LoadFrequencyConfig(file, edits);
    QCOMPARE(groups.Tx(1)->text(), QStringLiteral("433.12500"));
    QCOMPARE(groups.Rx(1)->text(), QStringLiteral("440.12500"));
    QCOMPARE(groups.Tx(2)->text(), QStringLiteral("000000"));
    // Changes one channel, so the save has to alter the file while the parameter section stays as
    // it was.
    groups.Tx(1)->setText("434.00000");
    SaveFrequencyConfig(file, edits);
    const QByteArray saved = ReadAll(file);
    QVERIFY(saved.contains("TX1=434.00000\r\n"));
    QVERIFY(saved.contains(parameters));

    QString error;
    const auto profile = LoadProfile(file, &error);
    // Ends the test here if the load failed, before profile is dereferenced below.
    QVERIFY2(profile, qPrintable(error));
    QCOMPARE(profile->settings.channel, std::optional<uint8_t>(7));
    // 15DB is the last of the four power names, so it reads as level 4.
    QCOMPARE(profile->settings.power, std::optional<uint8_t>(4));
    QVERIFY(profile->settings.serial == (LineSettings{19200, ptEvenParity}));
    QVERIFY(profile->table.has_value());
    // The profile is loaded after the window's save, so it shows the edited 434.00000 and not the
    // 433.12500 first written.
    QCOMPARE(profile->table->Tx(1), QStringLiteral("434.00000"));
}

void CliPlanTest::settings_data() {
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<QString>("error");  // empty: taken
    // Covers both ends of the channel range, a blank after the equals sign, a lower-case unit, a
    // bps suffix and a one-digit frame head.
    for (const char* ok :
         {"channel=0", "channel=255", "channel= 17", "power=1", "power=4", "power=10db",
          "air-rate=1200", "air-rate=38400bps", "mode=transparent", "mode=1", "frame-head=A5",
          "frame-head=7", "serial=1200,odd", "serial=38400,even"})
        QTest::newRow(ok) << QString(ok) << QString();
    const QString channel = "channel takes a decimal number 0..255";
    const QString power = "power takes 1..4, or 0DB, 5DB, 10DB, 15DB";
    const QString airRate = "air-rate takes 1200, 2400, 4800, 9600, 19200 or 38400";
    const QString mode = "mode takes transparent or frame-head (or 0, 1)";
    const QString head = "frame-head takes one or two hexadecimal digits, 00..FF";
    const QString serial =
        "serial takes RATE,PARITY: 1200, 2400, 4800, 9600, 19200 or 38400, and none, odd or "
        "even, as 19200,even";
    const QString keyValue =
        "a setting is key=value, the key one of channel, power, air-rate, mode, frame-head, serial";
    // Pairs each bad assignment with the hint expected for its key. A missing equals sign or an
    // unknown key gets the general hint instead. Some are wrong only in notation: 0x2580 is 9600,
    // a rate that is taken when written in decimal.
    const QList<std::pair<const char*, QString>> refused = {
        {"channel=256", channel},       {"channel=-1", channel},
        {"channel=", channel},          {"channel=0x10", channel},
        {"channel=$10", channel},       {"channel=x10", channel},
        {"channel=1e2", channel},       {"channel", keyValue},
        {"power=0", power},             {"power=5", power},
        {"power=0x2", power},           {"power=20DB", power},
        {"air-rate=14400", airRate},    {"air-rate=0x2580", airRate},
        {"mode=fast", mode},            {"frame-head=100", head},
        {"frame-head=G1", head},        {"frame-head=0x7E", head},
        {"frame-head=-1", head},        {"serial=9600", serial},
        {"serial=9600,space", serial},  {"serial=14400,none", serial},
        {"volume=3", keyValue}};
    // For channel=256 the whole text is "bad setting: channel=256 (channel takes a decimal number
    // 0..255)".
    for (const auto& [bad, takes] : refused)
        QTest::newRow(bad) << QString(bad) << "bad setting: " + QString(bad) + " (" + takes + ')';
}

// A setting is taken only as written in decimal (frame-head in hexadecimal); a refusal says
// what the setting takes.
void CliPlanTest::settings() {
    QFETCH(QString, assignment);
    QFETCH(QString, error);
    RadioSettings s;
    QString said;
    QCOMPARE(ParseSetting(assignment, s, &said), error.isEmpty());
    // A taken setting must leave something in s, and a refused one must leave s untouched.
    QCOMPARE(s.Empty(), !error.isEmpty());
    // Compares the whole message; for a taken setting it must still be empty.
    QCOMPARE(said, error);
}

QTEST_MAIN(CliPlanTest)
#include "cli_plan.moc"
