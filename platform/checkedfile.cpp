#include "platform/checkedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

std::function<void(const QString&)>& AfterTargetChecked() {
    static std::function<void(const QString&)> hook;
    return hook;
}

QString NotRegular() {
    return QStringLiteral("not a regular file");
}

QString TooLarge() {
    return QStringLiteral("larger than %1").arg(QLatin1String(MaxTableFileSizeText));
}

TableFileRead Failed(QString cause, bool unreadable = false) {
    TableFileRead read;
    read.exists = true;
    read.cause = std::move(cause);
    read.unreadable = unreadable;
    return read;
}

}  // namespace

void SetAfterTargetCheckedHook(std::function<void(const QString&)> hook) {
    AfterTargetChecked() = std::move(hook);
}

#ifdef Q_OS_LINUX

namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }

  private:
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_;
};

QString ErrnoText(int error) {
    return qt_error_string(error);
}

QString PlantedLink(const QString& link) {
    return QStringLiteral("a symbolic link that another user owns in a shared folder (%1)")
        .arg(link);
}

// What a walk of the path found: the folder that holds the last part, held open, the last
// part's name in it, and the object there (held as a path descriptor) when it exists.
struct CheckedPath {
    Descriptor folder;
    QByteArray name;
    Descriptor target;  // not valid: nothing of that name
    struct stat st {};  // the target's, from its descriptor
    QString cause;      // a refusal: the walk stopped
    int error = 0;      // a failed walk: the system's error
    bool Usable() const { return cause.isEmpty() && error == 0; }
};

constexpr int kMaxLinks = 40;  // as the kernel allows

QList<QByteArray> Parts(const QByteArray& path) {
    QList<QByteArray> parts = path.split('/');
    parts.removeAll(QByteArray());
    return parts;
}

// Walks a path part by part with openat(O_PATH | O_NOFOLLOW) from the held folder, so no part
// is looked up twice: a folder swapped after its check is not reached, a link is read through
// the descriptor whose owner was checked. The caller's own links and root's are followed
// (their target spliced in before the rest of the path); anyone else's stops the walk.
class PathWalk {
  public:
    CheckedPath Run(const QString& path) {
        const QByteArray encoded = QFile::encodeName(path);
        parts_ = Parts(encoded);
        if (encoded.isEmpty()) return Failed(ENOENT);
        if (!StartAt(encoded.startsWith('/'))) return std::move(r_);
        if (parts_.isEmpty()) parts_ << ".";  // "/": the folder itself
        while (Step()) {
        }
        return std::move(r_);
    }

  private:
    CheckedPath Failed(int error) {
        r_.error = error;
        return std::move(r_);
    }

    bool StartAt(bool root) {
        const int fd = ::open(root ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        r_.error = fd < 0 ? errno : 0;
        folder_ = Descriptor(fd);
        shown_ = root ? QStringLiteral("/") : QDir::currentPath();  // for messages only
        return fd >= 0;
    }

    // One part: false when the walk ends (found, missing, refused or failed).
    bool Step() {
        const QByteArray part = parts_.takeFirst();
        const bool last = parts_.isEmpty();
        Descriptor next(::openat(folder_.Get(), part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        r_.error = !next.Valid() || ::fstat(next.Get(), &st) != 0 ? errno : 0;
        if (r_.error != 0) {
            if (r_.error == ENOENT && last) Found(part, Descriptor(), st);  // a new file
            return false;
        }
        const QString here = QDir::cleanPath(shown_ + u'/' + QFile::decodeName(part));
        if (S_ISLNK(st.st_mode)) return Follow(next, st, here);
        if (last) {
            Found(part, std::move(next), st);
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            r_.error = ENOTDIR;
            return false;
        }
        folder_ = std::move(next);
        shown_ = here;
        return true;
    }

    bool Follow(const Descriptor& link, const struct stat& st, const QString& here) {
        if (st.st_uid != ::geteuid() && st.st_uid != 0) {
            r_.cause = PlantedLink(here);
            return false;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(link.Get(), "", target, sizeof target);
        if (length < 0) r_.error = errno;
        if (++links_ > kMaxLinks || length == 0 || length == ssize_t(sizeof target))
            r_.error = ELOOP;
        if (r_.error != 0) return false;
        const QByteArray text(target, length);
        if (text.startsWith('/') && !StartAt(true)) return false;
        QList<QByteArray> spliced = Parts(text);
        if (spliced.isEmpty()) spliced << ".";
        parts_ = spliced + parts_;
        return true;
    }

    void Found(const QByteArray& name, Descriptor target, const struct stat& st) {
        r_.error = 0;
        r_.folder = std::move(folder_);
        r_.name = name;
        r_.target = std::move(target);
        r_.st = st;
    }

    CheckedPath r_;
    Descriptor folder_;
    QString shown_;
    QList<QByteArray> parts_;
    int links_ = 0;
};

CheckedPath Walk(const QString& path) {
    return PathWalk().Run(path);
}

// Opens the checked name in its checked folder, never through a link, and without waiting
// on a FIFO or a device put there since the check; the descriptor itself is checked again.
// *st is what the descriptor is (all zero when that cannot be told).
Descriptor OpenChecked(const CheckedPath& path, int flags, int* error, struct stat* st) {
    Descriptor fd(::openat(path.folder.Get(), path.name.constData(),
                           flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    *error = fd.Valid() ? 0 : errno;
    *st = {};
    if (fd.Valid() && ::fstat(fd.Get(), st) != 0) *st = {};
    return fd;
}

bool WriteAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// A new file beside the target, named so that nobody else's file is taken (O_EXCL).
Descriptor CreateTemporary(const CheckedPath& path, QByteArray* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name =
            '.' + path.name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        Descriptor fd(::openat(path.folder.Get(), name->constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.Valid() || errno != EEXIST) return fd;
    }
    return Descriptor();
}

// Root may give the file back to its owner; another user may at least keep its group when it
// is one of theirs. The mode after fchown, which may clear set-id bits.
void KeepOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, uid_t(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

TableFileRead ReadTableFile(const QString& path) {
    const CheckedPath checked = Walk(path);
    if (!checked.cause.isEmpty()) return Failed(checked.cause);
    if (checked.error == ENOENT || (checked.Usable() && !checked.target.Valid())) return {};
    if (checked.error != 0) return Failed(ErrnoText(checked.error), true);
    if (!S_ISREG(checked.st.st_mode)) return Failed(NotRegular());
    if (checked.st.st_size > MaxTableFileSize) return Failed(TooLarge());

    int error = 0;
    struct stat st {};
    Descriptor fd = OpenChecked(checked, O_RDONLY, &error, &st);
    if (!fd.Valid()) return error == ENOENT ? TableFileRead{} : Failed(ErrnoText(error), true);
    if (!S_ISREG(st.st_mode)) return Failed(NotRegular());

    TableFileRead read;
    read.exists = true;
    read.bytes.resize(qsizetype(std::min<qint64>(st.st_size, MaxTableFileSize)) + 1);
    qsizetype size = 0;
    for (;;) {
        if (size == read.bytes.size()) {
            if (size > MaxTableFileSize) return Failed(TooLarge());  // grew since the check
            read.bytes.resize(std::min<qsizetype>(2 * size, MaxTableFileSize + 1));
        }
        const ssize_t got = ::read(fd.Get(), read.bytes.data() + size, read.bytes.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Failed(ErrnoText(errno), true);
        if (got == 0) break;
        size += got;
    }
    if (size > MaxTableFileSize) return Failed(TooLarge());
    read.bytes.truncate(size);
    return read;
}

// QSaveFile opens the name again and resolves its links again, so it cannot work on the
// checked folder: the few steps it takes are written here on the folder's descriptor.
// renameat() replaces the directory entry itself, so whatever the name has become since the
// check (a link to another file, say), only that entry is replaced, never a link's target;
// and the owner and mode come only from the file that was checked, through its descriptor.
CheckedFileSave ReplaceCheckedFile(const QString& path, const QByteArray& bytes) {
    CheckedFileSave save;
    const CheckedPath checked = Walk(path);
    save.cause = checked.cause;
    if (!checked.Usable()) return save;
    if (checked.target.Valid() && !S_ISREG(checked.st.st_mode)) {
        save.cause = NotRegular();
        return save;
    }
    if (AfterTargetChecked()) AfterTargetChecked()(path);

    QByteArray temporary;
    Descriptor fd = CreateTemporary(checked, &temporary);
    if (!fd.Valid()) return save;
    if (checked.target.Valid()) KeepOwnerAndMode(fd.Get(), checked.st);
    const bool written = WriteAll(fd.Get(), bytes.constData(), bytes.size()) &&
                         ::fsync(fd.Get()) == 0 && ::close(fd.Release()) == 0 &&
                         ::renameat(checked.folder.Get(), temporary.constData(),
                                    checked.folder.Get(), checked.name.constData()) == 0;
    if (!written) {
        (void)::unlinkat(checked.folder.Get(), temporary.constData(), 0);
        return save;
    }
    save.saved = true;
    return save;
}

struct AppendFile::Handle {
    Descriptor fd;
};

std::unique_ptr<AppendFile> AppendFile::Open(const QString& path, QString* cause) {
    const CheckedPath checked = Walk(path);
    if (!checked.cause.isEmpty()) {
        *cause = checked.cause;
        return nullptr;
    }
    if (checked.error != 0) {
        *cause = ErrnoText(checked.error);
        return nullptr;
    }
    if (checked.target.Valid() && !S_ISREG(checked.st.st_mode)) {
        *cause = NotRegular();
        return nullptr;
    }
    int error = 0;
    struct stat st {};
    Descriptor fd = OpenChecked(checked, O_RDWR | O_APPEND | O_CREAT, &error, &st);
    if (!fd.Valid()) {
        *cause = ErrnoText(error);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        *cause = NotRegular();
        return nullptr;
    }
    auto handle = std::make_unique<Handle>();
    handle->fd = std::move(fd);
    return std::unique_ptr<AppendFile>(new AppendFile(std::move(handle)));
}

bool AppendFile::Lock() {
    int result;
    do result = ::flock(handle_->fd.Get(), LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) error_ = ErrnoText(errno);
    return result == 0;
}

void AppendFile::Unlock() {
    (void)::flock(handle_->fd.Get(), LOCK_UN);
}

qint64 AppendFile::Size() {
    struct stat st {};
    if (::fstat(handle_->fd.Get(), &st) == 0) return st.st_size;
    error_ = ErrnoText(errno);
    return -1;
}

QByteArray AppendFile::ReadAt(qint64 offset, qint64 length) {
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 got = 0;
    while (got < length) {
        const ssize_t n = ::pread(handle_->fd.Get(), bytes.data() + got, size_t(length - got),
                                  off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) error_ = ErrnoText(errno);
            break;
        }
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

// A write cut short (a full disk) is taken back, so the file holds whole rows only.
bool AppendFile::Append(const QByteArray& bytes) {
    const qint64 before = Size();
    if (before >= 0 && WriteAll(handle_->fd.Get(), bytes.constData(), bytes.size()) &&
        ::fdatasync(handle_->fd.Get()) == 0)
        return true;
    error_ = ErrnoText(errno);
    if (before >= 0) (void)::ftruncate(handle_->fd.Get(), off_t(before));
    return false;
}

bool AppendFile::Truncate() {
    if (::ftruncate(handle_->fd.Get(), 0) == 0 && ::fdatasync(handle_->fd.Get()) == 0) return true;
    error_ = ErrnoText(errno);
    return false;
}

namespace {

// A name in the checked folder that is missing, or a regular file of this user's (or root's).
QString CompanionCause(const CheckedPath& checked, const QByteArray& name) {
    struct stat st {};
    if (::fstatat(checked.folder.Get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? QString() : ErrnoText(errno);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 is not a regular file").arg(QFile::decodeName(name));
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return QStringLiteral("%1 belongs to another user").arg(QFile::decodeName(name));
    return {};
}

}  // namespace

struct CheckedFolderFile::Handle {
    Descriptor folder;
};

std::unique_ptr<CheckedFolderFile> CheckedFolderFile::Open(const QString& path,
                                                           const QStringList& companionSuffixes,
                                                           QString* cause) {
    CheckedPath checked = Walk(path);
    *cause = checked.cause;
    if (checked.cause.isEmpty() && checked.error != 0) *cause = ErrnoText(checked.error);
    if (!cause->isEmpty()) return nullptr;
    QList<QByteArray> names{checked.name};
    for (const QString& suffix : companionSuffixes)
        names << checked.name + QFile::encodeName(suffix);
    for (const QByteArray& name : names) {
        *cause = CompanionCause(checked, name);
        if (!cause->isEmpty()) return nullptr;
    }
    // The held folder, as a descriptor the library can open names under.
    Descriptor folder(::openat(checked.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid()) {
        *cause = ErrnoText(errno);
        return nullptr;
    }
    const QString forLibrary = QStringLiteral("/proc/self/fd/%1/%2")
                                   .arg(folder.Get())
                                   .arg(QFile::decodeName(checked.name));
    auto handle = std::make_unique<Handle>();
    handle->folder = std::move(folder);
    return std::unique_ptr<CheckedFolderFile>(new CheckedFolderFile(std::move(handle), forLibrary));
}

#else

// Elsewhere the checks are made by name, with Qt's own classes.

TableFileRead ReadTableFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    if (!info.isFile()) return Failed(NotRegular());
    if (info.size() > MaxTableFileSize) return Failed(TooLarge());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Failed(file.errorString(), true);
    TableFileRead read;
    read.exists = true;
    read.bytes = file.read(MaxTableFileSize + 1);
    if (read.bytes.size() > MaxTableFileSize) return Failed(TooLarge());
    return read;
}

CheckedFileSave ReplaceCheckedFile(const QString& path, const QByteArray& bytes) {
    CheckedFileSave save;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        save.cause = NotRegular();
        return save;
    }
    if (AfterTargetChecked()) AfterTargetChecked()(path);
    // QSaveFile's commit() does not notice a failed flush of its buffer: flushed first.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    save.saved = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
                 file.flush() && file.commit();
    return save;
}

struct AppendFile::Handle {
    QFile file;
};

std::unique_ptr<AppendFile> AppendFile::Open(const QString& path, QString* cause) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *cause = NotRegular();
        return nullptr;
    }
    auto handle = std::make_unique<Handle>();
    handle->file.setFileName(path);
    if (!handle->file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        *cause = handle->file.errorString();
        return nullptr;
    }
    return std::unique_ptr<AppendFile>(new AppendFile(std::move(handle)));
}

bool AppendFile::Lock() {
    return true;
}

void AppendFile::Unlock() {}

qint64 AppendFile::Size() {
    return handle_->file.size();
}

QByteArray AppendFile::ReadAt(qint64 offset, qint64 length) {
    if (!handle_->file.seek(offset)) return {};
    return handle_->file.read(length);
}

bool AppendFile::Append(const QByteArray& bytes) {
    if (handle_->file.write(bytes) == bytes.size() && handle_->file.flush()) return true;
    error_ = handle_->file.errorString();
    return false;
}

bool AppendFile::Truncate() {
    if (handle_->file.resize(0) && handle_->file.flush()) return true;
    error_ = handle_->file.errorString();
    return false;
}

struct CheckedFolderFile::Handle {};

std::unique_ptr<CheckedFolderFile> CheckedFolderFile::Open(const QString& path, const QStringList&,
                                                           QString* cause) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *cause = NotRegular();
        return nullptr;
    }
    return std::unique_ptr<CheckedFolderFile>(
        new CheckedFolderFile(std::make_unique<Handle>(), path));
}

#endif

AppendFile::AppendFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

AppendFile::~AppendFile() = default;

CheckedFolderFile::CheckedFolderFile(std::unique_ptr<Handle> handle, QString path)
    : handle_(std::move(handle)), path_(std::move(path)) {}

CheckedFolderFile::~CheckedFolderFile() = default;
