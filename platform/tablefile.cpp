#include "platform/tablefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

QString NotRegular() {
    return QStringLiteral("not a regular file");
}

QString TooLarge() {
    return QStringLiteral("larger than %1").arg(QLatin1String(MaxTableFileSizeText));
}

#ifdef Q_OS_UNIX

// The kernel's protected-symlink rule (fs.protected_symlinks): a link in a sticky,
// world-writable folder is followed only by its owner or when the folder's owner owns it.
// A save resolves the link itself (QSaveFile renames over its target), so the rule is checked
// here for every link of the chain that the name leads through.
QString PlantedLinkCause(const QString& path) {
    QString current = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < 40; ++depth) {
        struct stat link;
        if (::lstat(QFile::encodeName(current).constData(), &link) != 0 || !S_ISLNK(link.st_mode))
            return {};
        const QFileInfo info(current);
        struct stat folder;
        if (::stat(QFile::encodeName(info.absolutePath()).constData(), &folder) == 0 &&
            (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) &&
            link.st_uid != ::geteuid() && link.st_uid != folder.st_uid)
            return QStringLiteral(
                "a symbolic link that another user owns in a shared folder (%1)")
                .arg(current);
        current = info.symLinkTarget();
        if (current.isEmpty()) return {};
    }
    return {};
}

TableFileRead Failed(QString cause, bool unreadable = false) {
    TableFileRead read;
    read.exists = true;
    read.cause = std::move(cause);
    read.unreadable = unreadable;
    return read;
}

TableFileRead FailedWithErrno() {
    return Failed(qt_error_string(errno), true);
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

#endif

}  // namespace

#ifdef Q_OS_UNIX

TableFileRead ReadTableFile(const QString& path) {
    if (const QString cause = PlantedLinkCause(path); !cause.isEmpty()) return Failed(cause);
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT) return {};
        return FailedWithErrno();
    }
    if (!S_ISREG(st.st_mode)) return Failed(NotRegular());
    if (st.st_size > MaxTableFileSize) return Failed(TooLarge());

    // Replaced by a FIFO or a device since the check: O_NONBLOCK keeps the open from waiting,
    // and the descriptor is checked again before anything is read.
    Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) return errno == ENOENT ? TableFileRead{} : FailedWithErrno();
    if (::fstat(fd.Get(), &st) != 0) return FailedWithErrno();
    if (!S_ISREG(st.st_mode)) return Failed(NotRegular());

    TableFileRead read;
    read.exists = true;
    read.bytes.resize(qsizetype(std::min<qint64>(st.st_size, MaxTableFileSize) + 1));
    qsizetype size = 0;
    for (;;) {
        if (size == read.bytes.size()) {
            if (size > MaxTableFileSize) return Failed(TooLarge());  // grew since fstat
            read.bytes.resize(std::min<qsizetype>(2 * size, MaxTableFileSize + 1));
        }
        const ssize_t got = ::read(fd.Get(), read.bytes.data() + size, read.bytes.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return FailedWithErrno();
        if (got == 0) break;
        size += got;
    }
    if (size > MaxTableFileSize) return Failed(TooLarge());
    read.bytes.truncate(size);
    return read;
}

TableFileTarget InspectTableFileTarget(const QString& path) {
    TableFileTarget target;
    target.cause = PlantedLinkCause(path);
    if (!target.cause.isEmpty()) return target;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return target;
    target.exists = true;
    if (!S_ISREG(st.st_mode)) {
        target.cause = NotRegular();
        return target;
    }
    target.uid = st.st_uid;
    target.gid = st.st_gid;
    target.mode = st.st_mode & 07777;
    return target;
}

void KeepOwnerAndMode(QSaveFile& file, const TableFileTarget& old) {
    if (!old.exists) return;
    const int fd = file.handle();
    if (fd < 0) return;
    // Root may give the file back to its owner; another user may at least keep its group
    // when it is one of theirs.
    if (::fchown(fd, old.uid, old.gid) != 0) (void)::fchown(fd, uid_t(-1), old.gid);
    (void)::fchmod(fd, old.mode);  // after fchown, which may clear set-id bits
}

#else

TableFileRead ReadTableFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    TableFileRead read;
    read.exists = true;
    if (!info.isFile()) {
        read.cause = NotRegular();
        return read;
    }
    if (info.size() > MaxTableFileSize) {
        read.cause = TooLarge();
        return read;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.cause = file.errorString();
        read.unreadable = true;
        return read;
    }
    read.bytes = file.read(MaxTableFileSize + 1);
    if (read.bytes.size() > MaxTableFileSize) read.cause = TooLarge();
    return read;
}

TableFileTarget InspectTableFileTarget(const QString& path) {
    TableFileTarget target;
    const QFileInfo info(path);
    target.exists = info.exists();
    if (target.exists && !info.isFile()) target.cause = NotRegular();
    return target;
}

void KeepOwnerAndMode(QSaveFile&, const TableFileTarget&) {}

#endif
