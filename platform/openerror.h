#pragma once

#include <QMetaType>
#include <QString>

// Who owns a device and what its permission bits allow.
struct DeviceAccess {
    unsigned mode = 0;  // permission bits, as 0660
    QString owner;      // owning user's name
    QString group;      // owning group's name; empty when the device could not be read
};

// The user who was refused: the account's name, whether the account is a member of the
// device's group, and whether this running program already has the group (it gets it only at
// a new login).
struct UserAccess {
    QString name;
    bool inGroup = false;
    bool processInGroup = false;
};

// Why a port could not be opened or went away: its kind and the parts it is worded with, so
// that each front end says it in its own language (CommErrorText::Worded). Each names the port
// as the user chose it.
struct PortCause {
    enum class Kind { Other, NotFound, InUse, SettingsRefused, Vanished, OpenFailed, Denied };
    enum class Setting { BitRate, DataBits, Parity, StopBits, FlowControl };
    Kind kind = Kind::Other;
    QString port;
    Setting setting = Setting::BitRate;  // SettingsRefused: the setting refused
    int value = 0;                       // SettingsRefused: the bit rate, or the data bits
    QString detail;  // OpenFailed: the system's own text (as it gives it); Other: the whole cause
    DeviceAccess device;  // Denied: the device's owner, group and mode
    UserAccess user;      // Denied: the user refused

    static PortCause NotFound(const QString& port) { return Of(Kind::NotFound, port); }
    static PortCause InUse(const QString& port) { return Of(Kind::InUse, port); }
    static PortCause Refused(const QString& port, Setting setting, int value = 0) {
        PortCause c = Of(Kind::SettingsRefused, port);
        c.setting = setting;
        c.value = value;
        return c;
    }
    static PortCause Vanished(const QString& port) { return Of(Kind::Vanished, port); }
    static PortCause OpenFailed(const QString& port, const QString& detail) {
        PortCause c = Of(Kind::OpenFailed, port);
        c.detail = detail;
        return c;
    }
    static PortCause Denied(const QString& port, const DeviceAccess& device,
                            const UserAccess& user) {
        PortCause c = Of(Kind::Denied, port);
        c.device = device;
        c.user = user;
        return c;
    }
    static PortCause Other(const QString& text) {
        PortCause c = Of(Kind::Other, {});
        c.detail = text;
        return c;
    }

  private:
    static PortCause Of(Kind kind, const QString& port) {
        PortCause c;
        c.kind = kind;
        c.port = port;
        return c;
    }
};

Q_DECLARE_METATYPE(PortCause)

// The short causes the serial device gives when a port cannot be opened or goes away.
namespace CommErrorText {

// The languages of the front ends. The device's own messages (ECommError's) are English; the
// window and radioctl word the cause in theirs, so that one message holds one language. The
// system's own error texts (OpenFailed's detail) stay as the system gives them.
enum class Language { English, Simplified, Traditional };
QString Worded(const PortCause& cause, Language language = Language::English);

// English words of one cause, as the device's messages carry them.
QString NotFound(const QString& port);
QString InUse(const QString& port);
QString SettingsRefused(const QString& port, const QString& setting);
QString Vanished(const QString& port);
QString OpenFailed(const QString& port, const QString& detail);

// Access to the device is denied. Joining a group is advised only when that group may read
// and write the device and is not root; otherwise the text says who may open the device and
// that a udev rule or the device's owner can give access.
QString PermissionDenied(const QString& port, const DeviceAccess& device, const UserAccess& user);

#ifdef Q_OS_LINUX
// PermissionDenied for the device at path, with its owner, group and mode read from the
// device and the membership looked up for the current user and process.
PortCause PermissionDeniedFor(const QString& port, const QString& path);
#endif

}  // namespace CommErrorText
