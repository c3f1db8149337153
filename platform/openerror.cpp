#include "platform/openerror.h"

#include <QStringList>

#ifdef Q_OS_LINUX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

namespace CommErrorText {

QString NotFound(const QString& port) {
    return QString("port %1 not found").arg(port);
}

QString InUse(const QString& port) {
    return QString("port %1 is in use by another program").arg(port);
}

QString SettingsRefused(const QString& port, const QString& setting) {
    return QString("port %1 refused the settings (%2)").arg(port, setting);
}

QString Vanished(const QString& port) {
    return QString("port %1 vanished (device removed or hung up)").arg(port);
}

QString OpenFailed(const QString& port, const QString& detail) {
    return QString("port %1 cannot be opened (%2)").arg(port, detail);
}

namespace {

constexpr unsigned kOwnerReadWrite = 0600;
constexpr unsigned kGroupReadWrite = 0060;
constexpr unsigned kOthersReadWrite = 0006;

bool Allows(unsigned mode, unsigned bits) { return (mode & bits) == bits; }

QString Facts(const DeviceAccess& device) {
    return QString(" (owner %1, group %2, mode %3)")
        .arg(device.owner, device.group)
        .arg(device.mode & 07777, 4, 8, QChar(u'0'));
}

// Root passes every permission check, so with neither owner nor group allowed it is root.
QString WhoMayOpen(const DeviceAccess& device) {
    QStringList who;
    if (Allows(device.mode, kOwnerReadWrite)) who << QString("user %1").arg(device.owner);
    if (Allows(device.mode, kGroupReadWrite)) who << QString("group %1").arg(device.group);
    return who.isEmpty() ? QString("root") : who.join(" and ");
}

// Advice when the device's group may read and write it: join that group.
QString GroupAdvice(const QString& group, const UserAccess& user) {
    if (!user.inGroup) {
        return QString(
                   ": the user must be in group %1 and is not; run "
                   "\"sudo usermod -aG %1 $USER\", then log in again")
            .arg(group);
    }
    if (!user.processInGroup) {
        return QString(
                   ": the user is in group %1, but this session is not yet; "
                   "log out and in again")
            .arg(group);
    }
    return QString(
               ": the user and this session are in group %1, yet the device "
               "does not allow access")
        .arg(group);
}

}  // namespace

QString PermissionDenied(const QString& port, const DeviceAccess& device, const UserAccess& user) {
    const QString head = QString("permission denied on port %1").arg(port);
    if (device.group.isEmpty()) return head;
    const QString refusedAnyway =
        ", yet the system refused; an access control list or a security module may deny it";
    if (Allows(device.mode, kOthersReadWrite)) {
        return head + Facts(device) + ": every user may read and write it" + refusedAnyway;
    }
    if (Allows(device.mode, kGroupReadWrite) && device.group != QLatin1String("root")) {
        return head + GroupAdvice(device.group, user);
    }
    if (!user.name.isEmpty() && user.name == device.owner) {
        if (Allows(device.mode, kOwnerReadWrite)) {
            return head + Facts(device) + ": this user owns it" + refusedAnyway;
        }
        return head + Facts(device) +
               ": this user owns it but has no read and write permission on it; "
               "run \"chmod u+rw\" on the device";
    }
    return head + Facts(device) +
           QString(
               ": only %1 may read and write it; a udev rule that gives the device to a group "
               "of this user with MODE=\"0660\", or its owner %2, can give access")
               .arg(WhoMayOpen(device), device.owner);
}

#ifdef Q_OS_LINUX
namespace {

QString UserName(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString GroupName(gid_t gid) {
    const group* entry = getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

// Membership as the account database has it, which is what the next login will give.
bool UserInGroup(gid_t gid) {
    const passwd* user = getpwuid(getuid());
    if (!user) return false;
    if (user->pw_gid == gid) return true;
    int count = 64;
    std::vector<gid_t> groups(count);
    if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(count);
        if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) return false;
    }
    groups.resize(count);
    for (gid_t g : groups) {
        if (g == gid) return true;
    }
    return false;
}

bool ProcessInGroup(gid_t gid) {
    if (getegid() == gid) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(count);
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[i] == gid) return true;
    }
    return false;
}

}  // namespace

QString PermissionDeniedFor(const QString& port, const QString& path) {
    struct stat info {};
    if (stat(path.toLocal8Bit().constData(), &info) != 0) {
        return PermissionDenied(port, DeviceAccess{}, UserAccess{});
    }
    const DeviceAccess device{unsigned(info.st_mode & 07777), UserName(info.st_uid),
                              GroupName(info.st_gid)};
    const UserAccess user{UserName(getuid()), UserInGroup(info.st_gid),
                          ProcessInGroup(info.st_gid)};
    return PermissionDenied(port, device, user);
}
#endif

}  // namespace CommErrorText
