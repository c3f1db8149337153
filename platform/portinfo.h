#pragma once

#include <QString>
#include <QStringList>
#include <future>

// The serial port names the system offers plus the live simulated radios, in natural order
// (ttyS2 before ttyS10), without duplicates. With none, the platform's first four names.
class TCommSerialPortInfo {
public:
    TCommSerialPortInfo();
    int Count() const { return int(names_.size()); }
    QString Name(int i) const { return names_.value(i); }
    const QStringList& Names() const { return names_; }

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
    // Names of the live links there (a link whose target no longer exists is left out).
    static QStringList SimulatedPortNames();

private:
    QStringList names_;
};

// The port list seam of the window.
class IPortLister {
public:
    virtual ~IPortLister() = default;
    virtual QStringList PortNames() = 0;
    // May start listing the ports in the background for the next PortNames() call.
    virtual void Prefetch() {}
};

// The system's enumeration takes milliseconds (the device database is read for every
// terminal), so the window has it run on a worker thread while its controls are created.
class SystemPortLister : public IPortLister {
public:
    ~SystemPortLister() override;
    QStringList PortNames() override;
    void Prefetch() override;

private:
    std::future<QStringList> pending_;
};
