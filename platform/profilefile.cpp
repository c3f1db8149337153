#include "profilefile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

#include "errors.h"

namespace {

constexpr char kCodePage[] = "GBK";  // code page 936
constexpr char kNewLineEnd[] = "\r\n";

[[noreturn]] void ThrowCodePageMissing() {
    throw Exception(QStringLiteral("Code page 936 (GBK) is not available on this system"));
}

// A character that code page 936 lacks is written as "?".
QByteArray Encode(const QString& text) {
    QStringEncoder encoder(kCodePage);
    if (!encoder.isValid()) ThrowCodePageMissing();
    return encoder.encode(text);
}

// The appended LF makes the decoder give up a cut-off last character instead of keeping it
// pending; a fresh state per line keeps one bad line from spoiling the next.
QString DecodeLine(QStringDecoder& decoder, const QByteArray& text) {
    decoder.resetState();
    QString decoded = decoder.decode(text + '\n');
    decoded.chop(1);
    return decoded;
}

QStringDecoder MakeDecoder() {
    QStringDecoder decoder(kCodePage);
    if (!decoder.isValid()) ThrowCodePageMissing();
    return decoder;
}

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView TrimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin))) ++begin;
    while (end > begin && IsBlank(text.at(end - 1))) --end;
    return text.sliced(begin, end - begin);
}

QChar FoldAscii(QChar c) {
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
}

// Names match without regard to the case of ASCII letters, and only of those.
bool SameName(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (FoldAscii(a.at(i)) != FoldAscii(b.at(i))) return false;
    return true;
}

// "[name]" with blanks allowed around the line and the name; text after the last "]" is
// ignored. A line that opens with "[" but has no "]" is no section line.
std::optional<QStringView> SectionName(QStringView line) {
    const QStringView trimmed = TrimBlanks(line);
    if (!trimmed.startsWith(u'[')) return std::nullopt;
    const qsizetype close = trimmed.lastIndexOf(u']');
    if (close < 1) return std::nullopt;
    return TrimBlanks(trimmed.sliced(1, close - 1));
}

// "key=value": the key is the text before the first "=", without blanks around it.
std::optional<QStringView> EntryKey(QStringView line) {
    if (SectionName(line)) return std::nullopt;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) return std::nullopt;
    return TrimBlanks(line.first(equals));
}

QString EntryValue(QStringView line) {
    QStringView value = TrimBlanks(line.sliced(line.indexOf(u'=') + 1));
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

bool IsBlankLine(QStringView line) {
    return TrimBlanks(line).isEmpty();
}

}  // namespace

TIniFile::TIniFile(QString fileName) : fileName_(std::move(fileName)) {
    Load();
}

// Lines end in CRLF, LF or a lone CR. No code page 936 byte of a two-byte character is CR or
// LF, so the bytes can be split before they are decoded.
void TIniFile::Load() {
    QFile file(fileName_);
    if (fileName_.isEmpty() || !file.open(QIODevice::ReadOnly)) return;
    const QByteArray data = file.readAll();

    QStringDecoder decoder = MakeDecoder();
    auto addLine = [&](qsizetype begin, qsizetype length, qsizetype endLength) {
        const QByteArray text = data.mid(begin, length);
        lines_.append(Line{text, data.mid(begin + length, endLength), DecodeLine(decoder, text)});
    };

    qsizetype begin = 0;
    for (qsizetype i = 0; i < data.size();) {
        const char c = data.at(i);
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        const qsizetype endLength =
            (c == '\r' && i + 1 < data.size() && data.at(i + 1) == '\n') ? 2 : 1;
        addLine(begin, i - begin, endLength);
        i += endLength;
        begin = i;
    }
    if (begin < data.size()) addLine(begin, data.size() - begin, 0);
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const int sectionLine = FindSection(section);
    if (sectionLine < 0) return def;
    const int keyLine = FindKey(sectionLine, key);
    if (keyLine < 0) return def;
    return EntryValue(lines_.at(keyLine).decoded);
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const QString sectionName = TrimBlanks(section).toString();
    const QString entry = TrimBlanks(key).toString() + u'=' + value;
    const int sectionLine = FindSection(sectionName);
    if (sectionLine < 0) {
        InsertLine(lines_.size(), u'[' + sectionName + u']');
        InsertLine(lines_.size(), entry);
        return;
    }
    const int keyLine = FindKey(sectionLine, key);
    if (keyLine < 0) {
        InsertLine(SectionEnd(sectionLine), entry);
        return;
    }
    Line& line = lines_[keyLine];  // keeps its own line end
    line.text = Encode(entry);
    QStringDecoder decoder = MakeDecoder();
    line.decoded = DecodeLine(decoder, line.text);
}

void TIniFile::InsertLine(int index, const QString& text) {
    if (index > 0 && lines_.at(index - 1).end.isEmpty()) lines_[index - 1].end = kNewLineEnd;
    QStringDecoder decoder = MakeDecoder();
    const QByteArray bytes = Encode(text);
    lines_.insert(index, Line{bytes, kNewLineEnd, DecodeLine(decoder, bytes)});
}

// QSaveFile writes a temporary file beside the target and renames it over the target only
// when everything was written, so a failed save leaves the old file whole. Its commit() does
// not notice when flushing its write buffer fails (a full disk) and would put the short file
// in place of the old one, so the buffer is flushed and checked first; a QSaveFile destroyed
// without a commit removes its temporary file.
void TIniFile::UpdateFile() {
    const QByteArray bytes = Bytes();
    QSaveFile file(fileName_);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit())
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName_));
}

QByteArray TIniFile::Bytes() const {
    QByteArray bytes;
    for (const Line& line : lines_) bytes += line.text + line.end;
    return bytes;
}

int TIniFile::FindSection(const QString& section) const {
    const QStringView name = TrimBlanks(section);
    for (int i = 0; i < lines_.size(); ++i) {
        const auto found = SectionName(lines_.at(i).decoded);
        if (found && SameName(*found, name)) return i;
    }
    return -1;
}

// Every non-blank line up to the next section belongs to the section, comments included;
// blank lines before the next section stay after a new entry.
int TIniFile::SectionEnd(int sectionLine) const {
    int end = sectionLine + 1;
    for (int i = sectionLine + 1; i < lines_.size(); ++i) {
        const QString& text = lines_.at(i).decoded;
        if (SectionName(text)) break;
        if (!IsBlankLine(text)) end = i + 1;
    }
    return end;
}

int TIniFile::FindKey(int sectionLine, const QString& key) const {
    const QStringView name = TrimBlanks(key);
    for (int i = sectionLine + 1; i < lines_.size(); ++i) {
        const QString& text = lines_.at(i).decoded;
        if (SectionName(text)) break;
        const auto found = EntryKey(text);
        if (found && SameName(*found, name)) return i;
    }
    return -1;
}
