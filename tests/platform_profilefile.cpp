/*
 * Checks TIniFile at the level of exact bytes: how it looks up names, where it puts new lines,
 * which bytes it leaves alone and what a failed save leaves behind. Most cases put raw bytes on
 * disk, load them with a TIniFile, act on it and compare Bytes() with the expected result. Edits
 * stay in memory until UpdateFile, so tests that save also compare the file itself. Tests with
 * many cases take their rows from a function of the same name ending in _data. The cases share
 * nothing but a temporary folder, which init replaces before each of them.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "errors.h"
#include "profilefile.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Bytes are written out in code page 936: "公司" B9 AB CB BE, "名称" C3 FB B3 C6,
// "其他" C6 E4 CB FB, "中文" D6 D0 CE C4, "注释" D7 A2 CA CD, "Ａ" A3 C1, "ａ" A3 E1.
namespace {

const QString kCompany = QStringLiteral("公司");
const QString kName = QStringLiteral("名称");

// A file that can't be opened gives the same empty result as an empty file, so only a comparison
// with non-empty bytes also proves that the file exists.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opened without the Text flag, so that CR and LF reach the disk as given on every platform.
// WriteOnly creates the file or empties an existing one, but does not create a missing folder.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Arguments of one WriteString call, kept as data so that a row can list several calls in order.
struct Write {
    QString section;
    QString key;
    QString value;
};

}  // namespace

// QFETCH and addColumn need QList<Write> to be a known metatype. The macro specializes a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Write>)

class PlatformProfileFileTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before every test function and again before every data row, so that no
    // row sees files left by another.
    void init();
    void writesTableFromScratch();
    void writeString_data();
    void writeString();
    void readString_data();
    void readString();
    void missingOrUnreadableFileReadsAsEmpty_data();
    void missingOrUnreadableFileReadsAsEmpty();
    void untouchedFileSavesUnchanged_data();
    void untouchedFileSavesUnchanged();
    void invalidBytesSurviveWriteAndSave();
    void megabyteValue();
    void saveOverExistingFile();
    void saveFailure_data();
    void saveFailure();

  private:
    // Expects a name relative to the temporary folder. The name may contain a subfolder, which is
    // not created here.
    QString Path(const QString& name) const { return dir_->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void PlatformProfileFileTest::init() {
    // The assignment destroys the previous QTemporaryDir, which removes its folder with all that
    // the last case left in it. This is why a case must not leave that folder locked.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Starts from a path with no file behind it, which must act as an empty table and not as an error.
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
    // Sections and keys come out in the order of their first write, not sorted: TX17 follows TX2
    // because it was written after it. Names and values are encoded in code page 936 and each line
    // ends in CRLF.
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
    QCOMPARE(file.Bytes(), expected);
    QVERIFY(!QFile::exists(path));  // nothing on disk before the save
    file.UpdateFile();
    QCOMPARE(ReadAll(path), expected);

    // A second object has to load the saved file, so these reads can't be answered from the memory
    // of the first one.
    const TIniFile reread(path);
    QCOMPARE(reread.ReadString(kCompany, kName, QString()), QStringLiteral("Zantrovel"));
    // Asks for Tx and Tx17 although the file holds TX and TX17: ASCII case doesn't matter in
    // section or key names.
    QCOMPARE(reread.ReadString(QStringLiteral("Tx"), QStringLiteral("Tx17"), QString()),
             QStringLiteral("450.12500"));
    // RX3 was not written, so the default must come back unchanged.
    QCOMPARE(reread.ReadString(QStringLiteral("Rx"), QStringLiteral("Rx3"), "000000"),
             QStringLiteral("000000"));
}

// Each row gives the file's bytes, the writes to apply and the exact bytes expected afterwards.
// Anything in "after" that the writes don't account for must equal "before", down to blanks and
// line ends.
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
    // A replaced line keeps its own line end, here LF. Only lines that are added get CRLF.
    QTest::newRow("replace keeps the line's LF")
        << QByteArray("[TX]\nTX1=1\nTX2=2\n") << one(tx, "TX1", "9")
        << QByteArray("[TX]\nTX1=9\nTX2=2\n");
    // Replacing must not add a line end either: the last line had none and still has none.
    QTest::newRow("replace keeps a missing last line end")
        << QByteArray("[TX]\r\nTX1=1") << one(tx, "TX1", "9") << QByteArray("[TX]\r\nTX1=9");
    // The whole line is rebuilt as key=value in the caller's spelling, so the indent and the
    // blanks around "=" go away and tx1 becomes TX1. The header is not rewritten and stays [tx].
    QTest::newRow("replace matches other case and blanks")
        << QByteArray("[tx]\r\n  tx1 = 1 \r\n") << one(tx, "TX1", "9")
        << QByteArray("[tx]\r\nTX1=9\r\n");
    QTest::newRow("append at end of section")
        << QByteArray("[TX]\r\nTX1=1\r\n[RX]\r\nRX1=1\r\n") << one(tx, "TX2", "2")
        << QByteArray("[TX]\r\nTX1=1\r\nTX2=2\r\n[RX]\r\nRX1=1\r\n");
    // The new key goes after the last line of the section that isn't blank, so the gap before [RX]
    // stays a gap. A line holding only spaces counts as blank too.
    QTest::newRow("append before blank lines")
        << QByteArray("[TX]\r\nTX1=1\r\n\r\n  \r\n[RX]\r\n") << one(tx, "TX2", "2")
        << QByteArray("[TX]\r\nTX1=1\r\nTX2=2\r\n\r\n  \r\n[RX]\r\n");
    // A comment is not a blank line, so the new key goes below it.
    QTest::newRow("append after a comment of the section")
        << QByteArray("[TX]\r\nTX1=1\r\n;\xD7\xA2\xCA\xCD\r\n[RX]\r\n") << one(tx, "TX2", "2")
        << QByteArray("[TX]\r\nTX1=1\r\n;\xD7\xA2\xCA\xCD\r\nTX2=2\r\n[RX]\r\n");
    QTest::newRow("append to empty section")
        << QByteArray("[TX]\r\n[RX]\r\n") << one(tx, "TX2", "2")
        << QByteArray("[TX]\r\nTX2=2\r\n[RX]\r\n");
    // The unfinished last line has to be closed first; otherwise the two entries would run
    // together as TX1=1TX2=2.
    QTest::newRow("append to last section without last line end")
        << QByteArray("[TX]\r\nTX1=1") << one(tx, "TX2", "2")
        << QByteArray("[TX]\r\nTX1=1\r\nTX2=2\r\n");
    QTest::newRow("append to a header without line end")
        << QByteArray("[TX]") << one(tx, "TX2", "2") << QByteArray("[TX]\r\nTX2=2\r\n");
    // A lone CR ends a line, so [RX] is found as a header of its own. The added line still gets
    // CRLF, which leaves the file with mixed ends.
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
    // The open last line is closed with CRLF even where the rest of the file uses CR alone.
    QTest::newRow("new section after CR-only last line without end")
        << QByteArray("[TX]\rTX1=1") << one(rx, "RX1", "1")
        << QByteArray("[TX]\rTX1=1\r\n[RX]\r\nRX1=1\r\n");
    QTest::newRow("empty file") << QByteArray() << one(tx, "TX1", "1")
                                << QByteArray("[TX]\r\nTX1=1\r\n");
    QTest::newRow("key of another section is not the key")
        << QByteArray("[RX]\r\nTX1=1\r\n") << one(tx, "TX1", "9")
        << QByteArray("[RX]\r\nTX1=1\r\n[TX]\r\nTX1=9\r\n");
    // Lines above the first header belong to no section, so TX1=1 stays and a second TX1 is added
    // under [TX].
    QTest::newRow("key before every section is not the key")
        << QByteArray("TX1=1\r\n[TX]\r\n") << one(tx, "TX1", "9")
        << QByteArray("TX1=1\r\n[TX]\r\nTX1=9\r\n");
    QTest::newRow("commented-out key is not the key")
        << QByteArray("[TX]\r\n;TX1=1\r\n") << one(tx, "TX1", "9")
        << QByteArray("[TX]\r\n;TX1=1\r\nTX1=9\r\n");
    QTest::newRow("header with blanks")
        << QByteArray("  [ TX ]  \r\nTX1=1\r\n") << one(tx, "TX1", "9")
        << QByteArray("  [ TX ]  \r\nTX1=9\r\n");
    // The search for a key ends with the first section of that name. TX2=5 under the later [Tx] is
    // neither found nor changed, and the new TX2 goes into the first [TX].
    QTest::newRow("first of two equal sections takes a new key")
        << QByteArray("[TX]\r\nTX1=1\r\n[RX]\r\n[Tx]\r\nTX2=5\r\n") << one(tx, "TX2", "2")
        << QByteArray("[TX]\r\nTX1=1\r\nTX2=2\r\n[RX]\r\n[Tx]\r\nTX2=5\r\n");
    QTest::newRow("first of two equal sections is replaced in")
        << QByteArray("[TX]\r\nTX1=1\r\n[TX]\r\nTX1=5\r\n") << one(tx, "TX1", "9")
        << QByteArray("[TX]\r\nTX1=9\r\n[TX]\r\nTX1=5\r\n");
    QTest::newRow("first of two equal keys is replaced")
        << QByteArray("[TX]\r\nTX1=1\r\nTX1=5\r\n") << one(tx, "TX1", "9")
        << QByteArray("[TX]\r\nTX1=9\r\nTX1=5\r\n");
    // Two writes in a row: TX1 is replaced, then TX2 is put in before the blank line. The inline
    // "; x", the repeated section with its own TX1=7 and the final LF must all come through
    // unchanged.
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
    // U+4E64 is encoded as 81 61, which differs from the 81 41 in the file only in the ASCII case
    // bit of the second byte. Folding case on bytes would take them for the same key and overwrite
    // the line; instead a second key is added.
    QTest::newRow("trail byte letters are not folded")
        << QByteArray("[S]\r\n\x81\x41=1\r\n") << one("S", QString(QChar(0x4E64)), "2")
        << QByteArray("[S]\r\n\x81\x41=1\r\n\x81\x61=2\r\n");
    // Only ASCII letters are matched without regard to case. A Unicode case-insensitive comparison
    // would treat the two full-width letters as equal and replace k in the first section instead
    // of adding a new one.
    QTest::newRow("full-width letters are not folded")
        << QByteArray("[\xA3\xC1]\r\nk=1\r\n") << one(QStringLiteral("ａ"), "k", "2")
        << QByteArray("[\xA3\xC1]\r\nk=1\r\n[\xA3\xE1]\r\nk=2\r\n");
}

// Runs one row: put "before" on disk, load it, apply the writes, then compare memory and disk,
// first before the save and then after it.
void PlatformProfileFileTest::writeString() {
    QFETCH(QByteArray, before);
    QFETCH(QList<Write>, writes);
    QFETCH(QByteArray, after);
    const QString path = Path(QStringLiteral("edit.ini"));
    QVERIFY(WriteAll(path, before));
    TIniFile file(path);
    for (const Write& write : writes) {
        file.WriteString(write.section, write.key, write.value);
        // A write must be readable at once, without a save. The default differs from every value
        // in the rows, so a lost write can't pass by accident.
        QCOMPARE(file.ReadString(write.section, write.key, QStringLiteral("<none>")), write.value);
    }
    QCOMPARE(file.Bytes(), after);
    QCOMPARE(ReadAll(path), before);  // written only by UpdateFile
    file.UpdateFile();
    QCOMPARE(ReadAll(path), after);
}

// Each row gives the file's bytes, the names asked for and the value expected. The default is a
// text that no row stores, which tells a missing key from a key with an empty value.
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
    // Blanks outside the quotes are trimmed first, then the quotes come off, and what was inside
    // is not trimmed again: the text becomes ' a b ' and then a b with one blank on either side.
    QTest::newRow("quotes keep inner blanks") << QByteArray("[TX]\r\nTX1=  ' a b '  \r\n") << "TX"
                                              << "TX1"
                                              << " a b ";
    // Only the outermost pair is removed, so two quotes on each side leave one on each side.
    QTest::newRow("one pair of quotes only") << QByteArray("[TX]\r\nTX1=\"\"x\"\"\r\n") << "TX"
                                             << "TX1"
                                             << "\"x\"";
    // The first and last characters must be the same kind of quote. Here they are ' and ", so both
    // stay.
    QTest::newRow("unmatched quotes kept") << QByteArray("[TX]\r\nTX1='x\"\r\n") << "TX"
                                           << "TX1"
                                           << "'x\"";
    // A single quote character is both first and last, but a pair takes two characters, so it is
    // returned as it is.
    QTest::newRow("lone quote kept") << QByteArray("[TX]\r\nTX1=\"\r\n") << "TX"
                                     << "TX1"
                                     << "\"";
    QTest::newRow("empty quotes") << QByteArray("[TX]\r\nTX1=''\r\n") << "TX"
                                  << "TX1"
                                  << "";
    QTest::newRow("after the first =") << QByteArray("[TX]\r\nTX1=a=b\r\n") << "TX"
                                       << "TX1"
                                       << "a=b";
    // The key exists, so the result is its empty value and not the default.
    QTest::newRow("empty value") << QByteArray("[TX]\r\nTX1=\r\n") << "TX"
                                 << "TX1"
                                 << "";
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
    // A line without "=" defines no key, even if its text equals the name.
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
    // The first [TX] settles the answer: TX2 exists only under the later [tx], so the default
    // comes back. This matches the writing side, which also adds to the first section.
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
    // The value must stop at the lone CR, giving 1 and not a text that runs on into TX2=2.
    QTest::newRow("CR-only key is its own line") << QByteArray("[TX]\rTX1=1\rTX2=2\r") << "TX"
                                                 << "TX1"
                                                 << "1";
    QTest::newRow("LF") << QByteArray("[TX]\nTX1=1\nTX2=2\n") << "TX"
                        << "TX2"
                        << "2";
    // Line ends are recognised line by line and not chosen once for the file. The last line has no
    // end at all and still counts.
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
    // 81 41 decodes to U+4E04, so asking for that character finds the key. The next row asks for
    // U+4E64, encoded as 81 61, and must not find it.
    QTest::newRow("trail byte letter, same character")
        << QByteArray("[S]\r\n\x81\x41=v\r\n") << "S" << QString(QChar(0x4E04)) << "v";
    QTest::newRow("trail byte letter, other case is another character")
        << QByteArray("[S]\r\n\x81\x41=v\r\n") << "S" << QString(QChar(0x4E64)) << "<default>";
    QTest::newRow("full-width letters not folded")
        << QByteArray("[\xA3\xC1]\r\nk=v\r\n") << QStringLiteral("ａ") << "k"
        << "<default>";
    // Bytes that don't decode, both before the wanted section and as a cut-off character at the
    // end of the file, must not stop the lookup or shift its result.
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
    const QString def = QStringLiteral("<default>");
    QCOMPARE(file.ReadString(section, key, def), value);
    // Reading must not tidy anything up: the content stays byte for byte what was loaded,
    // including quotes, blanks and invalid bytes.
    QCOMPARE(file.Bytes(), bytes);
}

// None of these paths can be read as a file. The constructor must accept them all without
// throwing, since the test doesn't catch anything.
void PlatformProfileFileTest::missingOrUnreadableFileReadsAsEmpty_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "missing.ini";
    QTest::newRow("missing folder") << "nowhere/missing.ini";
    QTest::newRow("a folder") << ".";
    QTest::newRow("no name") << "";
}

void PlatformProfileFileTest::missingOrUnreadableFileReadsAsEmpty() {
    QFETCH(QString, name);
    // An empty name is passed on as a null string. Going through Path would join it to the
    // temporary folder and test a folder again.
    const TIniFile file(name.isEmpty() ? QString() : Path(name));
    QCOMPARE(file.ReadString(QStringLiteral("Tx"), QStringLiteral("Tx1"), "000000"),
             QStringLiteral("000000"));
    QCOMPARE(file.Bytes(), QByteArray());
}

void PlatformProfileFileTest::untouchedFileSavesUnchanged_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CRLF") << QByteArray("[TX]\r\nTX1=1\r\n");
    QTest::newRow("LF") << QByteArray("[TX]\nTX1=1\n");
    QTest::newRow("CR") << QByteArray("[TX]\rTX1=1\r");
    QTest::newRow("no final line end") << QByteArray("[TX]\r\nTX1=1");
    // Splits into CRLF, LF, CR, CRLF, LF, LF. Pairing a CR with the wrong LF, or dropping empty
    // lines, would change the bytes on saving.
    QTest::newRow("blank lines of every kind") << QByteArray("\r\n\n\r\r\n\n\n");
    // The first CR ends the line "a", and the CRLF after it ends an empty line.
    QTest::newRow("CR before CRLF") << QByteArray("a\r\r\nb");
    QTest::newRow("invalid code page 936") << QByteArray("\x81\x20\xFF\x80\xA1\r\n\xFE");
    // The length is given because a QByteArray built from the bare literal would stop at the NUL.
    // The five bytes are a, NUL, b, CR and LF.
    QTest::newRow("NUL byte") << QByteArray("a\0b\r\n", 5);
}

// Loads and saves without a write in between, so the file must come back identical, whatever its
// line ends or invalid bytes.
void PlatformProfileFileTest::untouchedFileSavesUnchanged() {
    QFETCH(QByteArray, bytes);
    const QString path = Path(QStringLiteral("same.ini"));
    QVERIFY(WriteAll(path, bytes));
    TIniFile file(path);
    QCOMPARE(file.Bytes(), bytes);
    file.UpdateFile();
    QCOMPARE(ReadAll(path), bytes);
}

// Invalid bytes must survive even when other lines of the same file change. Decoding the whole
// file and encoding it again would lose them, as they have no character to come back from.
void PlatformProfileFileTest::invalidBytesSurviveWriteAndSave() {
    const QByteArray before = "[X]\r\nbad=\x81\x20\xFF\r\n\x81\x7F junk\r\n[TX]\r\nTX1=1\r\n\xA1";
    const QString path = Path(QStringLiteral("bad.ini"));
    QVERIFY(WriteAll(path, before));
    TIniFile file(path);
    file.WriteString(QStringLiteral("TX"), QStringLiteral("TX1"), QStringLiteral("433.92500"));
    file.WriteString(QStringLiteral("TX"), QStringLiteral("TX2"), QStringLiteral("434.00000"));
    file.WriteString(QStringLiteral("RX"), QStringLiteral("RX1"), QStringLiteral("433.92500"));
    file.UpdateFile();
    // The lone A1 is the last line of [TX] and isn't blank, so TX2 goes after it, and A1 first
    // gets the CRLF it lacked. Replacing TX1 leaves the line below it alone.
    QCOMPARE(ReadAll(path), QByteArray("[X]\r\nbad=\x81\x20\xFF\r\n\x81\x7F junk\r\n[TX]\r\n"
                                       "TX1=433.92500\r\n\xA1\r\nTX2=434.00000\r\n"
                                       "[RX]\r\nRX1=433.92500\r\n"));
}

void PlatformProfileFileTest::megabyteValue() {
    // Each round adds 10 characters, so the loop stops at 1048580, just past 1048576. The Chinese
    // character takes two bytes in code page 936, which makes 11 bytes a round and about 1.15
    // million bytes on disk.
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
    QCOMPARE(file.ReadString(QStringLiteral("Tx"), QStringLiteral("Tx2"), QString()),
             QStringLiteral("434"));
    // Replaces the huge value with one that is a character longer, so the lines after it have to
    // move. The new object below reads the result back from disk.
    file.WriteString(QStringLiteral("TX"), QStringLiteral("TX1"), value + u'x');
    file.UpdateFile();
    QCOMPARE(TIniFile(path).ReadString(QStringLiteral("TX"), QStringLiteral("TX1"), QString()),
             value + u'x');
}

void PlatformProfileFileTest::saveOverExistingFile() {
    const QString path = Path(QStringLiteral("table.ini"));
    QVERIFY(WriteAll(path, "[TX]\r\nTX1=433.92500\r\nTX5=440.00000\r\n"));
    TIniFile file(path);
    file.WriteString(kCompany, kName, QStringLiteral("Zantrovel"));
    file.WriteString(QStringLiteral("TX"), QStringLiteral("TX1"), QStringLiteral("450.00000"));
    file.UpdateFile();
    QCOMPARE(ReadAll(path), QByteArray("[TX]\r\nTX1=450.00000\r\nTX5=440.00000\r\n"
                                       "[\xB9\xAB\xCB\xBE]\r\n\xC3\xFB\xB3\xC6=Zantrovel\r\n"));
    // After a successful save the folder lists only the table: no temporary or backup file may
    // stay beside it.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"table.ini"});
}

// Each row is a save that must fail. "locked" says whose permissions are changed for the time of
// the save, and "permissions" is used only when something is locked.
void PlatformProfileFileTest::saveFailure_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("locked");  // "file", "folder" or "" (no permission change)
    QTest::addColumn<int>("permissions");
    const int readOnly = int(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);  // 0444
    const int searchable = readOnly | int(QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    QTest::newRow("folder does not exist") << "nowhere/table.ini"
                                           << "" << 0;
    QTest::newRow("name is a folder") << "sub"
                                      << "" << 0;
    // The folder stays writable here, so a save that swaps in a new file could succeed in spite of
    // the file's mode. It must refuse all the same.
    QTest::newRow("read-only file") << "table.ini"
                                    << "file" << readOnly;
    // Mode 0444 on a folder lets its names be listed, but without the execute bit nothing inside
    // it can be reached.
    QTest::newRow("read-only folder") << "sub/table.ini"
                                      << "folder" << readOnly;
    // The file itself could be written in place here; a save must not fall back to that.
    QTest::newRow("folder without write permission") << "sub/table.ini"
                                                     << "folder" << searchable;
}

// Checks that a failed save throws the expected message and leaves the old file, the folder and
// its list of entries as they were.
void PlatformProfileFileTest::saveFailure() {
    QFETCH(QString, name);
    QFETCH(QString, locked);
    QFETCH(int, permissions);
#ifdef Q_OS_UNIX
    // Permission bits don't hold root back, so the save would succeed and the row would fail for
    // the wrong reason.
    if (!locked.isEmpty() && geteuid() == 0)
        QSKIP("running as root, which may write to read-only files and folders");
#else
    if (locked == QLatin1String("folder")) QSKIP("folder permissions are not POSIX modes here");
#endif
    // Made for every row, as it serves both as the name that is a folder and as the folder to be
    // locked.
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("sub")));
    const QString path = Path(name);
    const QString folder = QFileInfo(path).absolutePath();
    const bool folderExisted = QFileInfo::exists(folder);
    const QByteArray old = "[TX]\r\nTX1=433.92500\r\n";
    // False for the row whose folder is missing and for the one whose name is a folder. In the
    // other rows an old file is written, and this has to happen before anything is locked.
    const bool fileExists = folderExisted && !QFileInfo(path).isDir();
    if (fileExists) QVERIFY(WriteAll(path, old));

    TIniFile file(path);
    file.WriteString(kCompany, kName, QStringLiteral("Zantrovel"));
    // Taken before the lock, since a locked folder may not be readable. Hidden entries are
    // included so that a leftover temporary file whose name starts with a dot is noticed too.
    const QStringList entriesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);
    const QString target = locked == QLatin1String("file") ? path : folder;
    QFile::Permissions restore;
    if (!locked.isEmpty()) {
        restore = QFile::permissions(target);
        QVERIFY(QFile::setPermissions(target, QFile::Permissions(permissions)));
    }

    // Stays empty if UpdateFile doesn't throw, so the comparison below also fails when a save
    // wrongly reports success.
    QString message;
    try {
        file.UpdateFile();
    } catch (const EIniFileException& e) {
        message = e.Message();
    }
    // Has to come before the checks below: a failed check returns from the function at once, and a
    // folder still locked could neither be read here nor removed with the temporary folder.
    if (!locked.isEmpty()) QVERIFY(QFile::setPermissions(target, restore));

    QCOMPARE(message, QStringLiteral("Unable to write to %1").arg(path));
    if (fileExists) QCOMPARE(ReadAll(path), old);
    // The save must not create a missing folder on its way to failing.
    QCOMPARE(QFileInfo::exists(folder), folderExisted);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), entriesBefore);
}

// Runs the tests without creating a QCoreApplication, so the code under test has to work without
// one. The moc output is included after it because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_APPLESS_MAIN(PlatformProfileFileTest)
#include "platform_profilefile.moc"
