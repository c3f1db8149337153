#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include "platform/commdevice.h"
#include "serial/portcontrol.h"

class TForm1;

// Where the system keeps the devices and the links to them.
struct DeviceLinkFolders {
    QString devices = QStringLiteral("/dev");
    QString byId = QStringLiteral("/dev/serial/by-id");
    QString byPath = QStringLiteral("/dev/serial/by-path");
};

// How a device is known again once it has been unplugged: by its /dev/serial/by-id link where
// it has one (the adapter itself, whatever USB socket it goes into), else by its
// /dev/serial/by-path link (the socket), else by its device name; a simulated radio by the
// name of its link.
struct DeviceIdentity {
    using Folders = DeviceLinkFolders;
    enum Kind { Unknown, Simulated, ById, ByPath, DeviceName };
    Kind kind = Unknown;
    QString key;  // the link's file name, or the port name
    Folders folders;

    // The identity of the device a port name (or a device path) stands for now, while it is
    // present.
    static DeviceIdentity Of(const QString& port, const Folders& folders = Folders());
    // The port name the device has now; empty while it is absent.
    QString PortNow() const;
};

// What reopening needs of the window.
class IReopenHost {
  public:
    virtual ~IReopenHost() = default;
    virtual bool ReopenWanted() const = 0;  // the user leaves reopening on
    // The device came back under another device name: that port is to be selected.
    virtual void SelectPort(const QString& port) = 0;
    virtual void ShowReopened() = 0;
};

// After the device of the open port was unplugged, watches for the same device to come back
// and opens it again at the window's line settings. It looks every kPollMs while it waits, so
// that it works with any port list, and a device whose node appears before it may be opened
// (udev still setting its group) is simply tried again on the next look. The wait ends when
// the port is opened or another port is chosen.
class PortReopener : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPollMs = 500;

    PortReopener(ICommDevice& device, PortControl& port, IReopenHost& host,
                 DeviceLinkFolders folders = DeviceLinkFolders());
    // The port is open: what it is opened on is noted, to be known again.
    void PortOpened();
    bool Waiting() const { return poll_.isActive(); }

  private:
    void DeviceLost();
    void Look();

    ICommDevice& device_;
    PortControl& port_;
    IReopenHost& host_;
    QTimer poll_;
    DeviceIdentity::Folders folders_;
    DeviceIdentity identity_;
    QString portName_;
    bool seenGone_ = false;  // the device was seen absent since it was lost
};

// The window's side: its Tools item, its port list and status panel 0.
class WindowReopenHost : public IReopenHost {
  public:
    explicit WindowReopenHost(TForm1& form) : form_(form) {}
    bool ReopenWanted() const override;
    void SelectPort(const QString& port) override;
    void ShowReopened() override;

  private:
    TForm1& form_;
};
