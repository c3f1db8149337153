// The profile file on any bytes: loaded, it gives back its bytes unchanged; after one entry is
// written, the entry reads back (in any ASCII case), every other entry reads as before, and the
// bytes differ from the file's only by the written line (replaced in place with its own line
// end) or by the inserted lines (the entry, with its section when that was missing, each ending
// in CRLF, and a CRLF given to a last line that had none). Saved and loaded again, the bytes and
// every entry are the same.
// Names and values may hold line breaks, other control characters and characters the file's
// encoding lacks (code page 936, or UTF-8 after a byte-order mark): such a write is refused
// with "Unable to write to <file>: ...", and the file, its bytes and its entries stay as they
// were, also after a save.

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>

#include "fuzz/fuzzcheck.h"
#include "platform/errors.h"
#include "platform/profilefile.h"

namespace {

struct RawLine {
    QByteArray text;
    QByteArray end;
    bool operator==(const RawLine&) const = default;
};

// Lines end in CRLF, LF or a lone CR.
QList<RawLine> SplitLines(const QByteArray& bytes) {
    QList<RawLine> lines;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        const qsizetype endLength =
            bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
        lines.append({bytes.mid(begin, i - begin), bytes.mid(i, endLength)});
        i += endLength - 1;
        begin = i + 1;
    }
    if (begin < bytes.size()) lines.append({bytes.mid(begin), {}});
    return lines;
}

const QByteArray ByteOrderMark = "\xEF\xBB\xBF";
bool g_utf8 = false;  // the file under test opens with the mark: its lines are UTF-8

QString Decode(const QByteArray& bytes) {
    QStringDecoder decoder = g_utf8 ? QStringDecoder(QStringDecoder::Utf8) : QStringDecoder("GBK");
    return QString(decoder.decode(bytes + '\n'))
        .chopped(1);  // the LF ends a cut-off last character
}

QByteArray Encode(const QString& text) {
    QStringEncoder encoder = g_utf8 ? QStringEncoder(QStringEncoder::Utf8) : QStringEncoder("GBK");
    return encoder.encode(text);
}

// Would end a line, or start one, in the file.
bool HoldsControl(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
               c.category() == QChar::Separator_Paragraph;
    });
}

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QString Trimmed(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

QString FoldAscii(QString text) {
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return text;
}

QString FlipAsciiCase(QString text) {
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
        else if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return text;
}

bool SameName(const QString& a, const QString& b) {
    return FoldAscii(Trimmed(a)) == FoldAscii(Trimmed(b));
}

// What reading gives back for a written value: blanks around it trimmed, one pair of matching
// quotes removed.
QString ReadBack(const QString& value) {
    QString v = Trimmed(value);
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

bool Encodable(const QString& name) {
    return Decode(Encode(name)) == name;
}

// Section and key names the file holds, as a reader of its text sees them.
struct Names {
    QStringList sections;
    QStringList keys;
};

Names NamesIn(const QList<RawLine>& lines) {
    Names names;
    for (const RawLine& line : lines) {
        const QString text = Trimmed(Decode(line.text));
        const qsizetype close = text.lastIndexOf(u']');
        if (text.startsWith(u'[') && close > 0) {
            const QString name = Trimmed(text.mid(1, close - 1));
            if (Encodable(name)) names.sections << name;
        } else if (const qsizetype equals = text.indexOf(u'='); equals >= 0) {
            const QString key = Trimmed(text.left(equals));
            if (!key.startsWith(u'[') && Encodable(key)) names.keys << key;
        }
    }
    return names;
}

// A name or value, mostly of characters code page 936 holds, sometimes with a line break, a
// control character or a character it lacks (Hangul, an emoji half, U+2028, U+0085, a lone
// surrogate); names never hold "[", "]" or "=".
QString MakeText(FuzzedDataProvider& input, bool isValue) {
    static const QString nameChars = QStringLiteral("ABTXRxtr0123456789_-. 公司名称发射接收频率");
    static const QString valueChars = QStringLiteral(" \t\"'=[]#;.0123456789TXRx公司名称频率");
    static const QString oddChars = QStringLiteral("\n\r\t\x01\x1B\x7F\u0085\u2028주€é")
                                    + QChar(0xD83D) + QChar(0xDE00) + QChar(0xDC00);
    const QString& chars = isValue ? valueChars : nameChars;
    QString text;
    for (int n = input.ConsumeIntegralInRange(0, 12); n > 0; --n) {
        const int pick = input.ConsumeIntegralInRange<int>(0, int(chars.size()) + 1);
        QChar c;
        if (pick < chars.size())
            c = chars[pick];
        else if (pick == chars.size())
            c = QChar(input.ConsumeIntegralInRange(0x20, 0x7E));
        else
            c = oddChars[input.ConsumeIntegralInRange<int>(0, int(oddChars.size()) - 1)];
        if (!isValue && (c == u'[' || c == u']' || c == u'=')) c = u'_';
        text += c;
    }
    return text;
}

// What the writer must refuse: names are trimmed of blanks first, values are written whole.
bool Refused(const QString& section, const QString& key, const QString& value) {
    const QString name = Trimmed(section), keyName = Trimmed(key);
    for (const QString& text : {name, keyName, value})
        if (HoldsControl(text) || !Encodable(text)) return true;
    return false;
}

QString Pick(FuzzedDataProvider& input, const QStringList& from, bool isValue) {
    if (!from.isEmpty() && input.ConsumeBool())
        return from[input.ConsumeIntegralInRange<int>(0, int(from.size()) - 1)];
    return MakeText(input, isValue);
}

struct Probe {
    QString section, key;
};

constexpr char16_t MissingText[] = u"\n(missing)\n";  // no line of a file decodes to this

QStringList ReadAll(const TIniFile& ini, const QList<Probe>& probes) {
    QStringList values;
    for (const Probe& p : probes)
        values << ini.ReadString(p.section, p.key, QString::fromUtf16(MissingText));
    return values;
}

QString Show(const QList<RawLine>& lines) {
    QStringList out;
    for (const RawLine& line : lines) out << QString::fromLatin1((line.text + line.end).toHex(' '));
    return out.join(QStringLiteral(" | "));
}

// The bytes after the write against the bytes before it.
void CheckChangedLines(const QList<RawLine>& before, const QList<RawLine>& after, bool keyExisted,
                       bool sectionExisted, const QString& section, const QString& key,
                       const QString& value) {
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < std::min(before.size(), after.size()) - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    QList<RawLine> removed = before.mid(prefix, before.size() - prefix - suffix);
    QList<RawLine> added = after.mid(prefix, after.size() - prefix - suffix);
    const QString diff =
        QStringLiteral("\n  before: %1\n  after:  %2").arg(Show(removed), Show(added));
    const QByteArray entry = Encode(Trimmed(key) + u'=' + value);

    if (keyExisted) {
        if (removed.isEmpty() && added.isEmpty()) return;  // the same line written again
        FUZZ_CHECK(removed.size() == 1 && added.size() == 1,
                   QStringLiteral("replacing %1").arg(diff));
        FUZZ_CHECK(added[0].text == entry && added[0].end == removed[0].end, diff);
        const QString old = Decode(removed[0].text);
        FUZZ_CHECK(SameName(old.left(old.indexOf(u'=')), key),
                   QStringLiteral("another key replaced%1").arg(diff));
        return;
    }
    // A last line without a line end gets one when a line goes after it.
    if (removed.size() == 1 && removed[0].end.isEmpty() && !added.isEmpty() &&
        added[0] == RawLine{removed[0].text, "\r\n"}) {
        removed.clear();
        added.removeFirst();
    }
    FUZZ_CHECK(removed.isEmpty(), QStringLiteral("lines lost or changed%1").arg(diff));
    QList<RawLine> expected;
    if (!sectionExisted) expected.append({Encode(u'[' + Trimmed(section) + u']'), "\r\n"});
    expected.append({entry, "\r\n"});
    FUZZ_CHECK(added == expected, QStringLiteral("inserted lines%1").arg(diff));
    if (!sectionExisted)
        FUZZ_CHECK(suffix == 0, QStringLiteral("new section not at the end%1").arg(diff));
}

QString g_path;

void WriteFile(const QByteArray& bytes) {
    QFile file(g_path);
    FUZZ_CHECK(
        file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
        g_path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory where there is such a folder: each run saves, and a save syncs the disk.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_profilefile-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_profilefile-XXXXXX"));
    FUZZ_CHECK(dir.isValid(), "temporary folder");
    g_path = dir.filePath(QStringLiteral("table.ini"));
    FUZZ_CHECK(QStringEncoder("GBK").isValid(), "code page 936 available");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const uint16_t headerSize = input.ConsumeIntegral<uint16_t>() % 128;
    const std::vector<uint8_t> header = input.ConsumeBytes<uint8_t>(headerSize);
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray file(rest.data(), qsizetype(rest.size()));
    g_utf8 = file.startsWith(ByteOrderMark);
    const QByteArray mark = g_utf8 ? ByteOrderMark : QByteArray();
    const QList<RawLine> lines = SplitLines(file.mid(mark.size()));
    const Names names = NamesIn(lines);

    FuzzedDataProvider choices(header.data(), header.size());
    const QString section = Pick(choices, names.sections, false);
    const QString key = Pick(choices, names.keys, false);
    const QString value = MakeText(choices, true);

    WriteFile(file);
    TIniFile ini(g_path);
    FUZZ_CHECK(ini.Bytes() == file, "a file loaded and not written keeps its bytes");

    QList<Probe> probes;
    for (const QString& s : names.sections.mid(0, 6))
        for (const QString& k : names.keys.mid(0, 6)) probes.append({s, k});
    probes.append({section, key});
    const QStringList valuesBefore = ReadAll(ini, probes);
    const bool keyExisted = valuesBefore.back() != QString::fromUtf16(MissingText);
    const bool sectionExisted = std::any_of(names.sections.begin(), names.sections.end(),
                                            [&](const QString& s) { return SameName(s, section); });
    FUZZ_CHECK(!keyExisted || sectionExisted, "a key found outside any section");

    const QString call =
        QStringLiteral("WriteString(%1, %2, %3)").arg(Quoted(section), Quoted(key), Quoted(value));
    if (Refused(section, key, value)) {
        QString message;
        try {
            ini.WriteString(section, key, value);
        } catch (const EIniFileException& e) {
            message = e.Message();
        }
        FUZZ_CHECK(message.startsWith(QStringLiteral("Unable to write to %1: ").arg(g_path)),
                   QStringLiteral("%1 not refused: %2").arg(call, Quoted(message)));
        FUZZ_CHECK(ini.Bytes() == file, QStringLiteral("%1 refused, bytes changed").arg(call));
        FUZZ_CHECK(ReadAll(ini, probes) == valuesBefore,
                   QStringLiteral("%1 refused, entries changed").arg(call));
        ini.UpdateFile();
        QFile saved(g_path);
        FUZZ_CHECK(saved.open(QIODevice::ReadOnly) && saved.readAll() == file,
                   QStringLiteral("%1 refused, then saved: the file changed").arg(call));
        return 0;
    }
    ini.WriteString(section, key, value);
    for (const auto& [s, k] :
         {std::pair{section, key}, std::pair{FlipAsciiCase(section), FlipAsciiCase(key)}})
        FUZZ_CHECK(ini.ReadString(s, k, QString::fromUtf16(MissingText)) == ReadBack(value),
                   QStringLiteral("%1 reads back %2").arg(call, Quoted(ini.ReadString(s, k, {}))));
    QStringList valuesAfter = ReadAll(ini, probes);
    for (qsizetype i = 0; i + 1 < probes.size(); ++i) {
        if (SameName(probes[i].section, section) && SameName(probes[i].key, key)) continue;
        FUZZ_CHECK(valuesAfter[i] == valuesBefore[i],
                   QStringLiteral("%1 changed [%2] %3")
                       .arg(call, Quoted(probes[i].section), Quoted(probes[i].key)));
    }
    const QByteArray written = ini.Bytes();
    FUZZ_CHECK(written.startsWith(mark), QStringLiteral("%1 lost the byte-order mark").arg(call));
    CheckChangedLines(lines, SplitLines(written.mid(mark.size())), keyExisted, sectionExisted,
                      section, key, value);

    ini.UpdateFile();
    const TIniFile reloaded(g_path);
    FUZZ_CHECK(reloaded.Bytes() == written, QStringLiteral("%1 saved and loaded again").arg(call));
    FUZZ_CHECK(ReadAll(reloaded, probes) == valuesAfter,
               QStringLiteral("%1: entries after reloading").arg(call));
    return 0;
}
