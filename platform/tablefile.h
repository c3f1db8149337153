#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class QSaveFile;

// Reading and replacing a small table file the user can trust: regular files only (a symbolic
// link to one is fine), never a FIFO or a device, never more than MaxTableFileSize bytes, and
// no symbolic link that another user planted in a shared sticky folder.
inline constexpr qint64 MaxTableFileSize = 4 * 1024 * 1024;
inline constexpr char MaxTableFileSizeText[] = "4 MiB";

struct TableFileRead {
    bool exists = false;   // false: no such file (not an error)
    QByteArray bytes;      // the file's bytes when it was read
    QString cause;         // why it cannot be used; empty when it can
    bool unreadable = false;  // the cause is a failed open or read (permissions and the like)
};

// Reads path without blocking on a FIFO or a device: checked before it is opened, opened with
// O_NONBLOCK and checked again on the open descriptor.
TableFileRead ReadTableFile(const QString& path);

// What a replace of path must keep or refuse, found just before the save.
struct TableFileTarget {
    QString cause;  // why path must not be replaced; empty when it may
    bool exists = false;
#ifdef Q_OS_UNIX
    uint32_t uid = 0, gid = 0, mode = 0;
#endif
};
TableFileTarget InspectTableFileTarget(const QString& path);

// Gives the new file (open, not yet committed) the old file's owner and group where this user
// may set them, and its mode. Best effort: what the system refuses stays as created.
void KeepOwnerAndMode(QSaveFile& file, const TableFileTarget& old);
