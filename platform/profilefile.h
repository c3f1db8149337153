#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>

// A profile (INI) file in code page 936 (UTF-8 when it opens with a UTF-8 byte-order mark,
// which is skipped on load and kept on save). Lines are decoded before they are matched;
// section and key names match without regard to ASCII case; lines not touched keep their bytes.
// Reading: the value after the first "=", blanks trimmed, one pair of matching quotes removed.
// Writing: an existing key is replaced on its line, a new key goes to the end of its section,
// a new section to the end of the file. UpdateFile() saves atomically (QSaveFile) and throws
// EIniFileException "Unable to write to <file>" when it cannot; the old file then stays whole.
//
// Only a regular file of at most MaxTableFileSize bytes is used (tablefile.h). A file that
// exists but cannot be used makes ReadString throw "Unable to read <file>: <cause>" and
// WriteString and UpdateFile throw "Unable to write to <file>: <cause>", so a save never
// replaces what it could not read. WriteString refuses (throws, changing nothing) a section,
// key or value holding a line break or another control character, or a character the file's
// encoding cannot store.
//
// The file is parsed once: lines stay as positions in the loaded bytes, and an index maps each
// folded section name (its first occurrence) and each key of it to its line.
class TIniFile {
  public:
    explicit TIniFile(QString fileName);  // a missing file reads as empty

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void UpdateFile();

    const QString& FileName() const { return fileName_; }
    QByteArray Bytes() const;  // the file as it would be saved now

  private:
    enum class End : uint8_t { None, CrLf, Lf, Cr };
    struct Line {
        qsizetype begin = 0;   // the text in loaded_, unless rewritten
        qsizetype length = 0;  // without its line end
        int rewritten = -1;    // index into texts_ for a line written since the load
        int next = -1;         // the following line in file order
        End end = End::None;
    };
    struct Section {
        int header;                // the [name] line
        int last;                  // its last non-blank line: a new entry goes after it
        QHash<QString, int> keys;  // folded key -> its first line
    };

    void Load();
    void Index();
    QByteArray TextOf(const Line& line) const;
    QString Decode(const QByteArray& text) const;
    QByteArray EncodeChecked(const QString& text, const QString& what) const;
    int InsertAfter(int previous, const QByteArray& text);  // a new line ending in CRLF
    [[noreturn]] void ThrowUnwritable(const QString& cause) const;
    void ThrowIfUnusable() const;  // for a write: the loaded file's problem, if any

    QString fileName_;
    QString problem_;           // why the existing file cannot be used; empty when it can
    bool unreadable_ = false;   // problem_ is a failed open or read
    bool utf8_ = false;         // opened with a UTF-8 byte-order mark
    QByteArray loaded_;         // the file's bytes after the mark
    QList<Line> lines_;         // in the order read and added; file order follows next
    QList<QByteArray> texts_;   // lines written since the load
    int first_ = -1, last_ = -1;
    QHash<QString, Section> sections_;  // folded name -> its first section
};
