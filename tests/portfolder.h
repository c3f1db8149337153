#pragma once

// The simulated radios' folder made as the simulator makes it: the folder and its parent
// private to this user (0700), below the runtime directory.

#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryFile>
#include <QThread>
#include <QFileDevice>
#include <QFileInfo>

#include "platform/portinfo.h"

inline bool MakePrivatePortFolder() {
    constexpr QFileDevice::Permissions kPrivate =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QString folder = TCommSerialPortInfo::SimulatedPortDir();
    const QString parent = QFileInfo(folder).path();
    if (!QDir().mkpath(QFileInfo(parent).path())) return false;
    for (const QString& dir : {parent, folder}) {
        if (!QFileInfo(dir).isDir() && !QDir().mkdir(dir, kPrivate)) return false;
    }
    return QFile::setPermissions(parent, kPrivate) && QFile::setPermissions(folder, kPrivate);
}

// Waits until the file system's clock, which moves in ticks of a few milliseconds, has passed
// the time a link was made. A terminal made in the same tick as a link cannot be told from
// one made before it, so a test that has a terminal number handed out again waits first.
inline bool WaitPastLinkTime(const QString& link) {
    struct stat made {};
    if (::lstat(QFile::encodeName(link).constData(), &made) != 0) return false;
    const QDeadlineTimer limit(1000);
    while (!limit.hasExpired()) {
        QTemporaryFile probe;
        struct stat now {};
        if (!probe.open() || ::fstat(int(probe.handle()), &now) != 0) return false;
        if (now.st_mtim.tv_sec > made.st_mtim.tv_sec ||
            (now.st_mtim.tv_sec == made.st_mtim.tv_sec && now.st_mtim.tv_nsec > made.st_mtim.tv_nsec)) {
            return true;
        }
        QThread::usleep(500);
    }
    return false;
}
