#pragma once

#include <QString>

// The short causes the serial device gives when a port cannot be opened or goes away. Each
// names the port as the user chose it.
namespace CommErrorText {

QString NotFound(const QString& port);
QString InUse(const QString& port);
QString SettingsRefused(const QString& port, const QString& setting);
QString Vanished(const QString& port);
QString OpenFailed(const QString& port, const QString& detail);

// Access to the device is denied. group is the group that owns the device (empty when it
// cannot be read); userInGroup tells whether the user's account is a member, processInGroup
// whether this running program already has the group (it gets it only at a new login).
QString PermissionDenied(const QString& port, const QString& group, bool userInGroup,
                         bool processInGroup);

#ifdef Q_OS_LINUX
// PermissionDenied for the device at path, with its owning group read from the device and
// the membership looked up for the current user and process.
QString PermissionDeniedFor(const QString& port, const QString& path);
#endif

}  // namespace CommErrorText
