#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>

// What the system knows of a port besides its name; fields it does not know stay empty.
struct PortDetails {
    QString description;
    QString manufacturer;
    QString serialNumber;
    bool simulated = false;  // a link published by the simulated radio
};

// The serial port names the system offers plus the live simulated radios, in natural order
// (ttyS2 before ttyS10), without duplicates. With none, the platform's first four names.
class TCommSerialPortInfo {
  public:
    TCommSerialPortInfo();
    int Count() const { return int(names_.size()); }
    QString Name(int i) const { return names_.value(i); }
    const QStringList& Names() const { return names_; }
    // What the system knows of each listed port, by name.
    const QHash<QString, PortDetails>& Details() const { return details_; }

    // The port name an item of the list stands for (the trimmed name itself here: ports are
    // named by device name, not by a COM number).
    static QString PortNo(const QString& name);

    // Sorted, duplicates removed, fallback when empty.
    static QStringList Build(const QStringList& systemNames, const QStringList& simulatedNames);
    // Natural order: runs of digits compare as numbers, the rest character by character.
    static bool NaturalLess(const QString& a, const QString& b);
    static QStringList FallbackNames();  // COM1-COM4 on Windows, ttyS0-ttyS3 on Linux

    // Where simulated radios publish their links: $XDG_RUNTIME_DIR/radiosetup/ports, else
    // /tmp/radiosetup-<uid>/ports.
    static QString SimulatedPortDir();
    // Names of the links there that may be trusted (simulatedports.h): this user's, in a
    // private folder, to a live pseudo-terminal of this user, not named like a system port.
    static QStringList SimulatedPortNames();

  private:
    QStringList names_;
    QHash<QString, PortDetails> details_;
};

// The port list seam of the window.
class IPortLister {
  public:
    virtual ~IPortLister() = default;
    virtual QStringList PortNames() = 0;
    virtual QHash<QString, PortDetails> KnownDetails() { return {}; }
    // May start listing the ports in the background for the next PortNames() call.
    virtual void Prefetch() {}
    // From now on the list may be kept and read again only when it can have changed.
    virtual void WatchForChanges() {}
    // Calls changed, while context lives, whenever the list may have changed (once watched);
    // a list that never changes never calls it.
    virtual void OnChange(QObject* context, std::function<void()> changed) {
        Q_UNUSED(context);
        Q_UNUSED(changed);
    }
};

// The system's enumeration takes milliseconds (the device database is read for every
// terminal), so the window has it run on a worker thread while its controls are created.
class SystemPortLister : public IPortLister {
  public:
    ~SystemPortLister() override;
    QStringList PortNames() override;
    // The details of the list read last.
    QHash<QString, PortDetails> KnownDetails() override { return lastDetails_; }
    void Prefetch() override;

  private:
    std::future<TCommSerialPortInfo> pending_;
    QHash<QString, PortDetails> lastDetails_;
};

// The port list of the program: read again through source only when something that can change
// it has changed, as the file system reports: /dev (an adapter plugged in or out), the
// simulated-port folder and the folders above it, and the terminal of each listed simulated
// radio (its end, or a new owner or mode). Otherwise the list read last is given. Until
// WatchForChanges(), and where a watch cannot be set, every call reads the list again.
class WatchedPortLister : public QObject, public IPortLister {
    Q_OBJECT
  public:
    WatchedPortLister();                              // reads the system's list
    explicit WatchedPortLister(IPortLister& source);  // reads source's list
    QStringList PortNames() override;
    // Starts the source's listing when the next PortNames() will read it.
    void Prefetch() override;
    // Sets the watches (a watch on /dev costs milliseconds of the kernel's time, so the window
    // sets them once it is painted) and has the list read again in the background, so that
    // nothing that changed before the watches is missed.
    void WatchForChanges() override;
    // The details read with the list last read.
    QHash<QString, PortDetails> KnownDetails() override;
    void OnChange(QObject* context, std::function<void()> changed) override;

  signals:
    // Something watched has changed: the next PortNames() reads the list again.
    void Changed();

  private:
    struct TerminalState {
        uint owner = 0;
        qint64 changedNs = -1;  // -1: gone
        bool operator==(const TerminalState&) const = default;
    };
    static TerminalState StateOf(const QString& device);
    void WatchFolders();
    void WatchTerminals();
    void OnFolderChanged();
    void OnTerminalChanged(const QString& device);
    void MarkStale();

    std::unique_ptr<IPortLister> ownSource_;
    IPortLister* source_;
    QFileSystemWatcher watcher_;
    QHash<QString, TerminalState> terminals_;  // the listed simulated radios' terminals
    QStringList names_;
    QHash<QString, PortDetails> details_;
    bool stale_ = true;
    bool readOnce_ = false;
    bool watching_ = false;          // WatchForChanges() was called
    bool foldersWatched_ = false;    // every folder that exists is watched
    bool terminalsWatched_ = false;  // every listed terminal is watched
};

// The device node a port name opens (a link, a by-path name or a simulated radio resolved), so
// two names of one adapter are told from two adapters; the name itself when it opens nothing.
QString PortDevice(const QString& port);
// The ports a pattern names (a glob: *, ?, [...]), in natural order: with a folder, the entries
// of that folder whose names match its last part (/dev/serial/by-path/*); without one, the
// listed names that match (ttyUSB*).
QStringList PortsMatching(const QString& pattern, const QStringList& listed);

// A port's adapter: its USB serial number and its /dev/serial/by-path name, where it has them.
struct AdapterIdentity {
    QString serialNumber;
    QString slot;
};
AdapterIdentity AdapterOf(const QString& portName);
