#include "platform/profilefile.h"

#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <optional>

#include "platform/errors.h"
#include "platform/tablefile.h"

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

// The appended LF makes the decoder give up a cut-off last character instead of keeping it
// pending; a fresh state per line keeps one bad line from spoiling the next.
QString DecodeLine(QStringDecoder& decoder, const QByteArray& text) {
    // ASCII is the same in code page 936 and in UTF-8, and most lines are nothing else.
    if (std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(text);
    decoder.resetState();
    QString decoded = decoder.decode(text + '\n');
    decoded.chop(1);
    return decoded;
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

TIniFile::TIniFile(QString fileName) : fileName_(std::move(fileName)) {
    Load();
}

void TIniFile::Load() {
    if (fileName_.isEmpty()) return;
    TableFileRead read = ReadTableFile(fileName_);
    if (!read.cause.isEmpty()) {
        problem_ = read.cause;
        unreadable_ = read.unreadable;
        return;
    }
    loaded_ = std::move(read.bytes);
    if (loaded_.startsWith(kByteOrderMark)) {
        utf8_ = true;
        loaded_.remove(0, qsizetype(sizeof kByteOrderMark) - 1);
    }

    // Lines end in CRLF, LF or a lone CR. No code page 936 or UTF-8 byte of a multi-byte
    // character is CR or LF, so the bytes can be split before they are decoded.
    qsizetype begin = 0;
    auto addLine = [&](qsizetype length, End end) {
        Line line;
        line.begin = begin;
        line.length = length;
        line.end = end;
        if (last_ >= 0) lines_[last_].next = int(lines_.size());
        last_ = int(lines_.size());
        if (first_ < 0) first_ = last_;
        lines_.append(line);
    };
    const qsizetype size = loaded_.size();
    const char* data = loaded_.constData();
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != '\r' && data[i] != '\n') continue;
        const bool crlf = data[i] == '\r' && i + 1 < size && data[i + 1] == '\n';
        addLine(i - begin, crlf ? End::CrLf : data[i] == '\r' ? End::Cr : End::Lf);
        if (crlf) ++i;
        begin = i + 1;
    }
    if (begin < size) addLine(size - begin, End::None);
    Index();
}

// Only the first section of a name counts, up to the next section line, and in it only the
// first line of each key.
void TIniFile::Index() {
    QStringDecoder decoder = MakeDecoder(utf8_);
    Section* current = nullptr;
    for (int i = first_; i >= 0; i = lines_[i].next) {
        const QString text = DecodeLine(decoder, TextOf(lines_[i]));
        if (const auto name = SectionName(text)) {
            const QString folded = Folded(*name);
            current = sections_.contains(folded) ? nullptr
                                                 : &sections_.insert(folded, Section{i, i, {}}).value();
            continue;
        }
        if (!current || TrimBlanks(text).isEmpty()) continue;
        current->last = i;
        if (const auto key = EntryKey(text)) {
            const QString folded = Folded(*key);
            if (!current->keys.contains(folded)) current->keys.insert(folded, i);
        }
    }
}

QByteArray TIniFile::TextOf(const Line& line) const {
    if (line.rewritten >= 0) return texts_.at(line.rewritten);
    return QByteArray::fromRawData(loaded_.constData() + line.begin, line.length);
}

QString TIniFile::Decode(const QByteArray& text) const {
    QStringDecoder decoder = MakeDecoder(utf8_);
    return DecodeLine(decoder, text);
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    if (!problem_.isEmpty())
        throw EIniFileException(QStringLiteral("Unable to read %1: %2").arg(fileName_, problem_));
    const auto found = sections_.constFind(Folded(section));
    if (found == sections_.cend()) return def;
    const int line = found->keys.value(Folded(key), -1);
    if (line < 0) return def;
    return EntryValue(Decode(TextOf(lines_.at(line))));
}

void TIniFile::ThrowUnwritable(const QString& cause) const {
    throw EIniFileException(QStringLiteral("Unable to write to %1: %2").arg(fileName_, cause));
}

// Refuses a text that would break the file's lines or that the file cannot hold as it is: a
// character the encoding lacks would come back as another one.
QByteArray TIniFile::EncodeChecked(const QString& text, const QString& what) const {
    if (HoldsControl(text))
        ThrowUnwritable(QStringLiteral("%1 holds a line break or another control character").arg(what));
    QStringEncoder encoder = MakeEncoder(utf8_);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError() || Decode(bytes) != text)
        ThrowUnwritable(QStringLiteral("%1 holds a character that %2 cannot store")
                            .arg(what, utf8_ ? QStringLiteral("UTF-8") : QStringLiteral("code page 936")));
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
    const QByteArray header = EncodeChecked(u'[' + sectionName + u']', QStringLiteral("a section name"));
    EncodeChecked(keyName, QStringLiteral("a key name"));
    const QByteArray entry = EncodeChecked(keyName + u'=' + value,
                                           QStringLiteral("the value of %1 in [%2]").arg(keyName, sectionName));

    const QString foldedKey = Folded(keyName);
    auto found = sections_.find(Folded(sectionName));
    if (found == sections_.end()) {
        Section added{InsertAfter(last_, header), -1, {}};
        added.last = InsertAfter(added.header, entry);
        added.keys.insert(foldedKey, added.last);
        sections_.insert(Folded(sectionName), added);
        return;
    }
    const int keyLine = found->keys.value(foldedKey, -1);
    if (keyLine < 0) {
        found->last = InsertAfter(found->last, entry);
        found->keys.insert(foldedKey, found->last);
        return;
    }
    Line& line = lines_[keyLine];  // keeps its own line end
    if (line.rewritten < 0) {
        line.rewritten = int(texts_.size());
        texts_.append(entry);
    } else {
        texts_[line.rewritten] = entry;
    }
}

int TIniFile::InsertAfter(int previous, const QByteArray& text) {
    Line line;
    line.rewritten = int(texts_.size());
    line.end = End::CrLf;
    texts_.append(text);
    const int index = int(lines_.size());
    if (previous < 0) {
        line.next = first_;
        first_ = index;
    } else {
        Line& before = lines_[previous];
        if (before.end == End::None) before.end = End::CrLf;
        line.next = before.next;
        before.next = index;
    }
    if (previous == last_) last_ = index;
    lines_.append(line);
    return index;
}

// QSaveFile writes a temporary file beside the target and renames it over the target only
// when everything was written, so a failed save leaves the old file whole. Its commit() does
// not notice when flushing its write buffer fails (a full disk) and would put the short file
// in place of the old one, so the buffer is flushed and checked first; a QSaveFile destroyed
// without a commit removes its temporary file. The rename gives the path a new file: it gets
// the old one's owner and mode, and other hard links of the old file keep the old content.
void TIniFile::UpdateFile() {
    ThrowIfUnusable();
    const QByteArray bytes = Bytes();
    if (bytes.size() > MaxTableFileSize)
        ThrowUnwritable(QStringLiteral("the file would be larger than %1")
                            .arg(QLatin1String(MaxTableFileSizeText)));
    const TableFileTarget target = InspectTableFileTarget(fileName_);
    if (!target.cause.isEmpty()) ThrowUnwritable(target.cause);
    QSaveFile file(fileName_);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName_));
    KeepOwnerAndMode(file, target);
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName_));
}

QByteArray TIniFile::Bytes() const {
    static const QByteArray ends[] = {QByteArray(), QByteArray(kNewLineEnd), QByteArray("\n"),
                                      QByteArray("\r")};
    QByteArray bytes;
    bytes.reserve(loaded_.size() + 3 + 64 * texts_.size());
    if (utf8_) bytes += kByteOrderMark;
    for (int i = first_; i >= 0; i = lines_[i].next) {
        const Line& line = lines_[i];
        if (line.rewritten >= 0)
            bytes += texts_.at(line.rewritten);
        else
            bytes.append(loaded_.constData() + line.begin, line.length);
        bytes += ends[int(line.end)];
    }
    return bytes;
}
