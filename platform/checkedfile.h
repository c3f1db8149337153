#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// Files the tool reads or writes by a name a person gave, opened so that another user of the
// machine cannot turn them against the user: the path is walked once, folder by folder from "/"
// (or the working folder), each folder held open; a symbolic link anywhere in the path is
// followed only when the user or root owns it; and the file is then used through what was
// checked (the held folder and the descriptor read from), never through the name again.
// Only regular files are used: never a FIFO or a device.
inline constexpr qint64 MaxTableFileSize = 4 * 1024 * 1024;
inline constexpr char MaxTableFileSizeText[] = "4 MiB";

struct TableFileRead {
    bool exists = false;      // false: no such file (not an error)
    QByteArray bytes;         // the file's bytes when it was read
    QString cause;            // why it cannot be used; empty when it can
    bool unreadable = false;  // the cause is a failed open or read (permissions and the like)
};

// Reads a table file of at most MaxTableFileSize bytes, without blocking on a FIFO or a device.
TableFileRead ReadTableFile(const QString& path);

struct CheckedFileSave {
    bool saved = false;
    QString cause;  // a refusal ("not a regular file"); empty for a plain failure or success
};

// Replaces the file at path by one holding bytes, atomically: a new file is written in the
// checked folder, flushed to the disk and renamed over the checked name, so a failure leaves
// the old file whole. The new file gets the replaced file's mode and, where the user may set
// them, its owner and group.
CheckedFileSave ReplaceCheckedFile(const QString& path, const QByteArray& bytes);

// A file that rows are appended to (a record): a regular file or a new one, opened for reading
// and appending. Appends from several processes are kept apart with an exclusive lock.
class AppendFile {
  public:
    // Opens or creates path; null with *cause saying why not.
    static std::unique_ptr<AppendFile> Open(const QString& path, QString* cause);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    bool Lock();  // waits for the exclusive lock; false when the system refuses it
    void Unlock();
    qint64 Size();  // -1 when it cannot be told
    QByteArray ReadAt(qint64 offset, qint64 length);
    bool Append(const QByteArray& bytes);  // written in full and flushed to the disk
    bool Truncate();                       // emptied, and that flushed to the disk
    QString ErrorString() const { return error_; }

  private:
    struct Handle;
    explicit AppendFile(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
    QString error_;
};

// A file that a library opens by its name itself (a database and the journals it makes beside
// it): the path is walked and checked as above, its folder held open, and the library is given
// the held folder's descriptor path (/proc/self/fd/N/name on Linux), so the file and its
// companions are made in the checked folder. The file and each companion (the name with one
// of the suffixes) must be missing or a regular file that is not another user's.
class CheckedFolderFile {
  public:
    static std::unique_ptr<CheckedFolderFile> Open(const QString& path,
                                                   const QStringList& companionSuffixes,
                                                   QString* cause);
    ~CheckedFolderFile();
    CheckedFolderFile(const CheckedFolderFile&) = delete;
    CheckedFolderFile& operator=(const CheckedFolderFile&) = delete;
    QString PathForLibrary() const { return path_; }

  private:
    struct Handle;
    CheckedFolderFile(std::unique_ptr<Handle> handle, QString path);
    std::unique_ptr<Handle> handle_;
    QString path_;
};

// For tests only: called with the path right after a save has checked its target and before it
// is replaced, so a test can swap the target in that gap. Empty: nothing is called.
void SetAfterTargetCheckedHook(std::function<void(const QString&)> hook);
