#include "platform/profilefile.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/checkedfile.h"
#include "platform/errors.h"

namespace {

constexpr char kCodePage[] = "GBK";  // code page 936
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kNewLineEnd[] = "\r\n";

[[noreturn]] void ThrowCodePageMissing() {
    throw Exception(QStringLiteral("Code page 936 (GBK) is not available on this system"));
}

QStringDecoder MakeDecoder(bool utf8) {
    QStringDecoder decoder = utf8 ? QStringDecoder(QStringDecoder::Utf8) : QStringDecoder(kCodePage);
    if (!decoder.isValid()) ThrowCodePageMissing();
    return decoder;
}

QStringEncoder MakeEncoder(bool utf8) {
    QStringEncoder encoder = utf8 ? QStringEncoder(QStringEncoder::Utf8) : QStringEncoder(kCodePage);
    if (!encoder.isValid()) ThrowCodePageMissing();
    return encoder;
}

bool IsAscii(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

bool IsAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Lines end in CRLF, LF or a lone CR. No code page 936 or UTF-8 byte of a multi-byte character
// is CR or LF, so the bytes can be split before they are decoded.
qsizetype LineEndFrom(const char* data, qsizetype pos, qsizetype size) {
    while (pos < size && !IsLineEnd(data[pos])) ++pos;
    return pos;
}

qsizetype NextLineFrom(const char* data, qsizetype end, qsizetype size) {
    if (end >= size) return size;
    return end + (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n' ? 2 : 1);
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

// Names match without regard to the case of ASCII letters, and only of those.
QString Folded(QStringView name) {
    QString folded = TrimBlanks(name).toString();
    for (QChar& c : folded)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return folded;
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

// "key=value" (not a section line): the key is the text before the first "=", without blanks.
std::optional<QStringView> EntryKey(QStringView line) {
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

// The appended LF makes the decoder give up a cut-off last character instead of keeping it
// pending; a fresh decoder per line keeps one bad line from spoiling the next. ASCII is the
// same in code page 936 and in UTF-8, and most lines are nothing else.
QString DecodeLine(QByteArrayView text, bool utf8) {
    if (IsAscii(text)) return QString::fromLatin1(text);
    QStringDecoder decoder = MakeDecoder(utf8);
    QString decoded = decoder.decode(text.toByteArray() + '\n');
    decoded.chop(1);
    return decoded;
}

// A line break inside a value would end its line and start another in the file.
bool HoldsControl(QStringView text) {
    for (QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

}  // namespace

TIniFile::TIniFile(QString fileName, Encoding encoding)
    : fileName_(std::move(fileName)), encoding_(encoding) {
    Load();
}

void TIniFile::Load() {
    if (fileName_.isEmpty()) return;
    TableFileRead read = ReadTableFile(fileName_);
    exists_ = read.exists;
    if (!read.cause.isEmpty()) {
        problem_ = read.cause;
        unreadable_ = read.unreadable;
        return;
    }
    loaded_ = std::move(read.bytes);
    utf8_ = encoding_ == Encoding::Profile && ProfileIsUtf8(loaded_);
    if (loaded_.startsWith(kByteOrderMark)) {
        utf8_ = mark_ = true;
        loaded_.remove(0, qsizetype(sizeof kByteOrderMark) - 1);
    }
    FindSections();
}

// A line is decoded before it is matched: only its first non-blank character decides whether
// it can be a section line, and that is a "[" byte with nothing but blanks before it on its
// line (a code page 936 trail byte "[" follows a lead byte, which is not blank). The UTF-8
// decoder drops a byte-order mark at the start of a line, so one may stand before the blanks.
// Only those lines are decoded; the first section of each name runs to the next section line.
void TIniFile::FindSections() {
    const char* data = loaded_.constData();
    const qsizetype size = loaded_.size();
    constexpr qsizetype markLength = qsizetype(sizeof kByteOrderMark) - 1;
    auto startsLine = [&](qsizetype at) { return at == 0 || IsLineEnd(data[at - 1]); };
    struct Found {
        qsizetype begin, bodyBegin;
        QString name;
    };
    QList<Found> found;
    for (qsizetype pos = 0; pos < size;) {
        const void* bracket = std::memchr(data + pos, '[', size_t(size - pos));
        if (!bracket) break;
        const qsizetype at = static_cast<const char*>(bracket) - data;
        qsizetype begin = at;
        while (begin > 0 && (data[begin - 1] == ' ' || data[begin - 1] == '\t')) --begin;
        if (!startsLine(begin) && utf8_ && begin >= markLength &&
            std::memcmp(data + begin - markLength, kByteOrderMark, markLength) == 0 &&
            startsLine(begin - markLength))
            begin -= markLength;
        if (!startsLine(begin)) {
            pos = at + 1;
            continue;
        }
        const qsizetype end = LineEndFrom(data, at, size);
        const QString text = DecodeText(QByteArrayView(data + begin, end - begin));
        if (const auto name = SectionName(text))
            found.append({begin, NextLineFrom(data, end, size), Folded(*name)});
        pos = end;
    }
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (sections_.contains(found[i].name)) continue;
        Section section;
        section.bodyBegin = found[i].bodyBegin;
        section.end = i + 1 < found.size() ? found[i + 1].begin : size;
        sections_.insert(found[i].name, section);
    }
}

// In a section only the first line of each key counts; a new entry goes after its last
// non-blank line (after the [name] line when there is none).
void TIniFile::IndexSection(Section& section) const {
    const char* data = loaded_.constData();
    const qsizetype size = loaded_.size();
    section.anchor = section.bodyBegin;
    for (qsizetype pos = section.bodyBegin; pos < section.end;) {
        const qsizetype end = LineEndFrom(data, pos, size);
        const qsizetype next = NextLineFrom(data, end, size);
        const QString text = DecodeText(QByteArrayView(data + pos, end - pos));
        if (!TrimBlanks(text).isEmpty()) {
            section.anchor = next;
            if (const auto key = EntryKey(text)) {
                const QString folded = Folded(*key);
                if (!section.keys.contains(folded)) section.keys.insert(folded, {pos, end - pos, -1});
            }
        }
        pos = next;
    }
    section.indexed = true;
}

QString TIniFile::DecodeText(QByteArrayView text) const {
    return DecodeLine(text, utf8_);
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    if (!problem_.isEmpty())
        throw EIniFileException(QStringLiteral("Unable to read %1: %2").arg(fileName_, problem_));
    const auto found = sections_.find(Folded(section));
    if (found == sections_.end()) return def;
    if (!found->indexed) IndexSection(*found);
    const auto line = found->keys.constFind(Folded(key));
    if (line == found->keys.cend()) return def;
    if (line->text >= 0) return EntryValue(DecodeText(texts_.at(line->text)));
    return EntryValue(DecodeText(QByteArrayView(loaded_.constData() + line->begin, line->length)));
}

void TIniFile::ThrowUnwritable(const QString& cause) const {
    throw EIniFileException(QStringLiteral("Unable to write to %1: %2").arg(fileName_, cause));
}

// Refuses a text that would break the file's lines or that the file cannot hold as it is: a
// character the encoding lacks would come back as another one.
template <class What>
QByteArray TIniFile::EncodeChecked(const QString& text, What what) const {
    if (HoldsControl(text))
        ThrowUnwritable(QStringLiteral("%1 holds a line break or another control character").arg(what()));
    if (IsAscii(QStringView(text))) return text.toLatin1();  // the same bytes in either encoding
    QStringEncoder encoder = MakeEncoder(utf8_);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError() || DecodeText(bytes) != text)
        ThrowUnwritable(QStringLiteral("%1 holds a character that %2 cannot store")
                            .arg(what(), utf8_ ? QStringLiteral("UTF-8") : QStringLiteral("code page 936")));
    return bytes;
}

// A save over a file that could not be read would lose what it holds.
void TIniFile::ThrowIfUnusable() const {
    if (problem_.isEmpty()) return;
    if (unreadable_)
        ThrowUnwritable(
            QStringLiteral("it cannot be read (%1), and a save would lose what it holds").arg(problem_));
    ThrowUnwritable(problem_);
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    ThrowIfUnusable();
    const QString sectionName = TrimBlanks(section).toString();
    const QString keyName = TrimBlanks(key).toString();
    // The message names what was refused; it is built only then.
    const QByteArray header =
        EncodeChecked(u'[' + sectionName + u']', [] { return QStringLiteral("a section name"); });
    EncodeChecked(keyName, [] { return QStringLiteral("a key name"); });
    const QByteArray entry = EncodeChecked(keyName + u'=' + value, [&] {
        return QStringLiteral("the value of %1 in [%2]").arg(keyName, sectionName);
    });

    const QString foldedKey = Folded(keyName);
    auto found = sections_.find(Folded(sectionName));
    if (found == sections_.end()) {
        Section added;
        added.indexed = true;
        added.anchor = loaded_.size();
        added.lastInserted = Insert(added.anchor, AppendAtEnd(header), entry);
        added.keys.insert(foldedKey, {0, 0, added.lastInserted});
        sections_.insert(Folded(sectionName), added);
        return;
    }
    if (!found->indexed) IndexSection(*found);
    const auto line = found->keys.find(foldedKey);
    if (line == found->keys.end()) {
        found->lastInserted = Insert(found->anchor, found->lastInserted, entry);
        found->keys.insert(foldedKey, {0, 0, found->lastInserted});
        return;
    }
    if (line->text >= 0) {
        texts_[line->text] = entry;
        return;
    }
    line->text = int(texts_.size());  // the line keeps its own line end
    texts_.append(entry);
    Edit& edit = edits_[line->begin];
    edit.replacement = line->text;
    edit.replacedLength = line->length;
}

int TIniFile::Insert(qsizetype anchor, int after, const QByteArray& text) {
    const int index = int(texts_.size());
    texts_.append(text);
    QList<int>& inserted = edits_[anchor].inserted;
    inserted.insert(after < 0 ? 0 : inserted.indexOf(after) + 1, index);
    return index;
}

// After the file's last line, and after every line added there before.
int TIniFile::AppendAtEnd(const QByteArray& text) {
    const int index = int(texts_.size());
    texts_.append(text);
    edits_[loaded_.size()].inserted.append(index);
    return index;
}

// The save writes a new file beside the old one and renames it over the old one only when
// everything was written (checkedfile.h), so a failed save leaves the old file whole. The
// path then names a new file: it gets the old one's owner and mode, and other hard links of
// the old file keep the old content.
void TIniFile::UpdateFile() {
    ThrowIfUnusable();
    const QByteArray bytes = Bytes();
    if (bytes.size() > MaxTableFileSize)
        ThrowUnwritable(QStringLiteral("the file would be larger than %1")
                            .arg(QLatin1String(MaxTableFileSizeText)));
    const CheckedFileSave save = ReplaceCheckedFile(fileName_, bytes);
    if (!save.cause.isEmpty()) ThrowUnwritable(save.cause);
    if (!save.saved)
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName_));
}

QByteArray TIniFile::Bytes() const {
    const qsizetype size = loaded_.size();
    qsizetype added = 3;
    for (const QByteArray& text : texts_) added += text.size() + 2;
    QByteArray bytes;
    bytes.reserve(size + added);
    if (mark_) bytes += kByteOrderMark;
    qsizetype pos = 0;
    for (auto edit = edits_.cbegin(); edit != edits_.cend(); ++edit) {
        bytes.append(loaded_.constData() + pos, edit.key() - pos);
        pos = edit.key();
        // A last line without a line end gets one when a line goes after it.
        if (!edit->inserted.isEmpty() && pos == size && size > 0 && !IsLineEnd(loaded_.back()))
            bytes += kNewLineEnd;
        for (int index : edit->inserted) bytes += texts_.at(index) + kNewLineEnd;
        if (edit->replacement >= 0) {
            bytes += texts_.at(edit->replacement);
            pos += edit->replacedLength;
        }
    }
    bytes.append(loaded_.constData() + pos, size - pos);
    return bytes;
}

QList<IniLine> ReadIniLines(QByteArrayView bytes, bool utf8) {
    constexpr qsizetype markLength = qsizetype(sizeof kByteOrderMark) - 1;
    if (utf8 && bytes.startsWith(QByteArrayView(kByteOrderMark, markLength)))
        bytes = bytes.sliced(markLength);
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    QList<IniLine> lines;
    for (qsizetype pos = 0; pos < size;) {
        const qsizetype end = LineEndFrom(data, pos, size);
        IniLine line;
        line.number = int(lines.size()) + 1;
        line.text = DecodeLine(QByteArrayView(data + pos, end - pos), utf8);
        if (const auto name = SectionName(line.text)) {
            line.kind = IniLine::Kind::Section;
            line.name = name->toString();
        } else if (const auto key = EntryKey(line.text)) {
            line.kind = IniLine::Kind::Entry;
            line.name = key->toString();
            line.value = EntryValue(line.text);
        }
        lines.append(line);
        pos = NextLineFrom(data, end, size);
    }
    return lines;
}

QString FoldIniName(QStringView name) {
    return Folded(name);
}

bool ProfileIsUtf8(QByteArrayView bytes) {
    if (bytes.startsWith(QByteArrayView(kByteOrderMark, qsizetype(sizeof kByteOrderMark) - 1)))
        return true;
    if (IsAscii(bytes)) return false;  // the same text either way
    // Stateless: a sequence cut off at the end is an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}
