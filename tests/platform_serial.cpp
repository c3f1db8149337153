// The port list (natural order, duplicates, fallback, simulated radios' links), the device
// path a port name stands for, and the texts of the serial device's errors.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "openerror.h"
#include "portinfo.h"
#include "qzcommdevice.h"

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// Checks port names, port paths and port error texts by calling the functions under test with
// fixed inputs and comparing exact results. Qt Test pairs each test with its "_data" function by
// name, runs that function once, then runs init, the test and cleanup for every row. So each row
// starts with a fresh temporary directory as XDG_RUNTIME_DIR, and the simulated port directory
// does not exist until MakeLink creates it. The data functions run before init, so they cannot use
// runtime_ or PortDir.
class PlatformSerialTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void naturalLess_data();
    void naturalLess();
    void naturalLessIsAStrictOrder();
    void build_data();
    void build();
    void fallbackNames();
    void portNo_data();
    void portNo();
    void simulatedPortDir();
    void simulatedPortNames_data();
    void simulatedPortNames();
    void simulatedPortsJoinTheList();
    void devicePath_data();
    void devicePath();
    void permissionText_data();
    void permissionText();
    void causesNameThePort();

private:
    // Changes the environment of the whole process, so the value lasts until cleanup puts the old
    // one back.
    void SetRuntimeDir(const QString& dir) { qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit()); }
    // Needs the directory made by init. The suffix must match what SimulatedPortDir appends, which
    // the simulatedPortDir test compares.
    QString PortDir() const { return runtime_->path() + "/radiosetup/ports"; }
    // A link in the simulated port directory; a live one points at an existing file.
    void MakeLink(const QString& name, bool live);

    // Owns the temporary directory: resetting it deletes the directory with the links and targets
    // inside. It is null outside the span from init to cleanup.
    std::unique_ptr<QTemporaryDir> runtime_;
    QByteArray savedRuntime_;
    // qgetenv gives an empty array both for an unset variable and for an empty one, so this flag
    // is what lets cleanup tell the two apart.
    bool hadRuntime_ = false;
};

// The old value is saved before SetRuntimeDir overwrites it; in the other order cleanup would
// restore the temporary path instead of the caller's.
void PlatformSerialTest::init() {
    hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    runtime_ = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime_->isValid());
    SetRuntimeDir(runtime_->path());
}

void PlatformSerialTest::cleanup() {
    if (hadRuntime_) {
        qputenv("XDG_RUNTIME_DIR", savedRuntime_);
    } else {
        // Putting back an empty value would leave the variable set where it was not set before.
        qunsetenv("XDG_RUNTIME_DIR");
    }
    runtime_.reset();
}

// The target lies beside the radiosetup folder, not in the port directory, so it never shows up as
// an entry there. mkpath also succeeds when the directory exists, so a test may call this several
// times.
void PlatformSerialTest::MakeLink(const QString& name, bool live) {
    QVERIFY(QDir().mkpath(PortDir()));
    const QString target = runtime_->path() + "/target-" + name;
    // Opening for writing creates an empty file. Without it the link points at nothing, which is
    // how a stale link is made.
    if (live) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(target, PortDir() + "/" + name));
}

void PlatformSerialTest::naturalLess_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");
    // Compared as plain text, "1" sorts before "2" and ttyS10 would come first; by value 2 is
    // below 10. The next row swaps the pair to check the other direction.
    QTest::newRow("ttyS2 < ttyS10") << "ttyS2"
                                    << "ttyS10" << true;
    QTest::newRow("ttyS10 !< ttyS2") << "ttyS10"
                                     << "ttyS2" << false;
    QTest::newRow("COM3 < COM10") << "COM3"
                                  << "COM10" << true;
    QTest::newRow("COM10 !< COM9") << "COM10"
                                   << "COM9" << false;
    QTest::newRow("equal") << "ttyUSB0"
                           << "ttyUSB0" << false;
    QTest::newRow("prefix first") << "ttyS"
                                  << "ttyS0" << true;
    // The names part at "A" against "S", so the digits after them are not reached.
    QTest::newRow("letters char by char") << "ttyACM0"
                                          << "ttyS0" << true;
    // Upper case has the lower character codes, so COM1 and com1 are two names with a fixed order,
    // not equal ones.
    QTest::newRow("case counts") << "COM1"
                                 << "com1" << true;
    QTest::newRow("second number") << "sim1-2"
                                   << "sim1-10" << true;
    QTest::newRow("first number decides") << "sim2-1"
                                          << "sim10-0" << true;
    // Both numbers exceed the largest unsigned 64-bit value, about 1.8e19, so an order that
    // converted digits to such an integer would fail here. As text, "9" against "1" would give the
    // wrong answer too.
    QTest::newRow("long numbers") << "p99999999999999999999"
                                  << "p100000000000000000000" << true;
    // Leading zeros do not count: 007 is 7, below 10, although it has more digits.
    QTest::newRow("leading zero value") << "tty007"
                                        << "tty10" << true;
    // Both values are 7, so the length breaks the tie. Without a tie-break two different names
    // would compare as equal, and their order in a sorted list would not be fixed.
    QTest::newRow("same value shorter first") << "tty7"
                                              << "tty007" << true;
    QTest::newRow("same value longer not first") << "tty007"
                                                 << "tty7" << false;
    QTest::newRow("digit before letter") << "a1"
                                         << "ab" << true;
    QTest::newRow("empty first") << ""
                                 << "a" << true;
    QTest::newRow("empty not less") << ""
                                    << "" << false;
}

void PlatformSerialTest::naturalLess() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, less);
    QCOMPARE(TCommSerialPortInfo::NaturalLess(a, b), less);
}

// Sorting is only defined for an order in which no name is below itself, no pair is below each
// other both ways, and the relation carries over from pair to pair. The loops try every
// combination of the 14 names, 2744 triples, including the empty name and the equal-valued tty7
// and tty007.
void PlatformSerialTest::naturalLessIsAStrictOrder() {
    const QStringList names = {"ttyS10",  "ttyS2",   "ttyS", "COM10", "COM3", "tty007",  "tty7",
                               "ttyUSB1", "ttyACM0", "a1",   "ab",    "",     "sim1-10", "sim1-2"};
    for (const QString& a : names) {
        QVERIFY2(!TCommSerialPortInfo::NaturalLess(a, a), qPrintable(a));
        for (const QString& b : names) {
            if (TCommSerialPortInfo::NaturalLess(a, b)) {
                QVERIFY2(!TCommSerialPortInfo::NaturalLess(b, a), qPrintable(a + " " + b));
            }
            for (const QString& c : names) {
                // Only triples whose two premises hold say anything. For example COM3 < COM10 and
                // COM10 < ttyS demand COM3 < ttyS.
                if (TCommSerialPortInfo::NaturalLess(a, b) &&
                    TCommSerialPortInfo::NaturalLess(b, c)) {
                    QVERIFY2(TCommSerialPortInfo::NaturalLess(a, c),
                             qPrintable(a + " " + b + " " + c));
                }
            }
        }
    }
}

void PlatformSerialTest::build_data() {
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QStringList>("simulated");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("numeric order")
        << QStringList{"COM10", "COM3"} << QStringList{} << QStringList{"COM3", "COM10"};
    QTest::newRow("linux names") << QStringList{"ttyUSB0", "ttyS10", "ttyS2", "ttyACM0"}
                                 << QStringList{}
                                 << QStringList{"ttyACM0", "ttyS2", "ttyS10", "ttyUSB0"};
    // Covers a repeat within the system list (ttyS1) and one across the two lists (ttyS0); each
    // name must come out once.
    QTest::newRow("duplicates removed") << QStringList{"ttyS1", "ttyS0", "ttyS1"}
                                        << QStringList{"ttyS0"} << QStringList{"ttyS0", "ttyS1"};
    // The two lists are sorted as one, not appended: "r" comes before "t", and radio2 before
    // radio10 by number.
    QTest::newRow("simulated merged") << QStringList{"ttyS0"} << QStringList{"radio2", "radio10"}
                                      << QStringList{"radio2", "radio10", "ttyS0"};
    QTest::newRow("only simulated")
        << QStringList{} << QStringList{"radio1"} << QStringList{"radio1"};
    // Names are trimmed, and those with nothing left are dropped. Since radio1 remains, the
    // fallback names stay out.
    QTest::newRow("blank names dropped")
        << QStringList{"  ", ""} << QStringList{" radio1 "} << QStringList{"radio1"};
    QTest::newRow("none gives fallback")
        << QStringList{} << QStringList{} << TCommSerialPortInfo::FallbackNames();
    // Blank names must be dropped before the list is tested for being empty; otherwise the single
    // blank would keep the fallback from being used.
    QTest::newRow("blank only gives fallback")
        << QStringList{" "} << QStringList{} << TCommSerialPortInfo::FallbackNames();
}

void PlatformSerialTest::build() {
    QFETCH(QStringList, system);
    QFETCH(QStringList, simulated);
    QFETCH(QStringList, expected);
    QCOMPARE(TCommSerialPortInfo::Build(system, simulated), expected);
}

// The expected names are spelled out here because build_data takes its fallback rows from
// FallbackNames itself and would follow any change to it.
void PlatformSerialTest::fallbackNames() {
#ifdef Q_OS_WIN
    const QStringList expected = {"COM1", "COM2", "COM3", "COM4"};
#else
    const QStringList expected = {"ttyS0", "ttyS1", "ttyS2", "ttyS3"};
#endif
    QCOMPARE(TCommSerialPortInfo::FallbackNames(), expected);
}

void PlatformSerialTest::portNo_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("portNo");
    QTest::newRow("plain") << "ttyUSB0"
                           << "ttyUSB0";
    QTest::newRow("com") << "COM12"
                         << "COM12";
    QTest::newRow("trimmed") << "  ttyS1 \t"
                             << "ttyS1";
    // Only white space at the ends is removed. The slashes must stay, because DevicePath takes a
    // name that is already a path as it is.
    QTest::newRow("path kept") << "/dev/pts/3"
                               << "/dev/pts/3";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blank") << "   "
                           << "";
}

void PlatformSerialTest::portNo() {
    QFETCH(QString, name);
    QFETCH(QString, portNo);
    QCOMPARE(TCommSerialPortInfo::PortNo(name), portNo);
}

// Goes through the three states of the variable in turn: set by init, unset, and set but empty.
// Changing it here is harmless to later tests because cleanup restores the value saved by init.
void PlatformSerialTest::simulatedPortDir() {
    QCOMPARE(TCommSerialPortInfo::SimulatedPortDir(), runtime_->path() + "/radiosetup/ports");
    qunsetenv("XDG_RUNTIME_DIR");
#ifdef Q_OS_WIN
    QCOMPARE(TCommSerialPortInfo::SimulatedPortDir(), QDir::tempPath() + "/radiosetup/ports");
#else
    // The user id in the name gives each user a separate folder in the shared temporary directory.
    QCOMPARE(TCommSerialPortInfo::SimulatedPortDir(),
             QString("/tmp/radiosetup-%1/ports").arg(getuid()));
#endif
    // An empty value has to count as unset; joined as it stands it would give "/radiosetup/ports"
    // at the root of the file system.
    qputenv("XDG_RUNTIME_DIR", "");
    QVERIFY(TCommSerialPortInfo::SimulatedPortDir().startsWith(QDir::tempPath()));
}

void PlatformSerialTest::simulatedPortNames_data() {
    QTest::addColumn<QStringList>("live");
    QTest::addColumn<QStringList>("stale");
    QTest::addColumn<QStringList>("plainFiles");
    QTest::addColumn<QStringList>("expected");
    // With all three input lists empty, nothing creates the port directory, so this row checks
    // that a missing directory gives an empty list.
    QTest::newRow("no directory") << QStringList{} << QStringList{} << QStringList{}
                                  << QStringList{};
    QTest::newRow("live links") << QStringList{"radio1", "radio2"} << QStringList{} << QStringList{}
                                << QStringList{"radio1", "radio2"};
    QTest::newRow("stale left out")
        << QStringList{"radio1"} << QStringList{"killed"} << QStringList{} << QStringList{"radio1"};
    // Unlike the first row, the directory exists here and has entries, yet none of them leads to
    // an existing file.
    QTest::newRow("only stale") << QStringList{} << QStringList{"a", "b"} << QStringList{}
                                << QStringList{};
    QTest::newRow("plain file is no radio")
        << QStringList{"radio1"} << QStringList{} << QStringList{"notes"} << QStringList{"radio1"};
}

void PlatformSerialTest::simulatedPortNames() {
    QFETCH(QStringList, live);
    QFETCH(QStringList, stale);
    QFETCH(QStringList, plainFiles);
    QFETCH(QStringList, expected);
    for (const QString& name : live) MakeLink(name, true);
    for (const QString& name : stale) MakeLink(name, false);
    // The port directory is made by MakeLink alone, so a row with plain files must also name at
    // least one link, or opening the file fails.
    for (const QString& name : plainFiles) {
        QFile file(PortDir() + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList names = TCommSerialPortInfo::SimulatedPortNames();
    // Makes the comparison independent of the order in which entries are returned. This is a plain
    // text sort, so a row's expected names must be listed in text order, with radio10 before
    // radio2.
    names.sort();
    QCOMPARE(names, expected);
}

void PlatformSerialTest::simulatedPortsJoinTheList() {
    MakeLink("zz-radio-live", true);
    MakeLink("zz-radio-stale", false);
    // A default-built list may also hold the real ports of the machine running the test. So the
    // checks look for the two link names instead of comparing the whole list.
    const QStringList names = TCommSerialPortInfo().Names();
    QVERIFY(names.contains("zz-radio-live"));
    QVERIFY(!names.contains("zz-radio-stale"));
    QCOMPARE(names.count("zz-radio-live"), 1);
}

void PlatformSerialTest::devicePath_data() {
    QTest::addColumn<QString>("portNo");
    QTest::addColumn<bool>("liveLink");
    QTest::addColumn<QString>("expected");  // "<link>" stands for the link's path
#ifdef Q_OS_WIN
    QTest::newRow("com name") << "COM3" << false << "COM3";
#else
    QTest::newRow("device name") << "ttyUSB0" << false << "/dev/ttyUSB0";
    // The test leaves radio1 as a link without a target in this row, so the name must be treated
    // like any device name and get the "/dev/" prefix.
    QTest::newRow("stale link name") << "radio1" << false << "/dev/radio1";
#endif
    QTest::newRow("path as given") << "/dev/pts/7" << false << "/dev/pts/7";
    // The real path is not known while rows are built, since init makes a new directory for each
    // row later. The test replaces this marker with the path.
    QTest::newRow("live link") << "radio1" << true << "<link>";
}

void PlatformSerialTest::devicePath() {
    QFETCH(QString, portNo);
    QFETCH(bool, liveLink);
    QFETCH(QString, expected);
    // The link is made for every row, also those about other ports, where it must have no effect
    // on the result.
    MakeLink("radio1", liveLink);
    if (expected == "<link>") expected = PortDir() + "/radio1";
    QCOMPARE(TQzCommDevice::DevicePath(portNo), expected);
}

// Modes are octal, with one digit each for owner, group and others; 4 is read and 2 is write, so 6
// grants both. userIn says whether the user belongs to the device's group, processIn whether the
// running session does. The rows differ in these facts to reach each wording.
void PlatformSerialTest::permissionText_data() {
    QTest::addColumn<uint>("mode");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("userIn");
    QTest::addColumn<bool>("processIn");
    QTest::addColumn<QString>("expected");
    const QString head = "permission denied on port ttyUSB0";
    const QString udev = "; a udev rule that gives the device to a group of this user with "
                         "MODE=\"0660\", or its owner root, can give access";
    // Mode 0660 gives others nothing, and alice is neither the owner nor in the group, so joining
    // the group is the remedy named.
    QTest::newRow("0660 root:dialout, not in group")
        << 0660u << "root" << "dialout" << "alice" << false << false
        << head + ": the user must be in group dialout and is not; run "
                  "\"sudo usermod -aG dialout $USER\", then log in again";
    QTest::newRow("0660 root:uucp, not in group")
        << 0660u << "root" << "uucp" << "alice" << false << false
        << head + ": the user must be in group uucp and is not; run "
                  "\"sudo usermod -aG uucp $USER\", then log in again";
    // A session gets its groups at login, so a membership added afterwards helps only after a new
    // login.
    QTest::newRow("0660 root:dialout, needs a new login")
        << 0660u << "root" << "dialout" << "alice" << true << false
        << head + ": the user is in group dialout, but this session is not yet; "
                  "log out and in again";
    QTest::newRow("0660 root:dialout, member yet refused")
        << 0660u << "root" << "dialout" << "alice" << true << true
        << head + ": the user and this session are in group dialout, yet the device does "
                  "not allow access";
    QTest::newRow("0600 root:root")
        << 0600u << "root" << "root" << "alice" << false << false
        << head + " (owner root, group root, mode 0600): only user root may read and write it" +
               udev;
    // Group digit 4 grants read but not write, and a port needs both. Membership is therefore no
    // help, and the text names only the owner although both flags are true.
    QTest::newRow("0640 root:dialout, group lacks write")
        << 0640u << "root" << "dialout" << "alice" << true << true
        << head + " (owner root, group dialout, mode 0640): only user root may read and write "
                  "it" + udev;
    QTest::newRow("0620 root:tty, group may only write")
        << 0620u << "root" << "tty" << "alice" << false << false
        << head + " (owner root, group tty, mode 0620): only user root may read and write it" +
               udev;
    // The group has full access here, but the text must not advise joining root; it offers a udev
    // rule instead.
    QTest::newRow("0660 root:root, never join root")
        << 0660u << "root" << "root" << "alice" << false << false
        << head + " (owner root, group root, mode 0660): only user root and group root may read "
                  "and write it" + udev;
    // Owner digit 0 means the owner root is left out of the words, and group root is named alone.
    QTest::newRow("0060 root:root, owner without access")
        << 0060u << "root" << "root" << "alice" << false << false
        << head + " (owner root, group root, mode 0060): only group root may read and write it" +
               udev;
    QTest::newRow("0000 root:root")
        << 0000u << "root" << "root" << "alice" << false << false
        << head + " (owner root, group root, mode 0000): only root may read and write it" + udev;
    QTest::newRow("0666 root:root, refused anyway")
        << 0666u << "root" << "root" << "alice" << false << false
        << head + " (owner root, group root, mode 0666): every user may read and write it, yet "
                  "the system refused; an access control list or a security module may deny it";
    // Others already have read and write, so the missing membership cannot be the cause and no
    // advice to join dialout may appear.
    QTest::newRow("0666 root:dialout, group plays no part")
        << 0666u << "root" << "dialout" << "alice" << false << false
        << head + " (owner root, group dialout, mode 0666): every user may read and write it, "
                  "yet the system refused; an access control list or a security module may "
                  "deny it";
    // Ownership is weighed before the group: both flags are true, yet the words speak of the
    // owner.
    QTest::newRow("0600 alice:alice, owner refused anyway")
        << 0600u << "alice" << "alice" << "alice" << true << true
        << head + " (owner alice, group alice, mode 0600): this user owns it, yet the system "
                  "refused; an access control list or a security module may deny it";
    // The owner lacks write (4, not 6), and an owner may change the mode, so the remedy is chmod
    // and not a group or a udev rule.
    QTest::newRow("0400 alice:alice, owner may only read")
        << 0400u << "alice" << "alice" << "alice" << true << true
        << head + " (owner alice, group alice, mode 0400): this user owns it but has no read "
                  "and write permission on it; run \"chmod u+rw\" on the device";
    QTest::newRow("0600 bob:bob, another user's device")
        << 0600u << "bob" << "bob" << "alice" << false << false
        << head + " (owner bob, group bob, mode 0600): only user bob may read and write it; a "
                  "udev rule that gives the device to a group of this user with "
                  "MODE=\"0660\", or its owner bob, can give access";
    // Mode 0 alone does not mean that nothing is known, as the 0000 row shows. The empty owner and
    // group are what reduce the text to its first part.
    QTest::newRow("device not readable") << 0u << "" << "" << "alice" << false << false << head;
}

void PlatformSerialTest::permissionText() {
    QFETCH(uint, mode);
    QFETCH(QString, owner);
    QFETCH(QString, group);
    QFETCH(QString, user);
    QFETCH(bool, userIn);
    QFETCH(bool, processIn);
    QFETCH(QString, expected);
    // All facts about device and user are passed in, so no row needs a real device or account. The
    // braces fill the fields by position: mode, owner, group, then user, userIn, processIn.
    QCOMPARE(CommErrorText::PermissionDenied("ttyUSB0", {mode, owner, group},
                                             {user, userIn, processIn}),
             expected);
}

void PlatformSerialTest::causesNameThePort() {
    const QString port = "ttyUSB3";
    QVERIFY(CommErrorText::NotFound(port).contains("not found"));
    QVERIFY(CommErrorText::InUse(port).contains("in use"));
    QVERIFY(CommErrorText::SettingsRefused(port, "9 data bits").contains("refused the settings"));
    QVERIFY(CommErrorText::SettingsRefused(port, "9 data bits").contains("9 data bits"));
    QVERIFY(CommErrorText::Vanished(port).contains("vanished"));
    const QStringList texts = {CommErrorText::NotFound(port), CommErrorText::InUse(port),
                               CommErrorText::SettingsRefused(port, "x"),
                               CommErrorText::Vanished(port), CommErrorText::OpenFailed(port, "x")};
    for (const QString& text : texts) QVERIFY2(text.contains(port), qPrintable(text));
    // A set drops equal texts, so the sizes match only if all five differ. SettingsRefused and
    // OpenFailed get the same detail "x" and must still be told apart by their own words.
    QCOMPARE(QSet<QString>(texts.begin(), texts.end()).size(), texts.size());
}

QTEST_GUILESS_MAIN(PlatformSerialTest)
#include "platform_serial.moc"
