/*
 * Tests TIniFile, which edits a table file in memory and writes it to disk on UpdateFile. Most
 * tests put exact bytes in a fresh temporary folder, go through ReadString or WriteString, then
 * compare Bytes() and the saved file byte for byte, so line ends, comments and undecodable bytes
 * count as much as values. Other tests cover refusals, reported as EIniFileException with a fixed
 * message, and the way a save replaces the file: permissions, owners, links and a swap made in the
 * middle of a save. Several of those depend on the platform or on running as root.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <future>
#include <thread>

#include "platform/checkedfile.h"
#include "platform/errors.h"
#include "platform/profilefile.h"
#include "tests/testfiles.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

// Bytes are written out in code page 936: "公司" B9 AB CB BE, "名称" C3 FB B3 C6,
// "其他" C6 E4 CB FB, "中文" D6 D0 CE C4, "注释" D7 A2 CA CD, "Ａ" A3 C1, "ａ" A3 E1.
namespace {

const QString kCompany = QStringLiteral("公司");
const QString kName = QStringLiteral("名称");

// One WriteString call as data, so that a row can list several edits to be made in order on the
// same object.
struct Write {
    QString section;
    QString key;
    QString value;
};

}  // namespace

// QtTest stores column values in QVariant, which needs the list registered as a metatype.
Q_DECLARE_METATYPE(QList<Write>)

class PlatformProfileFileTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void writesTableFromScratch();
    void writeString_data();
    void writeString();
    void readString_data();
    void readString();
    void missingFileReadsAsEmpty_data();
    void missingFileReadsAsEmpty();
    void unusableFileIsRefused_data();
    void unusableFileIsRefused();
    void textsThatBreakTheFileAreRefused_data();
    void textsThatBreakTheFileAreRefused();
    void byteOrderMark_data();
    void byteOrderMark();
    void untouchedFileSavesUnchanged_data();
    void untouchedFileSavesUnchanged();
    void invalidBytesSurviveWriteAndSave();
    void megabyteValue();
    void saveOverExistingFile();
    void saveFailure_data();
    void saveFailure();
    void saveKeepsOwnerAndMode();
    void linkPlantedInSharedFolder_data();
    void linkPlantedInSharedFolder();
    void swapAfterTheCheckReachesNoOtherFile_data();
    void swapAfterTheCheckReachesNoOtherFile();

  private:
    QString Path(const QString& name) const { return dir_->filePath(name); }
    // Replaced before every row, so the previous folder is removed with its contents and no row
    // sees another's files.
    std::unique_ptr<QTemporaryDir> dir_;
};

void PlatformProfileFileTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Builds a file from nothing: sections appear in the order of their first write and keys in the
// order written, so TX17 directly follows TX2 with no gap filled in.
void PlatformProfileFileTest::writesTableFromScratch() {
    const QString path = Path(QStringLiteral("table.ini"));
    TIniFile file(path);
    file.WriteString(kCompany, kName, QStringLiteral("Zantrovel"));
    file.WriteString(QStringLiteral("TX"), QStringLiteral("TX1"), QStringLiteral("433.92500"));
    file.WriteString(QStringLiteral("TX"), QStringLiteral("TX2"), QStringLiteral("434.00000"));
    file.WriteString(QStringLiteral("TX"), QStringLiteral("TX17"), QStringLiteral("450.12500"));
    file.WriteString(QStringLiteral("RX"), QStringLiteral("RX1"), QStringLiteral("433.92500"));
    file.WriteString(QStringLiteral("RX"), QStringLiteral("RX2"), QStringLiteral("434.00000"));
    file.WriteString(QStringLiteral("RX"), QStringLiteral("RX17"), QStringLiteral("450.12500"));
    const QByteArray expected =
        "[\xB9\xAB\xCB\xBE]\r\n"
        "\xC3\xFB\xB3\xC6=Zantrovel\r\n"
        "[TX]\r\n"
        "TX1=433.92500\r\n"
        "TX2=434.00000\r\n"
        "TX17=450.12500\r\n"
        "[RX]\r\n"
        "RX1=433.92500\r\n"
        "RX2=434.00000\r\n"
        "RX17=450.12500\r\n";
    // Bytes() already shows the pending edits, while the disk is still untouched.
    QCOMPARE(file.Bytes(), expected);
    QVERIFY(!QFile::exists(path));  // nothing on disk before the save
    file.UpdateFile();
    QCOMPARE(ReadAll(path), expected);

    // A second object reads from disk, so these checks do not depend on what the first one holds
    // in memory.
    const TIniFile reread(path);
    QCOMPARE(reread.ReadString(kCompany, kName, QString()), QStringLiteral("Zantrovel"));
    // Asks for "Tx" and "Tx17" although the file has [TX] and TX17: ASCII case is ignored in
    // section and key names.
    QCOMPARE(reread.ReadString(QStringLiteral("Tx"), QStringLiteral("Tx17"), QString()),
             QStringLiteral("450.12500"));
    // RX3 was never written, so the caller's default comes back unchanged.
    QCOMPARE(reread.ReadString(QStringLiteral("Rx"), QStringLiteral("Rx3"), "000000"),
             QStringLiteral("000000"));
}

// Each row gives the file before, the edits, and the exact bytes after. Lines that are not edited
// must come through unchanged; a replaced line keeps its own line end, while an added line ends in
// CRLF whatever the rest of the file uses.
void PlatformProfileFileTest::writeString_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<Write>>("writes");
    QTest::addColumn<QByteArray>("after");
    const QString tx = QStringLiteral("TX");
    const QString rx = QStringLiteral("RX");
    auto one = [](QString section, QString key, QString value) {
        return QList<Write>{{std::move(section), std::move(key), std::move(value)}};
    };

    QTest::newRow("replace in place")
        << QByteArray("[TX]\r\nTX1=1\r\nTX2=2\r\n") << one(tx, "TX1", "9")
        << QByteArray("[TX]\r\nTX1=9\r\nTX2=2\r\n");
    QTest::newRow("replace keeps the line's LF")
        << QByteArray("[TX]\nTX1=1\nTX2=2\n") << one(tx, "TX1", "9")
        << QByteArray("[TX]\nTX1=9\nTX2=2\n");
    // The replaced line was last and had no line end, so none is added. Appending is different:
    // there the old last line must first be ended.
    QTest::newRow("replace keeps a missing last line end")
        << QByteArray("[TX]\r\nTX1=1") << one(tx, "TX1", "9") << QByteArray("[TX]\r\nTX1=9");
    // The whole line is rebuilt from the caller's key and value, so "  tx1 = 1 " becomes "TX1=9"
    // without its blanks. The header is not part of the edit and stays "[tx]".
    QTest::newRow("replace matches other case and blanks")
        << QByteArray("[tx]\r\n  tx1 = 1 \r\n") << one(tx, "TX1", "9")
        << QByteArray("[tx]\r\nTX1=9\r\n");
    QTest::newRow("append at end of section")
        << QByteArray("[TX]\r\nTX1=1\r\n[RX]\r\nRX1=1\r\n") << one(tx, "TX2", "2")
        << QByteArray("[TX]\r\nTX1=1\r\nTX2=2\r\n[RX]\r\nRX1=1\r\n");
    // Blank lines at the end of a section are treated as the gap before the next header, so the
    // new key goes above them. A line holding only spaces counts as blank.
    QTest::newRow("append before blank lines")
        << QByteArray("[TX]\r\nTX1=1\r\n\r\n  \r\n[RX]\r\n") << one(tx, "TX2", "2")
        << QByteArray("[TX]\r\nTX1=1\r\nTX2=2\r\n\r\n  \r\n[RX]\r\n");
    // A comment is content, not a gap: the new key goes below it, so that the comment stays with
    // the lines it followed.
    QTest::newRow("append after a comment of the section")
        << QByteArray("[TX]\r\nTX1=1\r\n;\xD7\xA2\xCA\xCD\r\n[RX]\r\n") << one(tx, "TX2", "2")
        << QByteArray("[TX]\r\nTX1=1\r\n;\xD7\xA2\xCA\xCD\r\nTX2=2\r\n[RX]\r\n");
    QTest::newRow("append to empty section")
        << QByteArray("[TX]\r\n[RX]\r\n") << one(tx, "TX2", "2")
        << QByteArray("[TX]\r\nTX2=2\r\n[RX]\r\n");
    // Two line ends are added: one to finish "TX1=1", without which the new key would run into its
    // value, and one after the new line.
    QTest::newRow("append to last section without last line end")
        << QByteArray("[TX]\r\nTX1=1") << one(tx, "TX2", "2")
        << QByteArray("[TX]\r\nTX1=1\r\nTX2=2\r\n");
    QTest::newRow("append to a header without line end")
        << QByteArray("[TX]") << one(tx, "TX2", "2") << QByteArray("[TX]\r\nTX2=2\r\n");
    // A lone CR ends a line, so the insertion point is before [RX]. The old CRs stay, and only the
    // inserted line gets CRLF.
    QTest::newRow("append in CR-only file")
        << QByteArray("[TX]\rTX1=1\r[RX]\rRX1=1\r") << one(tx, "TX2", "2")
        << QByteArray("[TX]\rTX1=1\rTX2=2\r\n[RX]\rRX1=1\r");
    QTest::newRow("new section at end") << QByteArray("[TX]\r\nTX1=1\r\n") << one(rx, "RX1", "1")
                                        << QByteArray("[TX]\r\nTX1=1\r\n[RX]\r\nRX1=1\r\n");
    QTest::newRow("new section after LF file") << QByteArray("[TX]\nTX1=1\n") << one(rx, "RX1", "1")
                                               << QByteArray("[TX]\nTX1=1\n[RX]\r\nRX1=1\r\n");
    QTest::newRow("new section after last line without end")
        << QByteArray("[TX]\r\nTX1=1") << one(rx, "RX1", "1")
        << QByteArray("[TX]\r\nTX1=1\r\n[RX]\r\nRX1=1\r\n");
    // The unfinished last line is closed with CRLF even though the file's other line ends are CR.
    QTest::newRow("new section after CR-only last line without end")
        << QByteArray("[TX]\rTX1=1") << one(rx, "RX1", "1")
        << QByteArray("[TX]\rTX1=1\r\n[RX]\r\nRX1=1\r\n");
    QTest::newRow("empty file") << QByteArray() << one(tx, "TX1", "1")
                                << QByteArray("[TX]\r\nTX1=1\r\n");
    QTest::newRow("key of another section is not the key")
        << QByteArray("[RX]\r\nTX1=1\r\n") << one(tx, "TX1", "9")
        << QByteArray("[RX]\r\nTX1=1\r\n[TX]\r\nTX1=9\r\n");
    // Lines above the first header belong to no section, so TX1 there is neither found nor
    // changed, and a new TX1 goes under [TX].
    QTest::newRow("key before every section is not the key")
        << QByteArray("TX1=1\r\n[TX]\r\n") << one(tx, "TX1", "9")
        << QByteArray("TX1=1\r\n[TX]\r\nTX1=9\r\n");
    QTest::newRow("commented-out key is not the key")
        << QByteArray("[TX]\r\n;TX1=1\r\n") << one(tx, "TX1", "9")
        << QByteArray("[TX]\r\n;TX1=1\r\nTX1=9\r\n");
    QTest::newRow("header with blanks")
        << QByteArray("  [ TX ]  \r\nTX1=1\r\n") << one(tx, "TX1", "9")
        << QByteArray("  [ TX ]  \r\nTX1=9\r\n");
    // Of two sections with equal names only the first counts. The TX2 in the later [Tx] is not
    // updated, and a new TX2 is added to the first, where ReadString will find it.
    QTest::newRow("first of two equal sections takes a new key")
        << QByteArray("[TX]\r\nTX1=1\r\n[RX]\r\n[Tx]\r\nTX2=5\r\n") << one(tx, "TX2", "2")
        << QByteArray("[TX]\r\nTX1=1\r\nTX2=2\r\n[RX]\r\n[Tx]\r\nTX2=5\r\n");
    QTest::newRow("first of two equal sections is replaced in")
        << QByteArray("[TX]\r\nTX1=1\r\n[TX]\r\nTX1=5\r\n") << one(tx, "TX1", "9")
        << QByteArray("[TX]\r\nTX1=9\r\n[TX]\r\nTX1=5\r\n");
    QTest::newRow("first of two equal keys is replaced")
        << QByteArray("[TX]\r\nTX1=1\r\nTX1=5\r\n") << one(tx, "TX1", "9")
        << QByteArray("[TX]\r\nTX1=9\r\nTX1=5\r\n");
    // Edits in [TX] must not touch the TX1 of the later section, nor the "; x" after a value, nor
    // the final LF that differs from the other line ends.
    QTest::newRow("comments and other sections kept")
        << QByteArray(
               "; \xD7\xA2\xCA\xCD\r\n[\xC6\xE4\xCB\xFB]\r\nk = v ; x\r\n\r\n"
               "[TX]\r\nTX1=1\r\n\r\n[\xC6\xE4\xCB\xFB]\r\nTX1=7\n")
        << QList<Write>{{tx, "TX1", "9"}, {tx, "TX2", "2"}}
        << QByteArray(
               "; \xD7\xA2\xCA\xCD\r\n[\xC6\xE4\xCB\xFB]\r\nk = v ; x\r\n\r\n"
               "[TX]\r\nTX1=9\r\nTX2=2\r\n\r\n[\xC6\xE4\xCB\xFB]\r\nTX1=7\n");
    QTest::newRow("Chinese value") << QByteArray() << one(kCompany, kName, QStringLiteral("中文"))
                                   << QByteArray(
                                          "[\xB9\xAB\xCB\xBE]\r\n"
                                          "\xC3\xFB\xB3\xC6=\xD6\xD0\xCE\xC4\r\n");
    QTest::newRow("Chinese names found again")
        << QByteArray("[\xB9\xAB\xCB\xBE]\r\n\xC3\xFB\xB3\xC6=old\r\n")
        << one(kCompany, kName, QStringLiteral("Zantrovel"))
        << QByteArray("[\xB9\xAB\xCB\xBE]\r\n\xC3\xFB\xB3\xC6=Zantrovel\r\n");
    // A code page 936 character whose second byte is "]" (81 5D) or "A" (81 41): names are
    // matched on decoded text, never on bytes.
    QTest::newRow("trail byte ] inside a section name")
        << QByteArray("[\x81\x5D]\r\nk=1\r\n") << one(QString(QChar(0x4E5A)), "k", "2")
        << QByteArray("[\x81\x5D]\r\nk=2\r\n");
    // 81 41 and 81 61 are two different characters whose second bytes look like "A" and "a".
    // Folding case byte by byte would make them equal and overwrite the first entry; here a second
    // entry is added.
    QTest::newRow("trail byte letters are not folded")
        << QByteArray("[S]\r\n\x81\x41=1\r\n") << one("S", QString(QChar(0x4E64)), "2")
        << QByteArray("[S]\r\n\x81\x41=1\r\n\x81\x61=2\r\n");
    // Case is ignored for ASCII letters only. A general Unicode comparison would match full-width
    // "Ａ" with "ａ" and change the existing section instead of adding one.
    QTest::newRow("full-width letters are not folded")
        << QByteArray("[\xA3\xC1]\r\nk=1\r\n") << one(QStringLiteral("ａ"), "k", "2")
        << QByteArray("[\xA3\xC1]\r\nk=1\r\n[\xA3\xE1]\r\nk=2\r\n");
    // Lines added at one place of the file keep the order in which they belong there.
    QTest::newRow("the last section takes a key after a new section was added")
        << QByteArray("[TX]\r\nTX1=1")
        << QList<Write>{{rx, "RX1", "1"}, {tx, "TX2", "2"}}
        << QByteArray("[TX]\r\nTX1=1\r\nTX2=2\r\n[RX]\r\nRX1=1\r\n");
    // TX2 and TX3 are added, TX1 is replaced in its old line, then TX2 is written again. The
    // second write must change the added line in place, which gives 9, 8, 3 and no second TX2.
    QTest::newRow("new keys in their order, written again, beside a replaced line")
        << QByteArray("[TX]\r\nTX1=1\r\n[RX]\r\n")
        << QList<Write>{{tx, "TX2", "2"}, {tx, "TX3", "3"}, {tx, "TX1", "9"}, {tx, "TX2", "8"}}
        << QByteArray("[TX]\r\nTX1=9\r\nTX2=8\r\nTX3=3\r\n[RX]\r\n");
    // Byte and character positions drift apart here: the three lines before [TX] take 8 + 10 + 10
    // = 28 bytes but decode to 6 + 7 + 7 = 20 characters, so an offset into the decoded text would
    // hit the wrong bytes. The literals are split before "1" and "2" because a hex escape would
    // otherwise swallow the digit.
    QTest::newRow("a section after a long Chinese section")
        << QByteArray("[\xB1\xB8\xD7\xA2]\r\n\xBC\xC7\xC2\xBC" "1=\xD0\xC5\r\n"
                      "\xBC\xC7\xC2\xBC" "2=\xB5\xC0\r\n[TX]\r\nTX1=1\r\n")
        << one(tx, "TX1", "9")
        << QByteArray("[\xB1\xB8\xD7\xA2]\r\n\xBC\xC7\xC2\xBC" "1=\xD0\xC5\r\n"
                      "\xBC\xC7\xC2\xBC" "2=\xB5\xC0\r\n[TX]\r\nTX1=9\r\n");
}

void PlatformProfileFileTest::writeString() {
    QFETCH(QByteArray, before);
    QFETCH(QList<Write>, writes);
    QFETCH(QByteArray, after);
    const QString path = Path(QStringLiteral("edit.ini"));
    QVERIFY(WriteAll(path, before));
    TIniFile file(path);
    for (const Write& write : writes) {
        file.WriteString(write.section, write.key, write.value);
        QCOMPARE(file.ReadString(write.section, write.key, QStringLiteral("<none>")), write.value);
    }
    QCOMPARE(file.Bytes(), after);
    QCOMPARE(ReadAll(path), before);  // written only by UpdateFile
    file.UpdateFile();
    QCOMPARE(ReadAll(path), after);
}

// Each row gives the file's bytes, the names asked for and the value expected. The rules shared
// with writing are the same here: first match wins, ASCII case is ignored, and names are compared
// after decoding.
void PlatformProfileFileTest::readString_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");  // "<default>" when the default comes back

    QTest::newRow("plain") << QByteArray("[TX]\r\nTX1=433.92500\r\n") << "Tx"
                           << "Tx1"
                           << "433.92500";
    QTest::newRow("lower-case section and key") << QByteArray("[tx]\r\ntx5=433.92500\r\n") << "TX"
                                                << "TX5"
                                                << "433.92500";
    QTest::newRow("mixed case asked") << QByteArray("[TX]\r\nTX5=433.92500\r\n") << "tX"
                                      << "tx5"
                                      << "433.92500";
    QTest::newRow("blanks around = and after") << QByteArray("[TX]\r\nTX3 = 433.925  \r\n") << "Tx"
                                               << "Tx3"
                                               << "433.925";
    QTest::newRow("tabs around") << QByteArray("[TX]\r\n\tTX3\t=\t433.925\t\r\n") << "Tx"
                                 << "Tx3"
                                 << "433.925";
    QTest::newRow("double quotes") << QByteArray("[TX]\r\nTX1=\"433.925\"\r\n") << "TX"
                                   << "TX1"
                                   << "433.925";
    QTest::newRow("single quotes") << QByteArray("[TX]\r\nTX1='433.925'\r\n") << "TX"
                                   << "TX1"
                                   << "433.925";
    // Blanks outside the quotes go first, then the quotes, and what was between them is kept as it
    // is: "  ' a b '  " gives " a b ".
    QTest::newRow("quotes keep inner blanks") << QByteArray("[TX]\r\nTX1=  ' a b '  \r\n") << "TX"
                                              << "TX1"
                                              << " a b ";
    // Stripping happens once, so ""x"" gives "x" with its inner pair of quotes.
    QTest::newRow("one pair of quotes only") << QByteArray("[TX]\r\nTX1=\"\"x\"\"\r\n") << "TX"
                                             << "TX1"
                                             << "\"x\"";
    // An opening single quote and a closing double quote are no pair, so both stay in the value.
    QTest::newRow("unmatched quotes kept") << QByteArray("[TX]\r\nTX1='x\"\r\n") << "TX"
                                           << "TX1"
                                           << "'x\"";
    // A single character cannot serve as both the opening and the closing quote, so it is kept.
    QTest::newRow("lone quote kept") << QByteArray("[TX]\r\nTX1=\"\r\n") << "TX"
                                     << "TX1"
                                     << "\"";
    QTest::newRow("empty quotes") << QByteArray("[TX]\r\nTX1=''\r\n") << "TX"
                                  << "TX1"
                                  << "";
    QTest::newRow("after the first =") << QByteArray("[TX]\r\nTX1=a=b\r\n") << "TX"
                                       << "TX1"
                                       << "a=b";
    // An existing key with nothing after "=" yields an empty value, not the default; only a
    // missing key yields the default.
    QTest::newRow("empty value") << QByteArray("[TX]\r\nTX1=\r\n") << "TX"
                                 << "TX1"
                                 << "";
    // The value comes back as text, with no digits rounded away.
    QTest::newRow("long value") << QByteArray("[TX]\r\nTX1=433.925000000001\r\n") << "TX"
                                << "TX1"
                                << "433.925000000001";
    QTest::newRow("missing key") << QByteArray("[TX]\r\nTX1=1\r\n") << "TX"
                                 << "TX2"
                                 << "<default>";
    QTest::newRow("missing section") << QByteArray("[TX]\r\nTX1=1\r\n") << "RX"
                                     << "RX1"
                                     << "<default>";
    QTest::newRow("key of another section") << QByteArray("[RX]\r\nTX1=1\r\n[TX]\r\n") << "TX"
                                            << "TX1"
                                            << "<default>";
    QTest::newRow("key before every section") << QByteArray("TX1=1\r\n[TX]\r\n") << "TX"
                                              << "TX1"
                                              << "<default>";
    QTest::newRow("commented key") << QByteArray("[TX]\r\n;TX1=1\r\n") << "TX"
                                   << "TX1"
                                   << "<default>";
    // A line without "=" is no entry, so the caller gets the default and not an empty value.
    QTest::newRow("key without =") << QByteArray("[TX]\r\nTX1\r\n") << "TX"
                                   << "TX1"
                                   << "<default>";
    QTest::newRow("key is not a prefix") << QByteArray("[TX]\r\nTX10=1\r\n") << "TX"
                                         << "TX1"
                                         << "<default>";
    QTest::newRow("section is not a prefix") << QByteArray("[TXA]\r\nTX1=1\r\n") << "TX"
                                             << "TX1"
                                             << "<default>";
    QTest::newRow("header with blanks") << QByteArray(" [ TX ] \r\nTX1=1\r\n") << "TX"
                                        << "TX1"
                                        << "1";
    QTest::newRow("first of equal sections, key there")
        << QByteArray("[TX]\r\nTX1=1\r\n[TX]\r\nTX1=2\r\n") << "TX"
        << "TX1"
        << "1";
    // The search does not go on to a later section of the same name. WriteString follows the same
    // rule, so a key written to the first section is the one read back.
    QTest::newRow("first of equal sections, key only in second")
        << QByteArray("[TX]\r\nTX1=1\r\n[tx]\r\nTX2=2\r\n") << "TX"
        << "TX2"
        << "<default>";
    QTest::newRow("first of equal keys") << QByteArray("[TX]\r\nTX1=1\r\nTX1=2\r\n") << "TX"
                                         << "TX1"
                                         << "1";
    QTest::newRow("CR-only") << QByteArray("[TX]\rTX1=1\rTX2=2\r[RX]\rRX1=3\r") << "RX"
                             << "RX1"
                             << "3";
    // If a lone CR did not end the line, the value would run on to "1\rTX2=2".
    QTest::newRow("CR-only key is its own line") << QByteArray("[TX]\rTX1=1\rTX2=2\r") << "TX"
                                                 << "TX1"
                                                 << "1";
    QTest::newRow("LF") << QByteArray("[TX]\nTX1=1\nTX2=2\n") << "TX"
                        << "TX2"
                        << "2";
    // CRLF, LF and CR are each recognised line by line, so a file may mix them, and the last line
    // needs no end.
    QTest::newRow("mixed ends") << QByteArray("[TX]\r\nTX1=1\nTX2=2\rTX3=3") << "TX"
                                << "TX3"
                                << "3";
    QTest::newRow("no final line end") << QByteArray("[TX]\r\nTX1=433.925") << "TX"
                                       << "TX1"
                                       << "433.925";
    QTest::newRow("Chinese names") << QByteArray("[\xB9\xAB\xCB\xBE]\r\n\xC3\xFB\xB3\xC6=Zantrovel")
                                   << kCompany << kName << "Zantrovel";
    QTest::newRow("Chinese value") << QByteArray("[TX]\r\nTX1=\xD6\xD0\xCE\xC4\r\n") << "TX"
                                   << "TX1" << QStringLiteral("中文");
    QTest::newRow("trail byte ] inside a section name")
        << QByteArray("[\x81\x5D]\r\nk=v\r\n") << QString(QChar(0x4E5A)) << "k"
        << "v";
    QTest::newRow("trail byte letter, same character")
        << QByteArray("[S]\r\n\x81\x41=v\r\n") << "S" << QString(QChar(0x4E04)) << "v";
    // Asks for the character encoded as 81 61 while the file holds 81 41. They differ only in a
    // bit that would be a case difference between ASCII letters, so a match here would mean that
    // bytes were folded.
    QTest::newRow("trail byte letter, other case is another character")
        << QByteArray("[S]\r\n\x81\x41=v\r\n") << "S" << QString(QChar(0x4E64)) << "<default>";
    QTest::newRow("full-width letters not folded")
        << QByteArray("[\xA3\xC1]\r\nk=v\r\n") << QStringLiteral("ａ") << "k"
        << "<default>";
    // Only a "[" with nothing but blanks before it on its line can open a section: after a
    // lead byte it is the second byte of a character (81 5B), and that line is an entry.
    QTest::newRow("trail byte [ opens no section")
        << QByteArray("[S]\r\n\x81[X]=1\r\nk=v\r\n") << "S" << "k" << "v";
    // The pair 81 5B decodes to one character, so the key is that character followed by "X]" and
    // its value is 1.
    QTest::newRow("trail byte [ line is an entry of its section")
        << QByteArray("[S]\r\n\x81[X]=1\r\nk=v\r\n") << "S" << QString(QChar(0x4E55)) + "X]"
        << "1";
    // Searching the raw bytes for "[X]" would find a section here; the lookup must not.
    QTest::newRow("no section of the text after a trail byte [")
        << QByteArray("[S]\r\n\x81[X]=1\r\nk=v\r\n") << "X" << "k" << "<default>";
    QTest::newRow("[ inside a value") << QByteArray("[S]\r\nk=[x]\r\nj=2\r\n") << "S" << "j"
                                      << "2";
    // The header has a tab and a space before its bracket and follows a line of two-byte
    // characters, so both the blank skipping and the byte position of the line are exercised.
    QTest::newRow("section after lines of Chinese")
        << QByteArray("[N]\r\n\xBC\xC7=\xD0\xC5\r\n\t [TX]\r\nTX1=1\r\n") << "TX" << "TX1"
        << "1";
    // The UTF-8 decoder drops a byte-order mark at the start of a line, code page 936 does not
    // (EF BB BF 5B is two characters there).
    QTest::newRow("UTF-8: mark before a section line")
        << QByteArray("\xEF\xBB\xBF[A]\r\nk=1\r\n\xEF\xBB\xBF[B]\r\nk=2\r\n") << "B" << "k"
        << "2";
    // The bracket is the second byte of a character here, so the line is an ordinary one without
    // "=". Section [A] goes on, and k=2 belongs to it.
    QTest::newRow("code page 936: those bytes open no section")
        << QByteArray("[A]\r\n\xEF\xBB\xBF[B]\r\nk=2\r\n") << "A" << "k" << "2";
    // Bytes that do not decode must not stop the search: they stand in the section before [TX] and
    // in an unfinished last line, and TX1 is still found.
    QTest::newRow("invalid bytes elsewhere")
        << QByteArray("[X]\r\n\x81\x20\xFF=\x80\r\n[TX]\r\nTX1=1\r\n\xA1") << "TX"
        << "TX1"
        << "1";
}

void PlatformProfileFileTest::readString() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString path = Path(QStringLiteral("read.ini"));
    QVERIFY(WriteAll(path, bytes));
    const TIniFile file(path);
    // A marker that no row uses as a file value, so that a missing key can be told from an empty
    // one.
    const QString def = QStringLiteral("<default>");
    QCOMPARE(file.ReadString(section, key, def), value);
    // Reading must leave the in-memory bytes exactly as they were loaded.
    QCOMPARE(file.Bytes(), bytes);
}

void PlatformProfileFileTest::missingFileReadsAsEmpty_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "missing.ini";
    QTest::newRow("missing folder") << "nowhere/missing.ini";
    QTest::newRow("no name") << "";
}

// A file that cannot be found is no error on reading: each lookup gives its default. The unnamed
// row passes a null string directly, since Path("") would name the temporary folder itself.
void PlatformProfileFileTest::missingFileReadsAsEmpty() {
    QFETCH(QString, name);
    const TIniFile file(name.isEmpty() ? QString() : Path(name));
    QCOMPARE(file.ReadString(QStringLiteral("Tx"), QStringLiteral("Tx1"), "000000"),
             QStringLiteral("000000"));
    QCOMPARE(file.Bytes(), QByteArray());
}

// These inputs would change if a save rebuilt the file from decoded lines: mixed or missing line
// ends, bytes that code page 936 cannot decode, and a NUL.
void PlatformProfileFileTest::untouchedFileSavesUnchanged_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CRLF") << QByteArray("[TX]\r\nTX1=1\r\n");
    QTest::newRow("LF") << QByteArray("[TX]\nTX1=1\n");
    QTest::newRow("CR") << QByteArray("[TX]\rTX1=1\r");
    QTest::newRow("no final line end") << QByteArray("[TX]\r\nTX1=1");
    QTest::newRow("blank lines of every kind") << QByteArray("\r\n\n\r\r\n\n\n");
    // Two line ends, a CR and then a CRLF, with an empty line between them. Reading the three
    // bytes differently could merge or add a line.
    QTest::newRow("CR before CRLF") << QByteArray("a\r\r\nb");
    QTest::newRow("invalid code page 936") << QByteArray("\x81\x20\xFF\x80\xA1\r\n\xFE");
    // The length is given because a plain C string would stop at the NUL; the five bytes are a,
    // NUL, b, CR and LF.
    QTest::newRow("NUL byte") << QByteArray("a\0b\r\n", 5);
}

void PlatformProfileFileTest::untouchedFileSavesUnchanged() {
    QFETCH(QByteArray, bytes);
    const QString path = Path(QStringLiteral("same.ini"));
    QVERIFY(WriteAll(path, bytes));
    TIniFile file(path);
    QCOMPARE(file.Bytes(), bytes);
    file.UpdateFile();
    QCOMPARE(ReadAll(path), bytes);
}

// Edits around undecodable bytes. The lone A1 is the last line of [TX] and is not blank, so it is
// closed with CRLF and TX2 goes below it; the new [RX] then follows at the end.
void PlatformProfileFileTest::invalidBytesSurviveWriteAndSave() {
    const QByteArray before = "[X]\r\nbad=\x81\x20\xFF\r\n\x81\x7F junk\r\n[TX]\r\nTX1=1\r\n\xA1";
    const QString path = Path(QStringLiteral("bad.ini"));
    QVERIFY(WriteAll(path, before));
    TIniFile file(path);
    file.WriteString(QStringLiteral("TX"), QStringLiteral("TX1"), QStringLiteral("433.92500"));
    file.WriteString(QStringLiteral("TX"), QStringLiteral("TX2"), QStringLiteral("434.00000"));
    file.WriteString(QStringLiteral("RX"), QStringLiteral("RX1"), QStringLiteral("433.92500"));
    file.UpdateFile();
    QCOMPARE(ReadAll(path), QByteArray("[X]\r\nbad=\x81\x20\xFF\r\n\x81\x7F junk\r\n[TX]\r\n"
                                       "TX1=433.92500\r\n\xA1\r\nTX2=434.00000\r\n"
                                       "[RX]\r\nRX1=433.92500\r\n"));
}

void PlatformProfileFileTest::megabyteValue() {
    // Each piece is 10 characters, and the loop stops at 104858 pieces, or 1048580 characters. In
    // code page 936 a piece takes 11 bytes, so the value is 1153438 bytes, above 1 MiB and below
    // the 4 MiB limit on loading.
    QString value;
    while (value.size() < (1 << 20)) value += QStringLiteral("433.92500频");
    const QString path = Path(QStringLiteral("big.ini"));
    {
        TIniFile file(path);
        file.WriteString(QStringLiteral("TX"), QStringLiteral("TX1"), value);
        file.WriteString(QStringLiteral("TX"), QStringLiteral("TX2"), QStringLiteral("434"));
        file.UpdateFile();
    }
    QVERIFY(QFileInfo(path).size() > (1 << 20));
    TIniFile file(path);
    QCOMPARE(file.ReadString(QStringLiteral("Tx"), QStringLiteral("Tx1"), QString()), value);
    // The short key after the long line must still be found, so the long value has not been cut or
    // run into it.
    QCOMPARE(file.ReadString(QStringLiteral("Tx"), QStringLiteral("Tx2"), QString()),
             QStringLiteral("434"));
    // Replaces the long line by one that is a character longer, which moves everything behind it.
    file.WriteString(QStringLiteral("TX"), QStringLiteral("TX1"), value + u'x');
    file.UpdateFile();
    // Read through a new object, so the value comes from the saved file.
    QCOMPARE(TIniFile(path).ReadString(QStringLiteral("TX"), QStringLiteral("TX1"), QString()),
             value + u'x');
}

// An existing key is replaced in its line, TX5 is kept, and the section that was missing goes to
// the end of the file, although it was written first.
void PlatformProfileFileTest::saveOverExistingFile() {
    const QString path = Path(QStringLiteral("table.ini"));
    QVERIFY(WriteAll(path, "[TX]\r\nTX1=433.92500\r\nTX5=440.00000\r\n"));
    TIniFile file(path);
    file.WriteString(kCompany, kName, QStringLiteral("Zantrovel"));
    file.WriteString(QStringLiteral("TX"), QStringLiteral("TX1"), QStringLiteral("450.00000"));
    file.UpdateFile();
    QCOMPARE(ReadAll(path), QByteArray("[TX]\r\nTX1=450.00000\r\nTX5=440.00000\r\n"
                                       "[\xB9\xAB\xCB\xBE]\r\n\xC3\xFB\xB3\xC6=Zantrovel\r\n"));
    // The save must leave no temporary file beside the table.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"table.ini"});
}

// Each row makes the save fail in another way. A cause that is not empty means that the file is
// refused as unusable, and then the first write throws as well; with an empty cause only the save
// throws.
void PlatformProfileFileTest::saveFailure_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("locked");  // "file", "folder" or "" (no permission change)
    QTest::addColumn<int>("permissions");
    QTest::addColumn<QString>("cause");  // after "Unable to write to <file>", for a refusal
    const int readOnly = int(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);  // 0444
    // 0555: the folder can be entered and listed, but no file can be created or renamed in it.
    const int searchable = readOnly | int(QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    QTest::newRow("folder does not exist") << "nowhere/table.ini"
                                           << "" << 0 << "";
    QTest::newRow("name is a folder") << "sub"
                                      << "" << 0 << ": not a regular file";
    // Replacing a file by renaming needs write permission on the folder only, so a save could get
    // past a read-only file. It is expected to respect the file's mode and refuse.
    QTest::newRow("read-only file") << "table.ini"
                                    << "file" << readOnly << "";
    // Mode 0444 on a folder takes away the right to enter it, so even an existing file in it
    // cannot be reached by name.
    QTest::newRow("read-only folder") << "sub/table.ini"
                                      << "folder" << readOnly << "";
    // The file itself could be written in place here; a save must not fall back to that.
    QTest::newRow("folder without write permission") << "sub/table.ini"
                                                     << "folder" << searchable << "";
}

void PlatformProfileFileTest::saveFailure() {
    QFETCH(QString, name);
    QFETCH(QString, locked);
    QFETCH(int, permissions);
    QFETCH(QString, cause);
#ifdef Q_OS_UNIX
    // Root passes permission checks, so the save would succeed and the row would fail for the
    // wrong reason.
    if (!locked.isEmpty() && geteuid() == 0)
        QSKIP("running as root, which may write to read-only files and folders");
#else
    if (locked == QLatin1String("folder")) QSKIP("folder permissions are not POSIX modes here");
#endif
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("sub")));
    const QString path = Path(name);
    const QString folder = QFileInfo(path).absolutePath();
    const bool folderExisted = QFileInfo::exists(folder);
    const QByteArray old = "[TX]\r\nTX1=433.92500\r\n";
    // True for the rows that need a table on disk beforehand; it leaves out the missing folder and
    // the name that is itself a folder.
    const bool fileExists = folderExisted && !QFileInfo(path).isDir();
    if (fileExists) QVERIFY(WriteAll(path, old));

    TIniFile file(path);
    QString writeMessage;
    // The edit is made while the permissions are still normal, so that in the permission rows a
    // failure can come from UpdateFile alone.
    try {
        file.WriteString(kCompany, kName, QStringLiteral("Zantrovel"));
    } catch (const EIniFileException& e) {
        writeMessage = e.Message();  // a folder is refused at the first write
    }
    // Taken before the lock, while the folder can still be listed. For a missing folder the list
    // is empty.
    const QStringList entriesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);
    const QString target = locked == QLatin1String("file") ? path : folder;
    QFile::Permissions restore;
    if (!locked.isEmpty()) {
        restore = QFile::permissions(target);
        QVERIFY(QFile::setPermissions(target, QFile::Permissions(permissions)));
    }

    QString message;
    try {
        file.UpdateFile();
    } catch (const EIniFileException& e) {
        message = e.Message();
    }
    // Restored before the comparisons: they must read the file and list the folder, a failed one
    // returns early, and the temporary folder has to be removable.
    if (!locked.isEmpty()) QVERIFY(QFile::setPermissions(target, restore));

    const QString expected = QStringLiteral("Unable to write to %1").arg(path) + cause;
    // If UpdateFile did not throw, message is empty and this comparison fails.
    QCOMPARE(message, expected);
    QCOMPARE(writeMessage, cause.isEmpty() ? QString() : expected);
    if (fileExists) QCOMPARE(ReadAll(path), old);
    // A save must not create a missing folder on its way to failing.
    QCOMPARE(QFileInfo::exists(folder), folderExisted);
    // Hidden entries are included so that a leftover temporary file would be noticed whatever its
    // name.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), entriesBefore);
}

// A file that exists but is no table file: refused on load and on save with its cause, at
// once, and left as it was.
void PlatformProfileFileTest::unusableFileIsRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");  // empty: the file is used
    QTest::newRow("a folder") << "folder"
                              << "not a regular file";
    QTest::newRow("one byte over 4 MiB") << "over"
                                         << "larger than 4 MiB";
    // The limit itself is still allowed; only a larger file is refused.
    QTest::newRow("exactly 4 MiB") << "limit"
                                   << "";
#ifdef Q_OS_UNIX
    QTest::newRow("FIFO") << "fifo"
                          << "not a regular file";
    QTest::newRow("link to a FIFO") << "link to fifo"
                                    << "not a regular file";
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "not a regular file";
    QTest::newRow("character device made here") << "device"
                                                << "not a regular file";
#endif
}

void PlatformProfileFileTest::unusableFileIsRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    QString path = Path(QStringLiteral("table.ini"));
    const QByteArray limit(4 * 1024 * 1024, 'x');
    if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "over" || kind == "limit") {
        // The text before the filler is 12 bytes: 5 for the header line, 6 for the entry line and
        // 1 for ";". The filler is therefore 4194304 - 12 bytes, plus one when kind is "over",
        // because the bool adds 0 or 1. The filler is one long comment line.
        QVERIFY(WriteAll(path, "[TX]\nTX1=1\n;" + limit.left(limit.size() - 12 + (kind == "over"))));
        QCOMPARE(QFileInfo(path).size(), limit.size() + (kind == "over"));
    } else if (kind == "/dev/zero") {
        path = kind;
    }
#ifdef Q_OS_UNIX
    if (kind == "fifo" || kind == "link to fifo") {
        QVERIFY(mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600) == 0);
        if (kind == "fifo")
            path = Path("fifo");
        else
            QVERIFY(QFile::link(Path("fifo"), path));
    }
    if (kind == "device" &&
        mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        QSKIP(qPrintable("cannot make a device node (needs root): " + qt_error_string(errno)));
#endif
    const QFileInfo before(path);
    // Only a regular file is read here: reading the FIFO could block and reading /dev/zero would
    // not end.
    const QByteArray bytesBefore = before.isFile() ? ReadAll(path) : QByteArray();

    // Should a load block on the FIFO, a writer that opens and closes it ends the wait, so the
    // test fails on its time instead of hanging.
    std::promise<void> done;
    std::thread unblocker([&path, finished = done.get_future()] {
        // Returns early once the test signals that it is done; the two seconds run out only if a
        // load is stuck.
        if (finished.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return;
#ifdef Q_OS_UNIX
        // With O_NONBLOCK the open fails at once if nobody is reading the FIFO, so this thread
        // cannot get stuck. If a reader is waiting, the open and close give it an end of file.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
#endif
    });
    // Runs on every way out, including the early return of a failed check, because destroying a
    // thread that is still joinable ends the program. The promise is set first, so that the join
    // does not sit out the two seconds.
    const auto joinUnblocker = qScopeGuard([&] {
        done.set_value();
        unblocker.join();
    });

    QElapsedTimer clock;
    clock.start();
    TIniFile file(path);
    QStringList messages;
    // Catches per action, so that a refused read does not keep the write and the save from being
    // tried. The messages are collected in call order.
    auto record = [&](auto&& action) {
        try {
            action();
        } catch (const EIniFileException& e) {
            messages << e.Message();
        }
    };
    record([&] { file.ReadString(QStringLiteral("TX"), QStringLiteral("TX1"), QString()); });
    record([&] { file.WriteString(QStringLiteral("TX"), QStringLiteral("TX1"), QStringLiteral("2")); });
    // Called even after the write was refused: the save must refuse too, and not replace the
    // unusable file with an empty table.
    record([&] { file.UpdateFile(); });
    // Taken before the checks below, so that reading back 4 MiB is not counted.
    const qint64 elapsed = clock.elapsed();

    if (cause.isEmpty()) {
        QCOMPARE(messages, QStringList());
        // The new value is as long as the old one, so the file stays exactly at the limit after
        // the edit.
        QVERIFY(ReadAll(path).startsWith("[TX]\nTX1=2\n;xxx"));
    } else {
        QCOMPARE(messages, (QStringList{QStringLiteral("Unable to read %1: %2").arg(path, cause),
                                        QStringLiteral("Unable to write to %1: %2").arg(path, cause),
                                        QStringLiteral("Unable to write to %1: %2").arg(path, cause)}));
        // The path must still be the same kind of thing; a save that renamed a new file over it
        // would have turned the FIFO, link or device into a regular file.
        const QFileInfo after(path);
        QCOMPARE(after.isFile(), before.isFile());
        QCOMPARE(after.isDir(), before.isDir());
        QCOMPARE(after.isSymLink(), before.isSymLink());
        if (before.isFile()) QCOMPARE(ReadAll(path), bytesBefore);
#ifdef Q_OS_UNIX
        // lstat looks at the path itself. For the link to a FIFO it would report the link, so the
        // type check covers just the plain FIFO and the devices.
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0);
        if (kind == "fifo") QVERIFY(S_ISFIFO(st.st_mode));
        if (kind == "device" || kind == "/dev/zero") QVERIFY(S_ISCHR(st.st_mode));
#endif
    }
    // A load that waited for the helper thread would take at least two seconds, so one second
    // separates an immediate refusal from a blocked one.
    QVERIFY2(elapsed < 1000, qPrintable(QString("took %1 ms").arg(elapsed)));
}

// Texts that would break the file's lines, or that the file cannot store as they are, are
// refused with the first write; nothing changes, and a save writes the file as it was.
void PlatformProfileFileTest::textsThatBreakTheFileAreRefused_data() {
    // The section and key are part of each row because they are checked like the value, and the
    // message says which of the three was refused.
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("cause");
    const QString control = QStringLiteral("holds a line break or another control character");
    const QString value = QStringLiteral("the value of TX1 in [TX] ") + control;
    // Stored as it is, this value would put "[RX]" on a line of its own and so open a section.
    QTest::newRow("LF") << "TX" << "TX1" << "1\n[RX]" << value;
    QTest::newRow("CR") << "TX" << "TX1" << "1\r" << value;
    QTest::newRow("CRLF") << "TX" << "TX1" << "433.925\r\n" << value;
    // Tabs around a value are dropped when reading, but one inside a written value counts as a
    // control character and is refused.
    QTest::newRow("tab inside") << "TX" << "TX1" << "433\t925" << value;
    // Built from a QChar because a string literal would end at the NUL.
    QTest::newRow("NUL") << "TX" << "TX1" << QString(QChar(0)) + "1" << value;
    QTest::newRow("escape") << "TX" << "TX1" << "\x1B[2J" << value;
    QTest::newRow("DEL") << "TX" << "TX1" << "1\x7F" << value;
    // U+0085 and U+2028 are line breaks in Unicode though not ASCII control characters, so a check
    // for codes below 0x20 would miss them.
    QTest::newRow("next line U+0085") << "TX" << "TX1" << QString(QChar(0x85)) << value;
    QTest::newRow("line separator U+2028") << "TX" << "TX1" << QString(QChar(0x2028)) << value;
    QTest::newRow("line break in the key") << "TX" << "TX1\nTX2" << "1"
                                           << "a key name " + control;
    QTest::newRow("line break in the section") << "TX]\n[RX" << "TX1" << "1"
                                               << "a section name " + control;
    QTest::newRow("emoji") << "TX" << "TX1" << QStringLiteral("433😀") << QStringLiteral(
        "the value of TX1 in [TX] holds a character that code page 936 cannot store");
    QTest::newRow("Hangul") << "TX" << "TX1" << QStringLiteral("주파수") << QStringLiteral(
        "the value of TX1 in [TX] holds a character that code page 936 cannot store");
    // Half of a surrogate pair is no character at all, so no encoding can store it; it is reported
    // like any other character outside the code page.
    QTest::newRow("lone surrogate") << "TX" << "TX1" << QString(QChar(0xD800)) << QStringLiteral(
        "the value of TX1 in [TX] holds a character that code page 936 cannot store");
}

void PlatformProfileFileTest::textsThatBreakTheFileAreRefused() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, cause);
    const QString path = Path(QStringLiteral("table.ini"));
    const QByteArray old = "[TX]\r\nTX1=433.92500\r\n[RX]\r\nRX1=433.92500\r\n";
    QVERIFY(WriteAll(path, old));
    TIniFile file(path);
    QString message;
    try {
        file.WriteString(section, key, value);
    } catch (const EIniFileException& e) {
        message = e.Message();
    }
    QCOMPARE(message, QStringLiteral("Unable to write to %1: %2").arg(path, cause));
    // The refused write must leave nothing behind: the bytes, the readable value and the later
    // save are all as before.
    QCOMPARE(file.Bytes(), old);
    QCOMPARE(file.ReadString(QStringLiteral("TX"), QStringLiteral("TX1"), QString()),
             QStringLiteral("433.92500"));
    file.UpdateFile();
    QCOMPARE(ReadAll(path), old);
}

// "\xEF\xBB\xBF" opens a file a Windows editor saved as UTF-8: the mark is skipped on load and
// kept on save, and the lines are UTF-8 ("公司" E5 85 AC E5 8F B8, "名称" E5 90 8D E7 A7 B0).
void PlatformProfileFileTest::byteOrderMark_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<Write>>("writes");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("first section found")
        << QByteArray("\xEF\xBB\xBF[TX]\r\nTX1=1\r\n")
        << QList<Write>{{"TX", "TX1", "9"}, {"TX", "TX2", "2"}}
        << QByteArray("\xEF\xBB\xBF[TX]\r\nTX1=9\r\nTX2=2\r\n");
    // Both old and new text must be UTF-8: the existing names are found by decoding them that way,
    // and "频" is written as the three bytes E9 A2 91 and not in code page 936.
    QTest::newRow("UTF-8 names found again")
        << QByteArray("\xEF\xBB\xBF[\xE5\x85\xAC\xE5\x8F\xB8]\r\n\xE5\x90\x8D\xE7\xA7\xB0=old\r\n")
        << QList<Write>{{kCompany, kName, "Zantrovel"}, {"TX", "TX1", QStringLiteral("频")}}
        << QByteArray("\xEF\xBB\xBF[\xE5\x85\xAC\xE5\x8F\xB8]\r\n\xE5\x90\x8D\xE7\xA7\xB0=Zantrovel\r\n"
                      "[TX]\r\nTX1=\xE9\xA2\x91\r\n");
    // A file with the mark and nothing else still fixes the encoding, and the first section starts
    // directly after the mark.
    QTest::newRow("only the mark") << QByteArray("\xEF\xBB\xBF") << QList<Write>{{"TX", "TX1", "1"}}
                                   << QByteArray("\xEF\xBB\xBF[TX]\r\nTX1=1\r\n");
    QTest::newRow("mark untouched")
        << QByteArray("\xEF\xBB\xBF; x\n[TX]\nTX1=1") << QList<Write>{}
        << QByteArray("\xEF\xBB\xBF; x\n[TX]\nTX1=1");
}

void PlatformProfileFileTest::byteOrderMark() {
    QFETCH(QByteArray, before);
    QFETCH(QList<Write>, writes);
    QFETCH(QByteArray, after);
    const QString path = Path(QStringLiteral("bom.ini"));
    QVERIFY(WriteAll(path, before));
    TIniFile file(path);
    // Some rows hold no TX1=1, so this lookup is limited to those that do. It fails if the mark is
    // taken as part of the first line, since the header would then not start with "[".
    if (before.contains("TX1=1"))
        QCOMPARE(file.ReadString(QStringLiteral("Tx"), QStringLiteral("Tx1"), QString()),
                 QStringLiteral("1"));
    for (const Write& write : writes) file.WriteString(write.section, write.key, write.value);
    file.UpdateFile();
    QCOMPARE(ReadAll(path), after);
    // Loads the result again, so the saved mark must lead the reader to the same encoding that the
    // writer used.
    const TIniFile reread(path);
    for (const Write& write : writes)
        QCOMPARE(reread.ReadString(write.section, write.key, QString()), write.value);
}

// The save replaces the file by a new one (a new inode): it gets the old file's owner, group
// and mode, and another hard link of the old file keeps the old content.
void PlatformProfileFileTest::saveKeepsOwnerAndMode() {
#ifndef Q_OS_UNIX
    QSKIP("owners and modes are POSIX");
#else
    const QString path = Path(QStringLiteral("table.ini"));
    const QByteArray old = "[TX]\r\nTX1=1\r\n";
    QVERIFY(WriteAll(path, old));
    const QByteArray name = QFile::encodeName(path);
    const bool root = geteuid() == 0;
    // Root gives the file to another id, so keeping the owner takes a real change on the new file.
    // Any other user may not give files away, so the row then uses that user's own ids.
    const uid_t owner = root ? 65534 : geteuid();
    const gid_t group = root ? 65534 : getegid();
    QVERIFY(::chown(name.constData(), owner, group) == 0);
    QVERIFY(::chmod(name.constData(), 0640) == 0);
    // A second name for the old inode. Writing in place would change what both names show;
    // replacing the file leaves this one with the old content.
    QVERIFY(::link(name.constData(), QFile::encodeName(Path("other.ini")).constData()) == 0);
    struct stat before;
    QVERIFY(::stat(name.constData(), &before) == 0);

    const mode_t oldMask = umask(0077);  // a new file would be 0600 by default here
    TIniFile file(path);
    file.WriteString(QStringLiteral("TX"), QStringLiteral("TX1"), QStringLiteral("2"));
    file.UpdateFile();
    // The mask belongs to the whole process, so it is put back for the tests that follow.
    umask(oldMask);

    struct stat after;
    QVERIFY(::stat(name.constData(), &after) == 0);
    // Only the permission bits are compared; the file type bits in st_mode are masked off. Under
    // the 0077 mask, 0640 can result only if the save sets the mode itself.
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
    QCOMPARE(after.st_uid, owner);
    QCOMPARE(after.st_gid, group);
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(ReadAll(path), QByteArray("[TX]\r\nTX1=2\r\n"));
    QCOMPARE(ReadAll(Path("other.ini")), old);
#endif
}

// A link is followed only when this user or root owns it, whatever folder it stands in.
void PlatformProfileFileTest::linkPlantedInSharedFolder_data() {
    // The outcome follows the link's owner alone: in these rows a link owned by 65534 is refused,
    // and this user's own link is followed, with the folder's owner, its sticky bit and its write
    // permission varied to show that they do not matter.
    QTest::addColumn<int>("linkOwner");    // -1: this user
    QTest::addColumn<int>("folderOwner");  // -1: this user
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("refused");
    QTest::newRow("another user's link in a sticky shared folder") << 65534 << -1 << 01777 << true;
    QTest::newRow("own link in a sticky shared folder") << -1 << -1 << 01777 << false;
    QTest::newRow("the folder owner's link") << 65534 << 65534 << 01777 << true;
    QTest::newRow("another user's link, folder not sticky") << 65534 << -1 << 0777 << true;
    QTest::newRow("another user's link, sticky folder not shared") << 65534 << -1 << 01755 << true;
    QTest::newRow("another user's link in their own folder") << 65534 << 65534 << 0755 << true;
    QTest::newRow("own link in another user's folder") << -1 << 65534 << 0755 << false;
}

void PlatformProfileFileTest::linkPlantedInSharedFolder() {
#ifndef Q_OS_UNIX
    QSKIP("symbolic-link owners are POSIX");
#else
    QFETCH(int, linkOwner);
    QFETCH(int, folderOwner);
    QFETCH(int, folderMode);
    QFETCH(bool, refused);
    if (geteuid() != 0) QSKIP("giving a link or a folder to another user needs root");
    const QString shared = Path(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(shared));
    const QString target = Path(QStringLiteral("secret.ini"));
    const QByteArray old = "[X]\r\nk=v\r\n";
    QVERIFY(WriteAll(target, old));
    const QString link = shared + QStringLiteral("/table.ini");
    QVERIFY(QFile::link(target, link));
    const QByteArray linkName = QFile::encodeName(link);
    // lchown changes the link itself; chown would follow it and hand over the target instead.
    if (linkOwner >= 0) QVERIFY(::lchown(linkName.constData(), linkOwner, linkOwner) == 0);
    const QByteArray folderName = QFile::encodeName(shared);
    if (folderOwner >= 0) QVERIFY(::chown(folderName.constData(), folderOwner, folderOwner) == 0);
    // Set with chmod, because the mode given by mkdir is narrowed by the process mask.
    QVERIFY(::chmod(folderName.constData(), folderMode) == 0);

    QStringList messages;
    TIniFile file(link);
    try {
        file.ReadString(QStringLiteral("X"), QStringLiteral("k"), QString());
    } catch (const EIniFileException& e) {
        messages << e.Message();
    }
    // One block for both calls: if the write is refused, the save is skipped, so a refused link
    // gives two messages in all, one for reading and one for writing.
    try {
        file.WriteString(QStringLiteral("TX"), QStringLiteral("TX1"), QStringLiteral("1"));
        file.UpdateFile();
    } catch (const EIniFileException& e) {
        messages << e.Message();
    }
    const QString cause =
        QStringLiteral("a symbolic link that another user owns in a shared folder (%1)").arg(link);
    if (refused) {
        QCOMPARE(messages, (QStringList{QStringLiteral("Unable to read %1: %2").arg(link, cause),
                                        QStringLiteral("Unable to write to %1: %2").arg(link, cause)}));
        QCOMPARE(ReadAll(target), old);
    } else {
        QCOMPARE(messages, QStringList());
        // The accepted link is followed to its target, which gets the new section after its old
        // content.
        QCOMPARE(ReadAll(target), old + "[TX]\r\nTX1=1\r\n");
    }
    // The save replaces the target and not the link, so the link must still be there.
    QVERIFY(QFileInfo(link).isSymLink());
#endif
}

// Another user swaps what the save checked between the check and the replace (the hook runs
// right after the check): the file itself for a link to a victim file, or its folder for a
// link to the victim's folder. The victim keeps its bytes, owner and mode, and the table lands
// where the check found its place.
void PlatformProfileFileTest::swapAfterTheCheckReachesNoOtherFile_data() {
    QTest::addColumn<bool>("swapFolder");
    QTest::newRow("the file swapped for a link") << false;
    QTest::newRow("its folder swapped for a link") << true;
}

void PlatformProfileFileTest::swapAfterTheCheckReachesNoOtherFile() {
#ifndef Q_OS_LINUX
    QSKIP("the checked walk is Linux's");
#else
    QFETCH(bool, swapFolder);
    const bool root = geteuid() == 0;
    const QString shared = Path(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared + QStringLiteral("/sub")));
    // A folder that everyone may write to, with the sticky bit, is the shared setting in which the
    // swap is staged.
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    const QString victimFolder = Path(QStringLiteral("private"));
    QVERIFY(QDir().mkdir(victimFolder));
    const QString victim = victimFolder + QStringLiteral("/table.ini");
    const QByteArray secret = "[Keys]\r\nsecret=1\r\n";
    QVERIFY(WriteAll(victim, secret));
    // The victim's mode differs from the table's 0666, so a mode copied onto the wrong file would
    // show up below.
    QVERIFY(::chmod(QFile::encodeName(victim).constData(), 0600) == 0);
    struct stat victimBefore;
    QVERIFY(::stat(QFile::encodeName(victim).constData(), &victimBefore) == 0);
    const QString path = shared + QStringLiteral("/sub/table.ini");
    QVERIFY(WriteAll(path, "[TX]\r\nTX1=1\r\n"));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);

    // Creates the link and, when running as root, gives the link itself to another user, so that
    // it looks like that user's work. It returns false if either step fails.
    auto planted = [&](const QString& target, const QString& link) {
        if (!QFile::link(target, link)) return false;
        return !root || ::lchown(QFile::encodeName(link).constData(), 65534, 65534) == 0;
    };
    bool swapped = false;
    // Performs the swap during UpdateFile. The folder case moves the real folder aside and puts a
    // link to the victim's folder under its old name, so that the same path now leads elsewhere.
    SetAfterTargetCheckedHook([&](const QString&) {
        if (swapFolder)
            swapped =
                QDir().rename(shared + QStringLiteral("/sub"), shared + QStringLiteral("/moved")) &&
                planted(victimFolder, shared + QStringLiteral("/sub"));
        else
            swapped = QFile::remove(path) && planted(victim, path);
    });
    // The hook is global and refers to locals of this test, so it must be cleared before they go.
    // This guard is declared after them and therefore runs first, even when a check fails.
    const auto unhook = qScopeGuard([] { SetAfterTargetCheckedHook({}); });
    TIniFile file(path);
    file.WriteString(QStringLiteral("TX"), QStringLiteral("TX1"), QStringLiteral("2"));
    file.UpdateFile();
    // Shows that the hook ran and that each step of the swap worked; without it the checks below
    // could pass with nothing swapped.
    QVERIFY(swapped);

    QCOMPARE(ReadAll(victim), secret);
    struct stat victimAfter;
    QVERIFY(::stat(QFile::encodeName(victim).constData(), &victimAfter) == 0);
    // An unchanged inode means that the victim was not replaced, even by a file with the same
    // bytes.
    QCOMPARE(victimAfter.st_ino, victimBefore.st_ino);
    QCOMPARE(victimAfter.st_uid, victimBefore.st_uid);
    QCOMPARE(victimAfter.st_mode, victimBefore.st_mode);
    // Nothing may be left in the victim's folder either, such as a temporary file created through
    // the swapped path.
    QCOMPARE(QDir(victimFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"table.ini"});
    // In the folder case the save stays with the folder it checked, which is now called "moved".
    // In the file case the new table takes the place of the planted link.
    const QString landed = swapFolder ? shared + QStringLiteral("/moved/table.ini") : path;
    // Checked apart from the content because ReadAll would follow a link and could not tell the
    // difference.
    QVERIFY(!QFileInfo(landed).isSymLink());
    QCOMPARE(ReadAll(landed), QByteArray("[TX]\r\nTX1=2\r\n"));
#endif
}

QTEST_APPLESS_MAIN(PlatformProfileFileTest)
#include "platform_profilefile.moc"
