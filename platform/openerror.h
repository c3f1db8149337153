#pragma once

#include <QString>

// The short causes the serial device gives when a port cannot be opened or goes away. Each
// names the port as the user chose it.
namespace CommErrorText {

// The causes are English (what the window shows after its fixed "错误类型: ") unless a front
// end whose messages are in Chinese asks for its language, so that one message holds one
// language. The system's own error texts (OpenFailed's detail) stay as the system gives them.
enum class Language { English, Simplified, Traditional };
void SetLanguage(Language language);

// The setting a port refused, for SettingsRefused.
QString BitRateSetting(int baud);   // "19200 bit/s"
QString DataBitsSetting(int bits);  // "9 data bits"
QString ParitySetting();            // "parity"
QString StopBitsSetting();          // "stop bits"
QString FlowControlSetting();       // "flow control"

QString NotFound(const QString& port);
QString InUse(const QString& port);
QString SettingsRefused(const QString& port, const QString& setting);
QString Vanished(const QString& port);
QString OpenFailed(const QString& port, const QString& detail);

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

// Access to the device is denied. Joining a group is advised only when that group may read
// and write the device and is not root; otherwise the text says who may open the device and
// that a udev rule or the device's owner can give access.
QString PermissionDenied(const QString& port, const DeviceAccess& device, const UserAccess& user);

#ifdef Q_OS_LINUX
// PermissionDenied for the device at path, with its owner, group and mode read from the
// device and the membership looked up for the current user and process.
QString PermissionDeniedFor(const QString& port, const QString& path);
#endif

}  // namespace CommErrorText
