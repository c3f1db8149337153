/*
 * Lists the serial ports of the system together with the simulated ones, and keeps that list
 * current. Constructing a TCommSerialPortInfo does one complete read; SystemPortLister runs it, on
 * another thread when prefetched, and WatchedPortLister caches the result. File watches mark the
 * cache stale and announce the change, and the next PortNames call reads again. The functions at
 * the end resolve a port to its device node, expand wildcards and identify an adapter.
 */
#include "platform/portinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

#include "platform/qzcommdevice.h"
#include "platform/simulatedports.h"

#ifndef Q_OS_WIN
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace {

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The run of digits starting at i, as a number; i ends past it. Leading zeros are skipped,
// so the comparison works on runs of any length.
QStringView DigitRun(const QString& s, qsizetype& i) {
    const qsizetype start = i;
    while (i < s.size() && IsAsciiDigit(s.at(i))) ++i;
    // Stops before the last digit, so "007" gives "7" and "000" gives "0", not an empty run.
    qsizetype first = start;
    while (first < i - 1 && s.at(first) == u'0') ++first;
    return QStringView(s).mid(first, i - first);
}

// -1, 0 or 1 for two digit runs without leading zeros.
int CompareNumbers(QStringView a, QStringView b) {
    // Without leading zeros the longer run is the larger number, so 10 beats 9 by length alone,
    // and no conversion can overflow.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

TCommSerialPortInfo::TCommSerialPortInfo() {
    QStringList system;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        system << info.portName();
        details_.insert(info.portName(),
                        {info.description(), info.manufacturer(), info.serialNumber()});
    }
    const QStringList simulated = SimulatedPortNames();
    // Adds an entry for a new name; a name the system also reported keeps its details and is only
    // marked.
    for (const QString& name : simulated) details_[name].simulated = true;
    names_ = Build(system, simulated);
}

QString TCommSerialPortInfo::PortNo(const QString& name) {
    return name.trimmed();
}

// Compares digit runs as numbers and the rest character by character: "ttyS2" comes before
// "ttyS10" because 2 is less than 10. Two names tie only when they are identical, and then the
// result is false, as std::sort requires.
bool TCommSerialPortInfo::NaturalLess(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsAsciiDigit(a.at(i)) && IsAsciiDigit(b.at(j))) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            const int c = CompareNumbers(DigitRun(a, i), DigitRun(b, j));
            if (c != 0) return c < 0;
            // Equal numbers: the shorter spelling ("2" before "02") keeps the order total.
            if (i - startA != j - startB) return i - startA < j - startB;
            continue;
        }
        if (a.at(i) != b.at(j)) return a.at(i) < b.at(j);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

QStringList TCommSerialPortInfo::Build(const QStringList& systemNames,
                                       const QStringList& simulatedNames) {
    QStringList names;
    for (const QString& name : systemNames + simulatedNames) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty()) names << trimmed;
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    // unique drops only neighbouring duplicates, so the sort must come first. A port that is both
    // a system and a simulated one is then listed once.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.isEmpty()) return FallbackNames();
    return names;
}

QStringList TCommSerialPortInfo::FallbackNames() {
#ifdef Q_OS_WIN
    return {"COM1", "COM2", "COM3", "COM4"};
#else
    return {"ttyS0", "ttyS1", "ttyS2", "ttyS3"};
#endif
}

QString TCommSerialPortInfo::SimulatedPortDir() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return runtime + "/radiosetup/ports";
#ifdef Q_OS_WIN
    return QDir::tempPath() + "/radiosetup/ports";
#else
    return QString("/tmp/radiosetup-%1/ports").arg(getuid());
#endif
}

QStringList TCommSerialPortInfo::SimulatedPortNames() {
    QStringList names;
    for (const SimulatedPorts::Terminal& link : SimulatedPorts::List()) names << link.name;
    return names;
}

WatchedPortLister::WatchedPortLister()
    : ownSource_(std::make_unique<SystemPortLister>()), source_(ownSource_.get()) {}

// The source is borrowed and must outlive this object.
WatchedPortLister::WatchedPortLister(IPortLister& source) : source_(&source) {}

void WatchedPortLister::WatchForChanges() {
    if (watching_) return;
    watching_ = true;
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            &WatchedPortLister::OnFolderChanged);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this,
            &WatchedPortLister::OnTerminalChanged);
    WatchFolders();
    // Changes made before the watches existed went unseen, so an earlier list cannot be relied on.
    stale_ = true;
    source_->Prefetch();
}

QStringList WatchedPortLister::PortNames() {
    // The cache counts only while the watches are in place; if one was refused, changes could go
    // unnoticed and each call reads again.
    if (!stale_ && foldersWatched_ && terminalsWatched_) return names_;
    // Marked fresh before reading: a change while the list is read makes it stale again.
    stale_ = false;
    readOnce_ = true;
    names_ = source_->PortNames();
    details_ = source_->KnownDetails();
    WatchTerminals();
    return names_;
}

void WatchedPortLister::Prefetch() {
    // The same condition as in PortNames: it prefetches only when the next call there would ask
    // the source.
    if (stale_ || !foldersWatched_ || !terminalsWatched_) source_->Prefetch();
}

QHash<QString, PortDetails> WatchedPortLister::KnownDetails() {
    if (!readOnce_) PortNames();
    return details_;  // they match the names the caller was given last
}

void WatchedPortLister::OnChange(QObject* context, std::function<void()> changed) {
    connect(this, &WatchedPortLister::Changed, context, std::move(changed));
}

void WatchedPortLister::WatchFolders() {
    // The simulated-port folder may not exist yet: the folders above it are watched too, so
    // the folder's creation is seen, and it is added once it is there.
    const QString folder = SimulatedPorts::Folder();
    const QString parent = QFileInfo(folder).path();
    QStringList wanted = {folder, parent, QFileInfo(parent).path()};
#ifdef Q_OS_LINUX
    wanted << "/dev";
#endif
    foldersWatched_ = true;
    for (const QString& dir : wanted) {
        // A missing folder does not clear the flag, since the watch above it reports its creation.
        // Folders already watched are skipped because addPath would report failure for them.
        if (watcher_.directories().contains(dir) || !QFileInfo(dir).isDir()) continue;
        if (!watcher_.addPath(dir)) foldersWatched_ = false;
    }
}

void WatchedPortLister::WatchTerminals() {
    if (!watching_) return;
    if (!terminals_.isEmpty()) watcher_.removePaths(terminals_.keys());
    terminals_.clear();
    terminalsWatched_ = true;
    for (const SimulatedPorts::Terminal& link : SimulatedPorts::List()) {
        if (terminals_.contains(link.device)) continue;  // several links to one terminal
        if (!watcher_.addPath(link.device)) terminalsWatched_ = false;
        // The state kept here is the baseline that OnTerminalChanged compares with; the next read
        // by PortNames renews it.
        terminals_.insert(link.device, StateOf(link.device));
    }
}

WatchedPortLister::TerminalState WatchedPortLister::StateOf(const QString& device) {
    TerminalState state;
#ifdef Q_OS_LINUX
    struct stat st {};
    if (::lstat(QFile::encodeName(device).constData(), &st) == 0) {
        state.owner = st.st_uid;
        // The cast makes the multiplication 64 bits wide: 5 s and 7 ns give 5000000007.
        state.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    }
#else
    Q_UNUSED(device);
#endif
    return state;
}

void WatchedPortLister::OnFolderChanged() {
    // Runs before the signal, so a folder just created is watched by the time a listener reads the
    // list.
    WatchFolders();
    MarkStale();
}

void WatchedPortLister::OnTerminalChanged(const QString& device) {
    // Every write to the terminal wakes its watch as well; only its end, a new owner or a new
    // mode (a changed inode) can change what is listed.
    if (terminals_.contains(device) && terminals_.value(device) == StateOf(device)) return;
    MarkStale();
}

void WatchedPortLister::MarkStale() {
    // Set before the signal, because a directly connected listener may call PortNames at once and
    // would get the old list.
    stale_ = true;
    emit Changed();
}

SystemPortLister::~SystemPortLister() {
    if (pending_.valid()) pending_.wait();
}

QStringList SystemPortLister::PortNames() {
    // get() waits for a running read and leaves pending_ invalid, so a prefetched result is used
    // once and the call after it reads afresh.
    const TCommSerialPortInfo list = pending_.valid() ? pending_.get() : TCommSerialPortInfo();
    lastDetails_ = list.Details();
    return list.Names();
}

// At most one read is pending; further calls do nothing until PortNames has collected it. The
// async policy forces a separate thread, where a deferred read would run only inside get().
void SystemPortLister::Prefetch() {
    if (!pending_.valid())
        pending_ = std::async(std::launch::async, [] { return TCommSerialPortInfo(); });
}

QString PortDevice(const QString& port) {
    // The canonical path is empty when the node does not exist; the port then comes back as given.
    const QString node = QFileInfo(TQzCommDevice::DevicePath(port)).canonicalFilePath();
    return node.isEmpty() ? port : node;
}

// Without a slash the pattern must match a whole listed name, so "ttyS1" does not match "ttyS10".
// With one, the folder on disk is read instead, listed is ignored, and wildcards work only in the
// last part.
QStringList PortsMatching(const QString& pattern, const QStringList& listed) {
    QStringList names;
    if (!pattern.contains(u'/')) {
        names = listed.filter(
            QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)));
    } else {
        const QFileInfo info(pattern);
        const QDir dir = info.dir();
        for (const QString& name :
             dir.entryList({info.fileName()}, QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            names << dir.filePath(name);
    }
    std::sort(names.begin(), names.end(), TCommSerialPortInfo::NaturalLess);
    return names;
}

AdapterIdentity AdapterOf(const QString& portName) {
    AdapterIdentity adapter;
    const QString device = QFileInfo(TQzCommDevice::DevicePath(portName)).canonicalFilePath();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (QFileInfo(info.systemLocation()).canonicalFilePath() == device)
            adapter.serialNumber = info.serialNumber();
#ifdef Q_OS_LINUX
    const QDir byPath(QStringLiteral("/dev/serial/by-path"));
    // The system filter lets device nodes and dangling links through. A dangling link has an empty
    // canonical path, so without the check for an empty device it would match a port that does not
    // exist.
    for (const QFileInfo& entry :
         byPath.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (!device.isEmpty() && entry.canonicalFilePath() == device)
            adapter.slot = entry.absoluteFilePath();
#endif
    return adapter;
}
