#pragma once

// Files and users for the tests of file rules: a small file system of its own, one filled up,
// and another user of the machine.

#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <cerrno>

// A small file system of its own (tmpfs), mounted for the test; needs CAP_SYS_ADMIN.
class ScratchFileSystem {
  public:
    ScratchFileSystem(const QString& dir, const QByteArray& options)
        : dir_(dir.toLocal8Bit()), options_(options) {
        QDir().mkpath(dir);
        mounted_ = mount("tmpfs", dir_.constData(), "tmpfs", 0, options_.constData()) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~ScratchFileSystem() {
        if (mounted_) umount2(dir_.constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    QString Error() const { return qt_error_string(error_); }
    bool Remount(bool readOnly) {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return mount("tmpfs", dir_.constData(), "tmpfs", flags, options_.constData()) == 0;
    }

  private:
    QByteArray dir_, options_;
    bool mounted_ = false;
    int error_ = 0;
};

// Writes until the file system has no block left.
inline bool FillUp(const QString& path) {
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    const QByteArray byte(1, 'f');
    while (filler.write(byte) == 1) {
    }
    return true;
}

// The command that runs a program as another user, when this system has one.
inline QStringList AsOtherUser() {
    const QStringList setpriv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const QStringList runuser = {"runuser", "-u", "nobody", "--"};
    for (const QStringList& command : {setpriv, runuser}) {
        QProcess probe;
        probe.start(command.first(), command.mid(1) + QStringList{"true"});
        if (probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return command;
    }
    return {};
}
