#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>
#include <QByteArrayView>
#include <cstdint>

// A profile (INI) file in code page 936 (UTF-8 when it opens with a UTF-8 byte-order mark,
// which is skipped on load and kept on save). Lines are decoded before they are matched;
// section and key names match without regard to ASCII case; lines not touched keep their bytes.
// Reading: the value after the first "=", blanks trimmed, one pair of matching quotes removed.
// Writing: an existing key is replaced on its line, a new key goes to the end of its section,
// a new section to the end of the file. UpdateFile() saves atomically (checkedfile.h) and throws
// EIniFileException "Unable to write to <file>" when it cannot; the old file then stays whole.
//
// Only a regular file of at most MaxTableFileSize bytes is used (checkedfile.h). A file that
// exists but cannot be used makes ReadString throw "Unable to read <file>: <cause>" and
// WriteString and UpdateFile throw "Unable to write to <file>: <cause>", so a save never
// replaces what it could not read. WriteString refuses (throws, changing nothing) a section,
// key or value holding a line break or another control character, or a character the file's
// encoding cannot store.
//
// Loading finds the section lines only: the bytes are scanned for "[" at a line's start, and
// just those lines are decoded. A section's entries are indexed the first time the section is
// asked for. Untouched bytes stay in the loaded buffer; a save copies them in whole slices
// between the lines written since the load.
class TIniFile {
  public:
    // How the file's encoding is told. Table: UTF-8 after the byte-order mark, else code page
    // 936 (the window's table file). Profile: as ProfileIsUtf8 decides, so that a profile typed
    // as UTF-8 without the mark stays UTF-8 when a table is saved into it. A new file is code
    // page 936 either way. A missing file reads as empty.
    enum class Encoding { Table, Profile };
    explicit TIniFile(QString fileName, Encoding encoding = Encoding::Table);

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void UpdateFile();

    const QString& FileName() const { return fileName_; }
    bool Exists() const { return exists_; }  // the file was there when it was loaded
    QByteArray Bytes() const;  // the file as it would be saved now

  private:
    // A key's line: in the loaded bytes (without its line end) until it is written.
    struct LineRef {
        qsizetype begin = 0, length = 0;  // in loaded_
        int text = -1;                    // into texts_: its text since it was written or added
    };
    struct Section {
        qsizetype bodyBegin = 0;  // after the [name] line's end
        qsizetype end = 0;        // where the next section line starts, or the file's end
        bool indexed = false;     // keys and anchor are known
        qsizetype anchor = 0;     // after the last non-blank line: new entries go here
        int lastInserted = -1;    // the last line added at the anchor for this section
        QHash<QString, LineRef> keys;  // folded key -> its first line
    };
    // What a save puts at an offset of loaded_: added lines, then a replaced line.
    struct Edit {
        QList<int> inserted;       // into texts_, each written with CRLF
        qsizetype replacedLength = 0;
        int replacement = -1;      // into texts_: the line's new text (it keeps its line end)
    };

    void Load();
    void FindSections();
    void IndexSection(Section& section) const;
    QString DecodeText(QByteArrayView text) const;
    template <class What>  // What() names the text in a refusal
    QByteArray EncodeChecked(const QString& text, What what) const;
    int Insert(qsizetype anchor, int after, const QByteArray& text);  // -1: first at the anchor
    int AppendAtEnd(const QByteArray& text);
    [[noreturn]] void ThrowUnwritable(const QString& cause) const;
    void ThrowIfUnusable() const;  // for a write: the loaded file's problem, if any

    QString fileName_;
    QString problem_;           // why the existing file cannot be used; empty when it can
    bool unreadable_ = false;   // problem_ is a failed open or read
    bool exists_ = false;       // there was a file of that name, usable or not
    Encoding encoding_;
    bool utf8_ = false;         // the file is UTF-8
    bool mark_ = false;         // opened with a UTF-8 byte-order mark
    QByteArray loaded_;         // the file's bytes after the mark
    QList<QByteArray> texts_;   // lines written since the load
    QMap<qsizetype, Edit> edits_;
    mutable QHash<QString, Section> sections_;  // folded name -> its first section
};

// A profile's bytes line by line under the rules above, for a reader that must account for
// every line (radioctl's profiles), not only the keys it asks for.
struct IniLine {
    enum class Kind { Other, Section, Entry };  // Other: blank, a comment or any other text
    int number = 0;                             // from 1
    Kind kind = Kind::Other;
    QString text;   // the decoded line
    QString name;   // the section's name or the entry's key, blanks trimmed
    QString value;  // an entry's value as ReadString gives it
};
// utf8: the bytes are UTF-8 (a leading byte-order mark is skipped), else code page 936.
QList<IniLine> ReadIniLines(QByteArrayView bytes, bool utf8);
// A name as names are matched: ASCII letters folded to lower case, blanks trimmed.
QString FoldIniName(QStringView name);
// A profile's encoding: UTF-8 when it opens with a UTF-8 byte-order mark, or when its bytes are
// valid UTF-8 as a whole and hold a byte above 0x7F (what a Linux editor writes); else code
// page 936. The window's table file keeps the rule of TIniFile.
bool ProfileIsUtf8(QByteArrayView bytes);
