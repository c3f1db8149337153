// The frequency configuration file: save and load of the 64 channel edits.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "freq/freqconfig.h"
#include "platform/errors.h"
#include "tests/freqfixture.h"
#include "tests/testfiles.h"

namespace {
// "公司" and "名称" in code page 936.
const QByteArray Company = QByteArray::fromHex("B9ABCBBE");
const QByteArray Name = QByteArray::fromHex("C3FBB3C6");
// Built from the two constants above, and used in turn by ExampleFile. Namespace-scope objects in
// one source file are initialized in the order of their definitions, so this order must stay.
const QByteArray MakerLines = "[" + Company + "]\r\n" + Name + "=Zantrovel\r\n";

// A failing QVERIFY or QCOMPARE returns only from this helper. The test is marked as failed, but
// its caller carries on.
void WriteOrFail(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Opened without the Text flag, so the line ends in the given bytes reach the disk unchanged
    // on any platform. Truncating drops what an earlier test left under the same name.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The example table: channels 1, 2 and 17 filled.
void FillExample(const FreqGroups& groups) {
    groups.Tx(1)->setText(QStringLiteral("433.92500"));
    groups.Tx(2)->setText(QStringLiteral("434.00000"));
    groups.Tx(17)->setText(QStringLiteral("450.12500"));
    groups.Rx(1)->setText(QStringLiteral("433.92500"));
    groups.Rx(2)->setText(QStringLiteral("434.00000"));
    groups.Rx(17)->setText(QStringLiteral("450.12500"));
}

// A key goes to the end of its own section, not to the end of the file. TX17 is visited after the
// receive edits of the first group, yet it stands under [TX].
const QByteArray ExampleFile = MakerLines +
                               "[TX]\r\n"
                               "TX1=433.92500\r\n"
                               "TX2=434.00000\r\n"
                               "TX17=450.12500\r\n"
                               "[RX]\r\n"
                               "RX1=433.92500\r\n"
                               "RX2=434.00000\r\n"
                               "RX17=450.12500\r\n";
// Channel texts held in a list, in an order of their own: the file code works on any holder of
// the texts, not only on the window's edits.
class ListedTexts : public IChannelTexts {
  public:
    // The calls for single channels do nothing here, so fileOrderIsTheTextsOwn can pass only if
    // saving and loading go through InFileOrder and SetInFileOrder.
    QString TxText(uint8_t) const override { return {}; }
    QString RxText(uint8_t) const override { return {}; }
    void SetTx(uint8_t, const QString&) override {}
    void SetRx(uint8_t, const QString&) override {}
    void ClearGroupOf(uint8_t) override {}
    QList<Entry> InFileOrder() const override { return Entries; }
    // Texts are assigned by position, while direction and channel of the entries stay. The list
    // must not be longer than Entries.
    void SetInFileOrder(const QStringList& texts) override {
        for (qsizetype i = 0; i < texts.size(); ++i) Entries[i].text = texts[i];
    }
    QList<Entry> Entries;
};
}  // namespace

// The tests build their own edits but share one folder, so files outlive the test that wrote them.
// Because saving merges into an existing file, a test that expects a new file needs a name not
// used before it, or must remove the old file first.
class FreqConfigTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before each test function and each data row. If the folder could not be created, the
    // check fails here and the test body is not run.
    void init() { QVERIFY(dir_.isValid()); }
    void saveExample();
    void saveAllEmpty();
    void saveReceiveBeforeTransmit();
    void loadExample();
    void loadMissingFile();
    void loadForms_data();
    void loadForms();
    void roundTrip_data();
    void roundTrip();
    void saveIntoExistingFile();
    void saveFails_data();
    void saveFails();
    void nameWithoutExtension();
    void fileOrderIsTheTextsOwn();

  private:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // One folder for the whole run, deleted with its contents when the test object is destroyed.
    QTemporaryDir dir_;
};

void FreqConfigTest::saveExample() {
    FreqGroups groups;
    FillExample(groups);
    const QString path = Path(QStringLiteral("example.ini"));
    SaveFrequencyConfig(path, groups.Edits);
    // Comparing whole files also fixes the order of sections and keys and the CRLF line ends.
    QCOMPARE(ReadAll(path), ExampleFile);
}

// Empty edits write no key, and a section without keys is not added. The maker lines are written
// all the same.
void FreqConfigTest::saveAllEmpty() {
    FreqGroups groups;
    const QString path = Path(QStringLiteral("empty.ini"));
    SaveFrequencyConfig(path, groups.Edits);
    QCOMPARE(ReadAll(path), MakerLines);
}

// The edits are visited in child order: the first group's receive edits come before the second
// group's transmit edits, so here the receive section is the first one added.
void FreqConfigTest::saveReceiveBeforeTransmit() {
    FreqGroups groups;
    groups.Rx(3)->setText(QStringLiteral("435.00000"));
    groups.Tx(17)->setText(QStringLiteral("   "));  // blanks are not empty
    const QString path = Path(QStringLiteral("order.ini"));
    SaveFrequencyConfig(path, groups.Edits);
    // The three blanks are written as they are, without trimming or quotes.
    QCOMPARE(ReadAll(path), MakerLines + "[RX]\r\nRX3=435.00000\r\n[TX]\r\nTX17=   \r\n");
}

void FreqConfigTest::loadExample() {
    const QString path = Path(QStringLiteral("example.ini"));
    WriteOrFail(path, ExampleFile);
    FreqGroups groups;
    // With old text in all edits, the test also shows that loading overwrites the channels whose
    // keys are missing.
    groups.FillAll(QStringLiteral("stale"));
    LoadFrequencyConfig(path, groups.Edits);

    FreqGroups expected;
    FillExample(expected);
    QStringList texts = expected.Texts();
    // A key missing from the file loads as 000000, not as an empty text, so the expected list is
    // changed to match.
    for (QString& text : texts)
        if (text.isEmpty()) text = QStringLiteral("000000");
    QCOMPARE(groups.Texts(), texts);
    // Checks the expectation itself: 64 edits less the 6 filled ones leave 58.
    QCOMPARE(texts.count(QStringLiteral("000000")), 58);
}

void FreqConfigTest::loadMissingFile() {
    FreqGroups groups;
    groups.FillAll(QStringLiteral("stale"));
    // A missing file is no error: no exception is expected, and all 64 edits get the default that
    // missing keys get.
    LoadFrequencyConfig(Path(QStringLiteral("none.ini")),
                        groups.Edits);
    QCOMPARE(groups.Texts(), QStringList(64, QStringLiteral("000000")));
}

// The files hold one key apiece, written as a person might type it. The edit column names the edit
// to look at.
void FreqConfigTest::loadForms_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::newRow("lower-case names") << QByteArray("[tx]\r\ntx5=433.92500\r\n") << "TxEdit5"
                                      << "433.92500";
    QTest::newRow("blanks around =") << QByteArray("[TX]\r\nTX3 = 433.925  \r\n") << "TxEdit3"
                                     << "433.925";
    QTest::newRow("double quotes") << QByteArray("[RX]\r\nRX7=\"433.92500\"\r\n") << "RxEdit7"
                                   << "433.92500";
    // Covers three things at once: names match in any case, single quotes are removed like double
    // ones, and lines may end in LF alone.
    QTest::newRow("single quotes, mixed case") << QByteArray("[Rx]\nrX32='450.1'\n") << "RxEdit32"
                                               << "450.1";
    // The text has 17 characters and must arrive whole, not cut to the nine of the display form.
    QTest::newRow("longer than nine characters")
        << QByteArray("[TX]\r\nTX20=433.9250000000001\r\n") << "TxEdit20"
        << "433.9250000000001";
    // The direction of an edit selects the section, so a TX key under [RX] is not found and
    // TxEdit4 gets the default.
    QTest::newRow("key of the other section")
        << QByteArray("[RX]\r\nTX4=433.92500\r\n") << "TxEdit4"
        << "000000";
}

void FreqConfigTest::loadForms() {
    QFETCH(QByteArray, file);
    QFETCH(QString, edit);
    QFETCH(QString, text);
    const QString path = Path(QStringLiteral("hand.ini"));
    WriteOrFail(path, file);
    FreqGroups groups;
    LoadFrequencyConfig(path, groups.Edits);
    const QStringList texts = groups.Texts();
    // The edit column must hold the object name of an existing line edit, as the pointer found is
    // used at once.
    QCOMPARE(groups.Window->findChild<QLineEdit*>(edit)->text(), text);
    // Also shows that the value reached no other edit: 63 defaults remain beside it, or 64 when
    // the key was not found.
    QCOMPARE(texts.count(QStringLiteral("000000")), text == "000000" ? 64 : 63);
}

// The second column is the text after loading. It differs from the first where blanks or quotes at
// the ends are lost on the way.
void FreqConfigTest::roundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("display form") << "433.92500"
                                  << "433.92500";
    QTest::newRow("anything typed") << "abc"
                                    << "abc";
    QTest::newRow("Chinese") << "频率"
                             << "频率";
    QTest::newRow("inner blank") << "433 925"
                                 << "433 925";
    QTest::newRow("leading and trailing blanks") << " 433.925 "
                                                 << "433.925";
    QTest::newRow("quoted") << "\"433.925\""
                            << "433.925";
    // Blanks count as filled, so the key is saved, and loading trims its value to nothing. As the
    // key exists, the edit becomes empty and does not get 000000.
    QTest::newRow("only blanks") << "   "
                                 << "";
}

void FreqConfigTest::roundTrip() {
    QFETCH(QString, text);
    QFETCH(QString, loaded);
    const QString path = Path(QStringLiteral("trip.ini"));
    // Saving keeps the other content of a file, so without this a row would start from what the
    // row before it wrote.
    QFile::remove(path);
    FreqGroups saved;
    saved.Rx(9)->setText(text);
    saved.Tx(30)->setText(text);
    SaveFrequencyConfig(path, saved.Edits);
    FreqGroups groups;
    LoadFrequencyConfig(path, groups.Edits);
    QCOMPARE(groups.Rx(9)->text(), loaded);
    QCOMPARE(groups.Tx(30)->text(), loaded);
    // Channel 9 was filled for receiving only; its transmit edit must not pick up that text.
    QCOMPARE(groups.Tx(9)->text(), QStringLiteral("000000"));
}

// Filled edits replace their keys or add them at the end of their section; keys of empty edits
// and all other lines keep their bytes.
void FreqConfigTest::saveIntoExistingFile() {
    const QString path = Path(QStringLiteral("existing.ini"));
    // Bytes of code page 936 that are not valid UTF-8, so rewriting the file through a wrong text
    // codec would change this line.
    const QByteArray comment = "; " + QByteArray::fromHex("C6B5C2CAB1ED") + "\r\n";  // 频率表
    // TX5 ends in LF alone while the other lines end in CRLF, to show that untouched lines keep
    // their own line ends.
    WriteOrFail(path, comment +
                       "[TX]\r\n"
                       "TX1=400.00000\r\n"
                       "TX5=405.00000\n"
                       "[Other]\r\n"
                       "key=value\r\n");
    FreqGroups groups;
    groups.Tx(1)->setText(QStringLiteral("433.92500"));
    groups.Tx(2)->setText(QStringLiteral("434.00000"));
    groups.Rx(3)->setText(QStringLiteral("435.00000"));
    SaveFrequencyConfig(path, groups.Edits);
    // TX1 is replaced in place, and TX2 is added after TX5 but before [Other]. The sections that
    // did not exist yet follow at the end of the file, the maker lines first.
    QCOMPARE(ReadAll(path), comment +
                                "[TX]\r\n"
                                "TX1=433.92500\r\n"
                                "TX5=405.00000\n"
                                "TX2=434.00000\r\n"
                                "[Other]\r\n"
                                "key=value\r\n" +
                                MakerLines +
                                "[RX]\r\n"
                                "RX3=435.00000\r\n");

    // Channel 5 was empty at the save and comes back from the old content.
    FreqGroups loaded;
    LoadFrequencyConfig(path, loaded.Edits);
    QCOMPARE(loaded.Tx(5)->text(), QStringLiteral("405.00000"));
    QCOMPARE(loaded.Tx(1)->text(), QStringLiteral("433.92500"));
}

// The first two rows depend on file permissions and are skipped where these do not bind the user.
// The other two fail for any user.
void FreqConfigTest::saveFails_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only file") << "read-only";
    QTest::newRow("folder without write access") << "locked folder";
    QTest::newRow("folder missing") << "missing folder";
    QTest::newRow("name of a folder") << "folder";
}

void FreqConfigTest::saveFails() {
    QFETCH(QString, kind);
    const QByteArray old = "[TX]\r\nTX1=400.00000\r\n";
    QString path;
    if (kind == "read-only") {
        path = Path(QStringLiteral("readonly.ini"));
        WriteOrFail(path, old);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    } else if (kind == "locked folder") {
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("locked")));
        path = Path(QStringLiteral("locked/table.ini"));
        WriteOrFail(path, old);
        // Read and execute permission still let the file be found and read, but no entry can be
        // created, renamed or removed in the folder. The file itself stays writable, so the
        // failure must come from the folder.
        QFile::setPermissions(Path(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
    } else if (kind == "missing folder") {
        path = Path(QStringLiteral("missing/table.ini"));
    } else {
        path = Path(QStringLiteral("afolder"));
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("afolder")));
    }
    // Runs on every way out from here on, including the early returns of QCOMPARE and QSKIP.
    // Without write permission on the folder, the temporary directory could not delete its
    // content.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(Path(QStringLiteral("locked")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    });
    if (kind == "read-only" || kind == "locked folder") {
        QFile probe(kind == "read-only" ? path : Path(QStringLiteral("locked/probe")));
        // Tries a real write, since permission bits do not bind root and the save would then
        // succeed. Append mode leaves the old content as it is if the file does open.
        if (probe.open(QIODevice::WriteOnly | QIODevice::Append))
            QSKIP("this user may write where permissions forbid it (root)");
    }

    FreqGroups groups;
    FillExample(groups);
    // Taken before the save, to check afterwards that a failed save leaves the edits unchanged.
    const QStringList texts = groups.Texts();
    // Stays empty if nothing is thrown, so a save that wrongly succeeds fails at the comparison of
    // the message.
    QString error;
    try {
        SaveFrequencyConfig(path, groups.Edits);
    } catch (const EIniFileException& e) {
        error = e.Message();
    }
    QCOMPARE(error, QStringLiteral("Unable to write to %1").arg(path) +
                        (kind == "folder" ? QStringLiteral(": not a regular file") : QString()));
    QCOMPARE(groups.Texts(), texts);
    // A failed save must leave the old file byte for byte, neither emptied nor partly written.
    if (kind == "read-only" || kind == "locked folder") QCOMPARE(ReadAll(path), old);
    if (kind == "missing folder") QVERIFY(!QFile::exists(path));
    if (kind == "folder") QVERIFY(QFileInfo(path).isDir());
}

// The name is used exactly as given: the file is written without an extension, and no second one
// with .ini appears beside it.
void FreqConfigTest::nameWithoutExtension() {
    FreqGroups groups;
    FillExample(groups);
    const QString path = Path(QStringLiteral("freqtable"));
    SaveFrequencyConfig(path, groups.Edits);
    QCOMPARE(ReadAll(path), ExampleFile);
    QVERIFY(!QFile::exists(path + QStringLiteral(".ini")));
}

// A channel outside 1..32 is written and read under its own number, in the holder's order.
void FreqConfigTest::fileOrderIsTheTextsOwn() {
    ListedTexts texts;
    // An entry holds the transmit flag, the channel and the text, so the first one becomes RX40.
    // It comes first in the list, which puts [RX] ahead of [TX] in the file. The empty last entry
    // writes no key.
    texts.Entries = {{false, 40, QStringLiteral("x")},
                     {true, 2, QStringLiteral("434.00000")},
                     {true, 1, QString()}};
    const QString path = Path(QStringLiteral("listed.ini"));
    SaveFrequencyConfig(path, texts);
    QCOMPARE(ReadAll(path), MakerLines + "[RX]\r\nRX40=x\r\n[TX]\r\nTX2=434.00000\r\n");
    ListedTexts loaded;
    // The order differs from the saved one on purpose: values must be found by direction and
    // channel, not by position. TX1 was never written and gets the default.
    loaded.Entries = {{true, 2, QStringLiteral("old")},
                      {false, 40, QStringLiteral("old")},
                      {true, 1, QStringLiteral("old")}};
    LoadFrequencyConfig(path, loaded);
    QCOMPARE(loaded.Entries[0].text, QStringLiteral("434.00000"));
    QCOMPARE(loaded.Entries[1].text, QStringLiteral("x"));
    QCOMPARE(loaded.Entries[2].text, QStringLiteral("000000"));
}

// Creates the application object that the line edits in FreqGroups need; widgets cannot be built
// without one.
QTEST_MAIN(FreqConfigTest)
#include "freq_config.moc"
