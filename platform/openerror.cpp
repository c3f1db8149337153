#include "openerror.h"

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

QString PermissionDenied(const QString& port, const QString& group, bool userInGroup,
                         bool processInGroup) {
    const QString head = QString("permission denied on port %1").arg(port);
    if (group.isEmpty()) return head;
    if (!userInGroup) {
        return head + QString(
                          ": the user must be in group %1 and is not; run "
                          "\"sudo usermod -aG %1 $USER\", then log in again")
                          .arg(group);
    }
    if (!processInGroup) {
        return head + QString(
                          ": the user is in group %1, but this session is not yet; "
                          "log out and in again")
                          .arg(group);
    }
    return head + QString(
                      ": the user and this session are in group %1, yet the device "
                      "does not allow access")
                      .arg(group);
}

#ifdef Q_OS_LINUX
namespace {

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
        return PermissionDenied(port, QString(), false, false);
    }
    return PermissionDenied(port, GroupName(info.st_gid), UserInGroup(info.st_gid),
                            ProcessInGroup(info.st_gid));
}
#endif

}  // namespace CommErrorText
