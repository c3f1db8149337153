// Configuration files edited by hand, loaded and saved again through the window's menu items
// with the file dialogs answered by the test: any line end, no final line end, duplicate
// sections and keys, bytes that are no code page 936 text, a value of a megabyte. Nothing
// crashes, the table shows what the file holds, and every line the save does not write keeps
// its bytes and its line end.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tests/windowfixture.h"

namespace {

// One line of a hand-edited file. A kept line is one the save must leave byte for byte; the
// others hold table entries, which the save writes again.
struct FileLine {
    QByteArray text;
    bool kept;
    QByteArray end;  // null: the file's usual line end
};

FileLine Keep(const QByteArray& text, const QByteArray& end = {}) {
    return {text, true, end};
}
FileLine Entry(const QByteArray& text) {
    return {text, false, {}};
}

// "公司", "名称" and "频率表" in code page 936.
const QByteArray kCompany = QByteArray::fromHex("B9ABCBBE");
const QByteArray kName = QByteArray::fromHex("C3FBB3C6");
const QByteArray kTable = QByteArray::fromHex("C6B5C2CAB1ED");

// A file's lines with their ends: CRLF, LF or a lone CR end a line; the last may have none.
QList<QByteArray> SplitKeepingEnds(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        lines.append(bytes.mid(begin, i + 1 - begin));
        begin = i + 1;
    }
    if (begin < bytes.size()) lines.append(bytes.mid(begin));
    return lines;
}

// The file's bytes, each line ended with its own end or else with end; the last one only when
// finalEnd is set.
QByteArray Join(const QList<FileLine>& lines, const QByteArray& end, bool finalEnd) {
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bytes += lines[i].text;
        if (i + 1 < lines.size() || finalEnd) bytes += lines[i].end.isNull() ? end : lines[i].end;
    }
    return bytes;
}

QList<FileLine> CommonFile() {
    return {Keep("; " + kTable + " of the north site"),
            Keep(""),
            Entry("[" + kCompany + "]"),
            Entry(kName + "=Zantrovel"),
            Keep("[TX]"),
            Entry("TX1=433.92500"),
            Entry("tx2 = 434.00000"),
            Keep("; channel 3 is spare"),
            Keep("[RX]"),
            Entry("RX1=\"433.92500\""),
            Keep("[Other]"),
            Keep("key=value")};
}

}  // namespace

Q_DECLARE_METATYPE(QList<FileLine>)

class ReliabilityHandEditedTest : public QObject {
    Q_OBJECT
  private slots:
    void loadThenSave_data();
    void loadThenSave();
};

void ReliabilityHandEditedTest::loadThenSave_data() {
    QTest::addColumn<QList<FileLine>>("lines");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<bool>("finalEnd");
    QTest::addColumn<QStringList>("shown");  // TxEdit1, TxEdit2, RxEdit1, TxEdit5 after loading

    const QStringList common = {"433.92500", "434.00000", "433.92500", "000000"};
    QTest::newRow("LF") << CommonFile() << QByteArray("\n") << true << common;
    QTest::newRow("CRLF") << CommonFile() << QByteArray("\r\n") << true << common;
    QTest::newRow("CR only") << CommonFile() << QByteArray("\r") << true << common;
    QTest::newRow("no final line end") << CommonFile() << QByteArray("\r\n") << false << common;

    QList<FileLine> mixed = CommonFile();
    mixed[0].end = "\r\n";
    mixed[1].end = "\n";
    mixed[7].end = "\n";
    QTest::newRow("mixed line ends") << mixed << QByteArray("\r") << false << common;

    QList<FileLine> duplicates = CommonFile();
    duplicates << Keep("[TX]") << Keep("TX1=999.00000") << Keep("TX5=405.00000") << Keep("[tx]")
               << Keep("TX5=406.00000");
    duplicates.insert(6, Keep("TX1=111.00000"));  // a second TX1 in the first section
    QTest::newRow("duplicate sections and keys")
        << duplicates << QByteArray("\r\n") << true << common;

    QList<FileLine> invalid = CommonFile();
    invalid << Keep("; \x81\x20 cut \xFF\xFE")  // lead byte before a blank, bytes 936 never uses
            << Keep("[\x81\x7F]")               // a section name that does not decode
            << Keep("k\x80y=\xFF\xFF") << Keep("tail=\xB9");  // a lead byte at the line's end
    invalid.insert(7, Entry("TX5=\xB9\xAB"));                 // a valid two-byte character: "公"
    QTest::newRow("invalid code page 936")
        << invalid << QByteArray("\r\n") << true
        << QStringList{"433.92500", "434.00000", "433.92500", QStringLiteral("公")};

    QList<FileLine> huge = CommonFile();
    huge << Keep("notes=" + QByteArray(1 << 20, 'n'));
    QTest::newRow("1 MB value") << huge << QByteArray("\r\n") << false << common;

    QList<FileLine> hugeEntry = CommonFile();
    const QByteArray megabyte(1 << 20, '7');
    hugeEntry.insert(7, Entry("TX5=" + megabyte));
    QTest::newRow("1 MB table entry")
        << hugeEntry << QByteArray("\r\n") << true
        << QStringList{"433.92500", "434.00000", "433.92500", QString::fromLatin1(megabyte)};
}

void ReliabilityHandEditedTest::loadThenSave() {
    QFETCH(QList<FileLine>, lines);
    QFETCH(QByteArray, end);
    QFETCH(bool, finalEnd);
    QFETCH(QStringList, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("hand.ini");
    const QByteArray original = Join(lines, end, finalEnd);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(original), original.size());
    }

    WindowFixture w;
    w.Show();
    TForm1& f = *w.form;
    w.dialogs.OpenPath = path;
    f.N6->trigger();
    QCOMPARE(w.box.Texts, QStringList());
    QCOMPARE((QStringList{f.TxEdits[1]->text(), f.TxEdits[2]->text(), f.RxEdits[1]->text(),
                          f.TxEdits[5]->text()}),
             shown);
    QStringList loaded;
    for (int n = 1; n <= 32; ++n) loaded << f.TxEdits[n]->text() << f.RxEdits[n]->text();

    w.dialogs.SavePath = path;
    f.N5->trigger();
    QCOMPARE(w.box.Texts, QStringList());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> saved = SplitKeepingEnds(file.readAll());

    // Every kept line, with its own line end, is found in the saved file, in its order.
    const QList<QByteArray> before = SplitKeepingEnds(original);
    QCOMPARE(before.size(), lines.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].kept) continue;
        while (next < saved.size() && saved[next] != before[i]) ++next;
        QVERIFY2(
            next < saved.size(),
            qPrintable(QString("line %1 lost: %2").arg(i + 1).arg(before[i].left(60).toHex(' '))));
        ++next;
    }

    // The table comes back as it was shown.
    for (int n = 1; n <= 32; ++n) {
        f.TxEdits[n]->clear();
        f.RxEdits[n]->clear();
    }
    w.dialogs.OpenPath = path;
    f.N6->trigger();
    QStringList reloaded;
    for (int n = 1; n <= 32; ++n) reloaded << f.TxEdits[n]->text() << f.RxEdits[n]->text();
    QCOMPARE(reloaded, loaded);
}

QTEST_MAIN(ReliabilityHandEditedTest)
#include "reliability_handedited.moc"
