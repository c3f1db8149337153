/*
 * Finds the symbolic links that name a simulator's pseudo-terminals and accepts those that pass
 * ownership, mode, target and time checks. List and Find both go through OpenFolder to TrustedLink
 * and keep the folder's descriptor open meanwhile, so links are looked up in the very directory
 * that was checked. The Terminal they return carries the device number and link time that
 * StillTrusted needs once the port is open. No result is kept between calls, so each call reads
 * the file system anew. Outside Linux, stubs find and trust nothing.
 */
#include "platform/simulatedports.h"

#include <QFile>
#include <QFileInfo>

#include "platform/portinfo.h"

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

QString SimulatedPorts::Folder() {
    return TCommSerialPortInfo::SimulatedPortDir();
}

// The fallback names are reserved even when /dev has no such node. lstat does not follow links, so
// a dangling link in /dev reserves its name too.
bool SimulatedPorts::IsSystemPortName(const QString& name) {
    if (TCommSerialPortInfo::FallbackNames().contains(name)) return true;
#ifdef Q_OS_LINUX
    struct stat st {};
    return ::lstat(QFile::encodeName("/dev/" + name).constData(), &st) == 0;
#else
    return false;
#endif
}

#ifdef Q_OS_LINUX

namespace {

constexpr unsigned int kPtySlaveMajorFirst = 136;  // Unix98 pseudo-terminal slaves
constexpr unsigned int kPtySlaveMajorLast = 143;

// The mode must equal 0700 exactly: 0750 fails, and so does 0500. The mask leaves set-id and
// sticky bits out of the comparison.
bool IsPrivateDirOfUser(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0777) == 0700;
}

// The directory as a descriptor when it is a private directory of this user, else -1 with the
// reason. Opened without following a link, so what was checked is what is read.
int OpenPrivateDir(int atFd, const QString& path, const QByteArray& component, QString* why) {
    const int fd =
        ::openat(atFd, component.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (why) *why = QString("%1 cannot be opened as a directory").arg(path);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && IsPrivateDirOfUser(st)) return fd;
    if (why) {
        *why = st.st_uid != getuid()
                   ? QString("%1 belongs to another user").arg(path)
                   : QString("%1 is not private (mode %2, wanted 0700)")
                         .arg(path)
                         .arg(st.st_mode & 0777, 4, 8, QChar('0'));
    }
    ::close(fd);
    return -1;
}

// The folder, checked with its parent (which could otherwise swap it), or -1.
int OpenFolder(QString* why) {
    const QString folder = SimulatedPorts::Folder();
    const QString parent = QFileInfo(folder).path();
    const int parentFd =
        OpenPrivateDir(AT_FDCWD, parent, QFile::encodeName(parent), why);
    if (parentFd < 0) return -1;
    // Looked up by its bare name under the parent's descriptor, so renaming the parent after its
    // check cannot lead to another folder.
    const int fd =
        OpenPrivateDir(parentFd, folder, QFile::encodeName(QFileInfo(folder).fileName()), why);
    ::close(parentFd);
    return fd;
}

// Digits alone may follow the prefix: /dev/pts/3 passes, while /dev/pts/, /dev/pts/ptmx and
// /dev/pts/3/../x fail.
bool IsPtsPath(const QByteArray& target) {
    static const QByteArray kPrefix = "/dev/pts/";
    if (!target.startsWith(kPrefix) || target.size() == kPrefix.size()) return false;
    for (qsizetype i = kPrefix.size(); i < target.size(); ++i) {
        if (target.at(i) < '0' || target.at(i) > '9') return false;
    }
    return true;
}

bool IsPtyOfUser(const struct stat& st) {
    const unsigned int deviceMajor = major(st.st_rdev);
    return S_ISCHR(st.st_mode) && st.st_uid == getuid() && deviceMajor >= kPtySlaveMajorFirst &&
           deviceMajor <= kPtySlaveMajorLast;
}

// Whether the terminal's inode changed (came into being, or got a new owner or mode) after the
// link was made. A file system that keeps whole seconds only stores no nanoseconds; then only
// the seconds are compared, as a link made in the terminal's second may carry an earlier time.
bool ChangedAfterLink(const struct stat& terminal, qint64 linkSeconds, qint64 linkNanoseconds) {
    // With a link made at 100 s and 300 ns, a terminal changed at 100 s and 500 ns is newer; with
    // the link at 100 s and 0 ns it is not. Equal times count as unchanged.
    if (terminal.st_ctim.tv_sec != linkSeconds) return terminal.st_ctim.tv_sec > linkSeconds;
    return linkNanoseconds != 0 && terminal.st_ctim.tv_nsec > linkNanoseconds;
}

std::optional<SimulatedPorts::Terminal> TrustedLink(int folderFd, const QByteArray& fileName) {
    // The leading dot also rules out the "." and ".." entries that readdir returns.
    if (fileName.isEmpty() || fileName.startsWith('.')) return std::nullopt;
    struct stat link {};
    if (::fstatat(folderFd, fileName.constData(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(link.st_mode) || link.st_uid != getuid()) {
        return std::nullopt;
    }
    char buffer[64];
    const ssize_t n = ::readlinkat(folderFd, fileName.constData(), buffer, sizeof buffer);
    // readlinkat neither ends the text with a null nor reports truncation, so a full buffer may
    // hold a cut path and is refused; 63 bytes is the longest target accepted.
    if (n <= 0 || n >= ssize_t(sizeof buffer)) return std::nullopt;
    const QByteArray target(buffer, qsizetype(n));
    struct stat terminal {};
    if (!IsPtsPath(target) || ::lstat(target.constData(), &terminal) != 0 ||
        !IsPtyOfUser(terminal) ||
        ChangedAfterLink(terminal, link.st_mtim.tv_sec, link.st_mtim.tv_nsec)) {
        return std::nullopt;
    }
    const QString name = QFile::decodeName(fileName);
    if (SimulatedPorts::IsSystemPortName(name)) return std::nullopt;
    return SimulatedPorts::Terminal{name, QFile::decodeName(target), quint64(terminal.st_rdev),
                                    link.st_mtim.tv_sec, link.st_mtim.tv_nsec};
}

}  // namespace

bool SimulatedPorts::FolderTrusted(QString* why) {
    const int fd = OpenFolder(why);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

QList<SimulatedPorts::Terminal> SimulatedPorts::List() {
    QList<Terminal> links;
    const int fd = OpenFolder(nullptr);
    if (fd < 0) return links;
    DIR* dir = ::fdopendir(fd);  // takes the descriptor over
    if (!dir) {
        ::close(fd);
        return links;
    }
    while (const dirent* entry = ::readdir(dir)) {
        // Some file systems report no entry type; those entries go on to TrustedLink, whose
        // fstatat settles it.
        if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
        if (auto link = TrustedLink(::dirfd(dir), QByteArray(entry->d_name))) links << *link;
    }
    ::closedir(dir);
    return links;
}

std::optional<SimulatedPorts::Terminal> SimulatedPorts::Find(const QString& name) {
    // A slash could lead out of the folder, and a null character would cut the name short in the
    // system calls.
    if (name.isEmpty() || name.contains(u'/') || name.contains(QChar(0))) return std::nullopt;
    const int fd = OpenFolder(nullptr);
    if (fd < 0) return std::nullopt;
    auto link = TrustedLink(fd, QFile::encodeName(name));
    ::close(fd);
    return link;
}

bool SimulatedPorts::StillTrusted(const Terminal& terminal, int fd) {
    struct stat st {};
    // fstat describes the device actually opened, whatever the path names by now. The device
    // number catches a different terminal, the change time a reused number.
    return ::fstat(fd, &st) == 0 && IsPtyOfUser(st) && quint64(st.st_rdev) == terminal.deviceId &&
           !ChangedAfterLink(st, terminal.linkSeconds, terminal.linkNanoseconds);
}

#else  // no pseudo-terminals of a simulator to trust here

bool SimulatedPorts::FolderTrusted(QString* why) {
    if (why) *why = "simulated radios run on Linux only";
    return false;
}

QList<SimulatedPorts::Terminal> SimulatedPorts::List() {
    return {};
}

// With no link found, TQzCommDevice::Open treats the name as an ordinary port.
std::optional<SimulatedPorts::Terminal> SimulatedPorts::Find(const QString&) {
    return std::nullopt;
}

bool SimulatedPorts::StillTrusted(const Terminal&, int) {
    return false;
}

#endif
