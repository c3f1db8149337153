#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A profile (INI) file in code page 936. Lines are decoded before they are matched; section and
// key names match without regard to ASCII case; lines not touched keep their bytes.
// Reading: the value after the first "=", blanks trimmed, one pair of matching quotes removed.
// Writing: an existing key is replaced on its line, a new key goes to the end of its section,
// a new section to the end of the file. UpdateFile() saves atomically (QSaveFile) and throws
// EIniFileException "Unable to write to <file>" when it cannot; the old file then stays whole.
class TIniFile {
  public:
    explicit TIniFile(QString fileName);  // a missing or unreadable file reads as empty

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void UpdateFile();

    const QString& FileName() const { return fileName_; }
    QByteArray Bytes() const;  // the file as it would be saved now

  private:
    struct Line {
        QByteArray text;  // without its line end
        QByteArray end;   // "\r\n", "\n", "\r" or empty for a last line without one
        QString decoded;  // text in Unicode, what names are matched against
    };
    void Load();
    void InsertLine(int index, const QString& text);         // a new line ending in CRLF
    int FindSection(const QString& section) const;           // index of the [section] line, or -1
    int SectionEnd(int sectionLine) const;                   // index after its last non-blank line
    int FindKey(int sectionLine, const QString& key) const;  // index of the key's line, or -1

    QString fileName_;
    QList<Line> lines_;
};
