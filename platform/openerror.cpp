/*
 * Words the cause of a port failure as one sentence in English, Simplified or Traditional Chinese.
 * Worded picks a phrase by the cause's kind, Say takes the wanted language out of it, and
 * QString::arg fills in the port and other parts. A denied port goes through DeniedText, which
 * picks its advice from the device's mode bits, its owner and group, and the user's membership. On
 * Linux PermissionDeniedFor collects those facts into a PortCause and words nothing, so its caller
 * can still choose the language.
 */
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

namespace {

// The three texts must use the same %1, %2 markers, because callers fill them without knowing the
// language.
struct Phrase {
    const char* english;
    const char* simplified;
    const char* traditional;
};

QString Say(const Phrase& phrase, Language language) {
    switch (language) {
        case Language::Simplified:
            return QString::fromUtf8(phrase.simplified);
        case Language::Traditional:
            return QString::fromUtf8(phrase.traditional);
        case Language::English:
            break;
    }
    return QString::fromUtf8(phrase.english);
}

constexpr Phrase kNotFound{"port %1 not found", "找不到端口 %1", "找不到端口 %1"};
constexpr Phrase kInUse{"port %1 is in use by another program", "端口 %1 正被其他程序占用",
                        "端口 %1 正被其他程式佔用"};
constexpr Phrase kSettingsRefused{"port %1 refused the settings (%2)",
                                  "端口 %1 不接受这些设置 (%2)", "端口 %1 不接受這些設定 (%2)"};
constexpr Phrase kVanished{"port %1 vanished (device removed or hung up)",
                           "端口 %1 已消失 (设备被拔出或已挂断)",
                           "端口 %1 已消失 (裝置被拔出或已掛斷)"};
constexpr Phrase kOpenFailed{"port %1 cannot be opened (%2)", "端口 %1 无法打开 (%2)",
                             "端口 %1 無法打開 (%2)"};
constexpr Phrase kBitRate{"%1 bit/s", "%1 bit/s", "%1 bit/s"};
constexpr Phrase kDataBits{"%1 data bits", "%1 个数据位", "%1 個資料位元"};
constexpr Phrase kParity{"parity", "校验位", "校驗位"};
constexpr Phrase kStopBits{"stop bits", "停止位", "停止位元"};
constexpr Phrase kFlowControl{"flow control", "流控制", "流量控制"};

constexpr Phrase kDenied{"permission denied on port %1", "端口 %1 拒绝访问", "端口 %1 拒絕存取"};
constexpr Phrase kFacts{" (owner %1, group %2, mode %3)", " (所有者 %1, 组 %2, 权限 %3)",
                        " (擁有者 %1, 群組 %2, 權限 %3)"};
constexpr Phrase kWhoUser{"user %1", "用户 %1", "使用者 %1"};
constexpr Phrase kWhoGroup{"group %1", "组 %1", "群組 %1"};
constexpr Phrase kWhoAnd{" and ", " 和 ", " 和 "};
// %1 stands twice; a single arg(group) fills both, since arg replaces every occurrence of the
// lowest-numbered marker.
constexpr Phrase kNotInGroup{
    ": the user must be in group %1 and is not; run \"sudo usermod -aG %1 $USER\", then log in "
    "again",
    ": 用户必须属于组 %1, 现在不属于; 请运行 \"sudo usermod -aG %1 $USER\", 然后重新登录",
    ": 使用者必須屬於群組 %1, 現在不屬於; 請執行 \"sudo usermod -aG %1 $USER\", 然後重新登入"};
constexpr Phrase kSessionNotInGroup{
    ": the user is in group %1, but this session is not yet; log out and in again",
    ": 用户已属于组 %1, 但本次会话还没有; 请注销后重新登录",
    ": 使用者已屬於群組 %1, 但本次工作階段還沒有; 請登出後重新登入"};
constexpr Phrase kInGroupYetDenied{
    ": the user and this session are in group %1, yet the device does not allow access",
    ": 用户和本次会话都属于组 %1, 但设备仍不允许访问",
    ": 使用者和本次工作階段都屬於群組 %1, 但裝置仍不允許存取"};
constexpr Phrase kRefusedAnyway{
    ", yet the system refused; an access control list or a security module may deny it",
    ", 但系统仍然拒绝; 可能是访问控制列表或安全模块禁止了访问",
    ", 但系統仍然拒絕; 可能是存取控制清單或安全模組禁止了存取"};
constexpr Phrase kEveryUser{": every user may read and write it", ": 所有用户都可以读写它",
                            ": 所有使用者都可以讀寫它"};
constexpr Phrase kUserOwns{": this user owns it", ": 它属于本用户", ": 它屬於本使用者"};
constexpr Phrase kUserOwnsNoAccess{
    ": this user owns it but has no read and write permission on it; run \"chmod u+rw\" on "
    "the device",
    ": 它属于本用户, 但本用户没有读写权限; 请对该设备运行 \"chmod u+rw\"",
    ": 它屬於本使用者, 但本使用者沒有讀寫權限; 請對該裝置執行 \"chmod u+rw\""};
constexpr Phrase kOnlyOthers{
    ": only %1 may read and write it; a udev rule that gives the device to a group of this user "
    "with MODE=\"0660\", or its owner %2, can give access",
    ": 只有 %1 可以读写它; 一条把设备交给本用户所在的组 (MODE=\"0660\") 的 udev 规则, 或其所有者 "
    "%2, 可以给予访问权限",
    ": 只有 %1 可以讀寫它; 一條把裝置交給本使用者所在的群組 (MODE=\"0660\") 的 udev 規則, 或其擁有"
    "者 %2, 可以給予存取權限"};

}  // namespace

QString NotFound(const QString& port) {
    return Worded(PortCause::NotFound(port));
}

QString InUse(const QString& port) {
    return Worded(PortCause::InUse(port));
}

// The setting arrives as finished text, while PortCause holds an enum and a number, so this one
// does not go through Worded.
QString SettingsRefused(const QString& port, const QString& setting) {
    return Say(kSettingsRefused, Language::English).arg(port, setting);
}

QString Vanished(const QString& port) {
    return Worded(PortCause::Vanished(port));
}

QString OpenFailed(const QString& port, const QString& detail) {
    return Worded(PortCause::OpenFailed(port, detail));
}

QString PermissionDenied(const QString& port, const DeviceAccess& device, const UserAccess& user) {
    return Worded(PortCause::Denied(port, device, user));
}

namespace {

constexpr unsigned kOwnerReadWrite = 0600;
constexpr unsigned kGroupReadWrite = 0060;
constexpr unsigned kOthersReadWrite = 0006;

// All the bits must be set: 0640 & 0060 gives 0040, so a group that may only read does not count.
bool Allows(unsigned mode, unsigned bits) { return (mode & bits) == bits; }

// The first arg call fills %1 and %2, which leaves %3 for the mode in octal, padded to four
// digits: 0060 gives "0060".
QString Facts(const DeviceAccess& device, Language l) {
    return Say(kFacts, l)
        .arg(device.owner, device.group)
        .arg(device.mode & 07777, 4, 8, QChar(u'0'));
}

// Root passes every permission check, so with neither owner nor group allowed it is root.
QString WhoMayOpen(const DeviceAccess& device, Language l) {
    QStringList who;
    if (Allows(device.mode, kOwnerReadWrite)) who << Say(kWhoUser, l).arg(device.owner);
    if (Allows(device.mode, kGroupReadWrite)) who << Say(kWhoGroup, l).arg(device.group);
    return who.isEmpty() ? QString("root") : who.join(Say(kWhoAnd, l));
}

// Advice when the device's group may read and write it: join that group.
QString GroupAdvice(const QString& group, const UserAccess& user, Language l) {
    // The account is asked first, then the session: a user just added to the group has inGroup
    // true but processInGroup false, and needs a new login, not another usermod.
    if (!user.inGroup) return Say(kNotInGroup, l).arg(group);
    if (!user.processInGroup) return Say(kSessionNotInGroup, l).arg(group);
    return Say(kInGroupYetDenied, l).arg(group);
}

// Returns at the first case that fits. For a user outside the group, 0660 with group dialout ends
// in the advice to join it; for a user other than root, 0600 owned by root reaches the last line,
// which names user root.
QString DeniedText(const QString& port, const DeviceAccess& device, const UserAccess& user,
                   Language l) {
    const QString head = Say(kDenied, l).arg(port);
    // An empty group marks a device that could not be read, so only the bare refusal can be said.
    if (device.group.isEmpty()) return head;
    if (Allows(device.mode, kOthersReadWrite)) {
        return head + Facts(device, l) + Say(kEveryUser, l) + Say(kRefusedAnyway, l);
    }
    // Group root is passed over, so 0660 with owner and group root falls through to the checks
    // below.
    if (Allows(device.mode, kGroupReadWrite) && device.group != QLatin1String("root")) {
        return head + GroupAdvice(device.group, user, l);
    }
    if (!user.name.isEmpty() && user.name == device.owner) {
        if (Allows(device.mode, kOwnerReadWrite)) {
            return head + Facts(device, l) + Say(kUserOwns, l) + Say(kRefusedAnyway, l);
        }
        return head + Facts(device, l) + Say(kUserOwnsNoAccess, l);
    }
    return head + Facts(device, l) + Say(kOnlyOthers, l).arg(WhoMayOpen(device, l), device.owner);
}

// Only the bit rate and the data bits use value: 9600 becomes "9600 bit/s", 7 becomes "7 data
// bits".
QString SettingText(const PortCause& c, Language l) {
    using S = PortCause::Setting;
    switch (c.setting) {
        case S::BitRate:
            return Say(kBitRate, l).arg(c.value);
        case S::DataBits:
            return Say(kDataBits, l).arg(c.value);
        case S::Parity:
            return Say(kParity, l);
        case S::StopBits:
            return Say(kStopBits, l);
        case S::FlowControl:
            break;
    }
    return Say(kFlowControl, l);
}

}  // namespace

// The language is passed on to the inner texts too, so a refused setting matches the sentence
// around it. Kind Other has no phrase: its detail comes back as given.
QString Worded(const PortCause& c, Language l) {
    using K = PortCause::Kind;
    switch (c.kind) {
        case K::NotFound:
            return Say(kNotFound, l).arg(c.port);
        case K::InUse:
            return Say(kInUse, l).arg(c.port);
        case K::SettingsRefused:
            return Say(kSettingsRefused, l).arg(c.port, SettingText(c, l));
        case K::Vanished:
            return Say(kVanished, l).arg(c.port);
        case K::OpenFailed:
            return Say(kOpenFailed, l).arg(c.port, c.detail);
        case K::Denied:
            return DeniedText(c.port, c.device, c.user, l);
        case K::Other:
            break;
    }
    return c.detail;
}

#ifdef Q_OS_LINUX
namespace {

// The entry lies in storage that a later lookup may overwrite, so the name is copied at once. An
// id without an entry is shown as its number.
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
    // When 64 places are too few, the call returns -1 and sets count to the number needed, so the
    // second try has room.
    if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(count);
        if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) return false;
    }
    // The places beyond count still hold 0, which is root's group id; left in, they would make the
    // user seem a member of group 0.
    groups.resize(count);
    for (gid_t g : groups) {
        if (g == gid) return true;
    }
    return false;
}

// Asks for the groups this process holds now, not the account database. After a usermod it stays
// false until a new login, while UserInGroup is already true; GroupAdvice relies on that
// difference.
bool ProcessInGroup(gid_t gid) {
    if (getegid() == gid) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(count);
    // On failure got is -1, the loop does not run and the answer is false.
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[i] == gid) return true;
    }
    return false;
}

}  // namespace

// Does not test the access itself: the result is a refusal whatever the mode says. stat follows
// links, so a link yields the owner and mode of the device behind it.
PortCause PermissionDeniedFor(const QString& port, const QString& path) {
    struct stat info {};
    if (stat(path.toLocal8Bit().constData(), &info) != 0) {
        return PortCause::Denied(port, DeviceAccess{}, UserAccess{});
    }
    // The mask drops the file type bits: a character device with st_mode 020660 is kept as 0660.
    const DeviceAccess device{unsigned(info.st_mode & 07777), UserName(info.st_uid),
                              GroupName(info.st_gid)};
    const UserAccess user{UserName(getuid()), UserInGroup(info.st_gid),
                          ProcessInGroup(info.st_gid)};
    return PortCause::Denied(port, device, user);
}
#endif

}  // namespace CommErrorText
