// The port list (natural order, duplicates, fallback, simulated radios' links and which of them
// are trusted), the device path a port name stands for, and the texts of the serial device's
// errors.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/errors.h"
#include "platform/openerror.h"
#include "platform/portinfo.h"
#include "platform/qzcommdevice.h"
#include "platform/simulatedports.h"

#ifndef Q_OS_WIN
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "tests/portfolder.h"
#include "tests/ptypair.h"
#endif

// Checks the port list, the mapping from port names to device paths and the wording of port
// errors, mostly by running one check over rows of inputs and expected results. Before each row a
// fresh temporary folder becomes the runtime folder, so the simulated port folder lies inside it
// and the user's own is left alone. MakeLink fills that folder with links to pseudo-terminals,
// which the test object holds until the row ends. Tests that need such links are skipped outside
// Linux. The error texts are built from plain values, so they need no device.
class PlatformSerialTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup by name around each test function, and around each row of a
    // function that has a _data slot. No link or terminal is therefore carried from one row to the
    // next.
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
    void untrustedLinksLeftOut_data();
    void untrustedLinksLeftOut();
    void reusedTerminalNumberLeftOut();
    void watchedListKeptUntilAChange();
    void devicePath_data();
    void devicePath();
    void portsMatching_data();
    void portsMatching();
    void twoNamesOfOneDevice();
    void permissionText_data();
    void permissionText();
    void causesNameThePort();
    void causesInTheFrontEndsLanguage_data();
    void causesInTheFrontEndsLanguage();

private:
    void SetRuntimeDir(const QString& dir) { qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit()); }
    // Has to spell the same path as TCommSerialPortInfo::SimulatedPortDir, or the links would be
    // put where the code does not look; simulatedPortDir() compares the two. Usable only between
    // init and cleanup, as it dereferences runtime_.
    QString PortDir() const { return runtime_->path() + "/radiosetup/ports"; }
    // A link in the simulated port folder to a pseudo-terminal the test holds (live) or to
    // one that has ended (stale). Returns the terminal's path.
    QString MakeLink(const QString& name, bool live);
#ifdef Q_OS_LINUX
    // In the order of the MakeLink calls, so front() is the terminal of the first link made. A
    // live link needs its entry here: destroying the pair would end the terminal.
    std::vector<std::unique_ptr<PtyPair>> terminals_;
#endif

    // Held by pointer so that init can make a new folder for each row and cleanup can delete it
    // with all its links by a reset.
    std::unique_ptr<QTemporaryDir> runtime_;
    QByteArray savedRuntime_;
    // Tells a variable that was not set from one that was, which the bytes in savedRuntime_ alone
    // do not show clearly.
    bool hadRuntime_ = false;
};

// The old value is read before SetRuntimeDir overwrites it; the other way round cleanup would
// restore the path of a deleted folder.
void PlatformSerialTest::init() {
    hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    runtime_ = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime_->isValid());
    SetRuntimeDir(runtime_->path());
}

// Puts the process environment back as init found it. A variable that was not set is removed
// again, not set to nothing.
void PlatformSerialTest::cleanup() {
    if (hadRuntime_) {
        qputenv("XDG_RUNTIME_DIR", savedRuntime_);
    } else {
        qunsetenv("XDG_RUNTIME_DIR");
    }
    runtime_.reset();
#ifdef Q_OS_LINUX
    terminals_.clear();
#endif
}

// An empty result means failure, and outside Linux it is the only result, so callers wrap the call
// in QVERIFY or skip first. A stale terminal's pair is stored as well, with its master already
// closed.
QString PlatformSerialTest::MakeLink(const QString& name, bool live) {
#ifdef Q_OS_LINUX
    // init makes only the runtime folder itself. The port folder below it has to exist before the
    // link can be created in it.
    if (!MakePrivatePortFolder()) return {};
    auto terminal = std::make_unique<PtyPair>();
    if (!terminal->IsOpen()) return {};
    // Taken while the terminal is open, so that the path can still be returned after a stale one
    // has ended.
    const QString target = terminal->SlavePath();
    // The link is made before a stale terminal ends, and the clock has moved on: its number may
    // go to another program at once, whose terminal is then newer than the link.
    const QString link = PortDir() + "/" + name;
    if (!QFile::link(target, link)) return {};
    if (!live && !WaitPastLinkTime(link)) return {};
    if (!live) terminal->CloseMaster();
    terminals_.push_back(std::move(terminal));
    return target;
#else
    Q_UNUSED(name);
    Q_UNUSED(live);
    return {};
#endif
}

// Each row gives two names and whether the first sorts before the second. Some pairs stand in both
// directions, since a comparison that gets one right can still get the reverse wrong.
void PlatformSerialTest::naturalLess_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");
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
    // The fourth characters decide, 'A' before 'S'; the numbers behind them are not reached.
    QTest::newRow("letters char by char") << "ttyACM0"
                                          << "ttyS0" << true;
    // Upper case comes first because 'C' (67) is below 'c' (99), so the two names are different
    // ports.
    QTest::newRow("case counts") << "COM1"
                                 << "com1" << true;
    // The equal parts "sim1-" are passed over, then 2 is compared with 10 as a number. Compared as
    // text, "10" would come first.
    QTest::newRow("second number") << "sim1-2"
                                   << "sim1-10" << true;
    // The first difference, 2 against 10, settles it, although the numbers behind the dash are in
    // the opposite order.
    QTest::newRow("first number decides") << "sim2-1"
                                          << "sim10-0" << true;
    // The first number has 20 digits and is larger than 18446744073709551615, the most an unsigned
    // 64-bit integer holds. Digit runs can't be converted to such an integer without overflow.
    QTest::newRow("long numbers") << "p99999999999999999999"
                                  << "p100000000000000000000" << true;
    // 7 is less than 10 though "007" has more digits, so counting digits without dropping leading
    // zeros would give the wrong answer.
    QTest::newRow("leading zero value") << "tty007"
                                        << "tty10" << true;
    // Equal values need a tie-break: if neither name were less, a sort would treat two different
    // ports as equivalent.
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

// Sorting needs a strict order, and a comparison that breaks it can give undefined behaviour in
// std::sort. All 14 names are tried as a, b and c: no name is less than itself, no pair is less
// both ways, and a < b with b < c gives a < c.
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
                if (TCommSerialPortInfo::NaturalLess(a, b) &&
                    TCommSerialPortInfo::NaturalLess(b, c)) {
                    QVERIFY2(TCommSerialPortInfo::NaturalLess(a, c),
                             qPrintable(a + " " + b + " " + c));
                }
            }
        }
    }
}

// Build gets its two lists as arguments, so these rows do not depend on the ports of the machine
// that runs them.
void PlatformSerialTest::build_data() {
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QStringList>("simulated");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("numeric order")
        << QStringList{"COM10", "COM3"} << QStringList{} << QStringList{"COM3", "COM10"};
    // The letters A, S and U order the kinds of port; within ttyS the number does, 2 before 10.
    QTest::newRow("linux names") << QStringList{"ttyUSB0", "ttyS10", "ttyS2", "ttyACM0"}
                                 << QStringList{}
                                 << QStringList{"ttyACM0", "ttyS2", "ttyS10", "ttyUSB0"};
    // ttyS1 is twice in the system list and ttyS0 is in both lists; either way one entry is left.
    QTest::newRow("duplicates removed") << QStringList{"ttyS1", "ttyS0", "ttyS1"}
                                        << QStringList{"ttyS0"} << QStringList{"ttyS0", "ttyS1"};
    // The simulated names are sorted in among the system ports rather than appended: 'r' comes
    // before 't', and radio2 before radio10.
    QTest::newRow("simulated merged") << QStringList{"ttyS0"} << QStringList{"radio2", "radio10"}
                                      << QStringList{"radio2", "radio10", "ttyS0"};
    // A single simulated port is enough to keep the fallback names out of the list.
    QTest::newRow("only simulated")
        << QStringList{} << QStringList{"radio1"} << QStringList{"radio1"};
    // Names are trimmed before they are judged, so " radio1 " stays as "radio1" while a name of
    // spaces goes.
    QTest::newRow("blank names dropped")
        << QStringList{"  ", ""} << QStringList{" radio1 "} << QStringList{"radio1"};
    QTest::newRow("none gives fallback")
        << QStringList{} << QStringList{} << TCommSerialPortInfo::FallbackNames();
    // Whether the list is empty is decided after blank names are dropped, so one blank name does
    // not hold back the fallback.
    QTest::newRow("blank only gives fallback")
        << QStringList{" "} << QStringList{} << TCommSerialPortInfo::FallbackNames();
}

void PlatformSerialTest::build() {
    QFETCH(QStringList, system);
    QFETCH(QStringList, simulated);
    QFETCH(QStringList, expected);
    QCOMPARE(TCommSerialPortInfo::Build(system, simulated), expected);
}

// The names are written out here because build_data takes its expected fallback from the function
// itself and would follow a change in it unnoticed.
void PlatformSerialTest::fallbackNames() {
#ifdef Q_OS_WIN
    const QStringList expected = {"COM1", "COM2", "COM3", "COM4"};
#else
    const QStringList expected = {"ttyS0", "ttyS1", "ttyS2", "ttyS3"};
#endif
    QCOMPARE(TCommSerialPortInfo::FallbackNames(), expected);
}

// PortNo only strips surrounding white space. It adds no "/dev/" and leaves a path whole; turning
// a name into a path is left to TQzCommDevice::DevicePath.
void PlatformSerialTest::portNo_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("portNo");
    QTest::newRow("plain") << "ttyUSB0"
                           << "ttyUSB0";
    QTest::newRow("com") << "COM12"
                         << "COM12";
    QTest::newRow("trimmed") << "  ttyS1 \t"
                             << "ttyS1";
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

// With the variable set, the folder lies below it. Without it the path falls back to the temporary
// folder, and outside Windows it carries the user's id, so that two users get different folders.
void PlatformSerialTest::simulatedPortDir() {
    QCOMPARE(TCommSerialPortInfo::SimulatedPortDir(), runtime_->path() + "/radiosetup/ports");
    // The variable can be changed here without harm to later tests, as cleanup restores the value
    // that init saved.
    qunsetenv("XDG_RUNTIME_DIR");
#ifdef Q_OS_WIN
    QCOMPARE(TCommSerialPortInfo::SimulatedPortDir(), QDir::tempPath() + "/radiosetup/ports");
#else
    QCOMPARE(TCommSerialPortInfo::SimulatedPortDir(),
             QString("/tmp/radiosetup-%1/ports").arg(getuid()));
#endif
    qputenv("XDG_RUNTIME_DIR", "");
    QVERIFY(TCommSerialPortInfo::SimulatedPortDir().startsWith(QDir::tempPath()));
}

// The first row makes no link, so the port folder never comes into being; a missing folder has to
// give an empty list.
void PlatformSerialTest::simulatedPortNames_data() {
    QTest::addColumn<QStringList>("live");
    QTest::addColumn<QStringList>("stale");
    QTest::addColumn<QStringList>("plainFiles");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no directory") << QStringList{} << QStringList{} << QStringList{}
                                  << QStringList{};
    QTest::newRow("live links") << QStringList{"radio1", "radio2"} << QStringList{} << QStringList{}
                                << QStringList{"radio1", "radio2"};
    QTest::newRow("stale left out")
        << QStringList{"radio1"} << QStringList{"killed"} << QStringList{} << QStringList{"radio1"};
    QTest::newRow("only stale") << QStringList{} << QStringList{"a", "b"} << QStringList{}
                                << QStringList{};
    QTest::newRow("plain file is no radio")
        << QStringList{"radio1"} << QStringList{} << QStringList{"notes"} << QStringList{"radio1"};
}

// Live links, stale links and plain files are put side by side in the folder, and only the names
// of the live ones may come back.
void PlatformSerialTest::simulatedPortNames() {
    QFETCH(QStringList, live);
    QFETCH(QStringList, stale);
    QFETCH(QStringList, plainFiles);
    QFETCH(QStringList, expected);
#ifndef Q_OS_LINUX
    QSKIP("simulated radios run on Linux only");
#endif
    for (const QString& name : live) QVERIFY(!MakeLink(name, true).isEmpty());
    for (const QString& name : stale) QVERIFY(!MakeLink(name, false).isEmpty());
    // This relies on an earlier MakeLink call to have created the folder, so a row with plain
    // files needs at least one link too.
    for (const QString& name : plainFiles) {
        QFile file(PortDir() + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList names = TCommSerialPortInfo::SimulatedPortNames();
    // SimulatedPortNames is not held to an order here; Build does the ordering of the final list.
    names.sort();
    QCOMPARE(names, expected);
}

// Names() also reports the real ports of the machine, so the whole list can't be compared. The
// test looks for two names that no system port is likely to have.
void PlatformSerialTest::simulatedPortsJoinTheList() {
#ifndef Q_OS_LINUX
    QSKIP("simulated radios run on Linux only");
#endif
    QVERIFY(!MakeLink("zz-radio-live", true).isEmpty());
    QVERIFY(!MakeLink("zz-radio-stale", false).isEmpty());
    const QStringList names = TCommSerialPortInfo().Names();
    QVERIFY(names.contains("zz-radio-live"));
    QVERIFY(!names.contains("zz-radio-stale"));
    QCOMPARE(names.count("zz-radio-live"), 1);
}

// Each row spoils one thing a trusted link needs. A live link "radio1" stands beside the faulty
// "radio2" (or the faulty name): it is listed unless the fault is the folder's.
void PlatformSerialTest::untrustedLinksLeftOut_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("needsRoot");  // to give a file to another user
    QTest::addColumn<QStringList>("expected");
    // A fault of the folder or its parent disqualifies all links in it, radio1 included. The other
    // faults cost only the faulty link.
    const QStringList none;
    const QStringList radio1{"radio1"};
    QTest::newRow("folder of another user") << "folder owner" << true << none;
    QTest::newRow("parent of another user") << "parent owner" << true << none;
    QTest::newRow("folder readable by its group") << "folder 0750" << false << none;
    QTest::newRow("folder writable by all") << "folder 0777" << false << none;
    QTest::newRow("parent readable by all") << "parent 0755" << false << none;
    QTest::newRow("folder is a link") << "folder link" << false << none;
    QTest::newRow("link of another user") << "link owner" << true << radio1;
    QTest::newRow("terminal of another user") << "terminal owner" << true << radio1;
    QTest::newRow("link to a plain file") << "plain file" << false << radio1;
    QTest::newRow("link to a device that is no terminal") << "dev null" << false << radio1;
    QTest::newRow("terminal named by a roundabout path") << "dotted path" << false << radio1;
    QTest::newRow("terminal ended") << "stale" << false << radio1;
    QTest::newRow("hidden name") << "hidden" << false << radio1;
    // The link itself is sound and leads to a live terminal; only its name is refused, because it
    // would hide a system port.
    QTest::newRow("named like a system port") << "ttyS0" << false << radio1;
    QTest::newRow("named like a device") << "null" << false << radio1;
}

void PlatformSerialTest::untrustedLinksLeftOut() {
#ifndef Q_OS_LINUX
    QSKIP("simulated radios run on Linux only");
#else
    QFETCH(QString, fault);
    QFETCH(bool, needsRoot);
    QFETCH(QStringList, expected);
    // Only root may give a file away, so an ordinary run skips the four owner rows instead of
    // failing them.
    if (needsRoot && geteuid() != 0) QSKIP("giving a file to another user needs root");
    constexpr uid_t kOtherUser = 65534;
    const QString folder = PortDir();
    const QByteArray folderPath = QFile::encodeName(folder);
    // The folder one level up, "radiosetup" in the runtime folder. Its owner and mode count as
    // well as those of the port folder.
    const QByteArray parentPath = QFile::encodeName(QFileInfo(folder).path());
    // Comes before the fault, because this call also creates the folder that the branches below
    // change.
    QVERIFY(!MakeLink("radio1", true).isEmpty());
    const QByteArray faulty = QFile::encodeName(folder + "/radio2");
    // A second terminal, kept open to the end of the test, so that radio2 is left out because of
    // its fault and not because its terminal has ended.
    PtyPair terminal;
    QVERIFY(terminal.IsOpen());
    const QByteArray terminalPath = QFile::encodeName(terminal.SlavePath());

    if (fault == "folder owner") {
        QCOMPARE(::chown(folderPath, kOtherUser, kOtherUser), 0);
    } else if (fault == "parent owner") {
        QCOMPARE(::chown(parentPath, kOtherUser, kOtherUser), 0);
    } else if (fault.startsWith("folder 0")) {
        // "folder " is 7 characters long, so mid(7) leaves the mode, which is read as octal:
        // "folder 0750" gives 0750, or 488 in decimal.
        QCOMPARE(::chmod(folderPath, mode_t(fault.mid(7).toInt(nullptr, 8))), 0);
    } else if (fault == "parent 0755") {
        QCOMPARE(::chmod(parentPath, 0755), 0);
    } else if (fault == "folder link") {
        // After the rename and the new link the old path still leads to the same entries. The only
        // thing that has changed is that the folder is now itself a link.
        QCOMPARE(::rename(folderPath, folderPath + ".real"), 0);
        QCOMPARE(::symlink(folderPath + ".real", folderPath), 0);
    } else if (fault == "link owner") {
        QCOMPARE(::symlink(terminalPath, faulty), 0);
        // lchown changes the link; chown would follow it and give away the terminal, which is the
        // fault of the next branch.
        QCOMPARE(::lchown(faulty, kOtherUser, kOtherUser), 0);
    } else if (fault == "terminal owner") {
        // The terminal is given away first, so the link is newer than that change.
        QCOMPARE(::chown(terminalPath, kOtherUser, kOtherUser), 0);
        QCOMPARE(::symlink(terminalPath, faulty), 0);
    } else if (fault == "plain file") {
        const QString file = runtime_->path() + "/not-a-terminal";
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        QCOMPARE(::symlink(QFile::encodeName(file), faulty), 0);
    } else if (fault == "dev null") {
        QCOMPARE(::symlink("/dev/null", faulty), 0);
    } else if (fault == "dotted path") {
        // "/dev/pts/" has 9 characters, so mid(9) is the terminal's number: /dev/pts/5 becomes
        // /dev/pts/../pts/5.
        const QByteArray dotted = "/dev/pts/../pts/" + terminalPath.mid(9);
        QCOMPARE(::symlink(dotted, faulty), 0);
        // Shows that the roundabout path does lead to the terminal, so the link is left out for
        // its spelling and not as a broken link.
        QVERIFY(QFileInfo::exists(QFile::decodeName(dotted)));
    } else if (fault == "stale") {
        QVERIFY(!MakeLink("radio2", false).isEmpty());
    } else {  // a name the folder may not list
        // For the last two rows the fault text is itself the link's name.
        const QString name = fault == "hidden" ? ".radio2" : fault;
        QCOMPARE(::symlink(terminalPath, QFile::encodeName(folder + "/" + name)), 0);
    }

    QStringList names = TCommSerialPortInfo::SimulatedPortNames();
    names.sort();
    QCOMPARE(names, expected);
    // The expected list is empty in exactly the rows where the folder or its parent is at fault,
    // so it also tells what FolderTrusted should return.
    QCOMPARE(SimulatedPorts::FolderTrusted(), !expected.isEmpty());
    // Opening the port by name has to agree with the list: the link called ttyS0 must not redirect
    // the system port.
    if (fault == "ttyS0") QCOMPARE(TQzCommDevice::DevicePath("ttyS0"), QString("/dev/ttyS0"));
#endif
}

// A killed simulator's link still names its terminal number, which another program of the same
// user has since been given: that terminal is newer than the link.
void PlatformSerialTest::reusedTerminalNumberLeftOut() {
#ifndef Q_OS_LINUX
    QSKIP("simulated radios run on Linux only");
#else
    // The path of the ended terminal; the link radio1 still points at it.
    const QString ended = MakeLink("radio1", false);
    QVERIFY(!ended.isEmpty());
    // Every terminal opened in the loop stays open here. If it were closed again, its number could
    // be handed out over and over and the search would not move on.
    std::vector<std::unique_ptr<PtyPair>> others;
    // Terminal numbers are handed out lowest first; other tests may hold the freed one a while.
    for (int i = 0; i < 64 && (others.empty() || others.back()->SlavePath() != ended); ++i) {
        others.push_back(std::make_unique<PtyPair>());
        QVERIFY(others.back()->IsOpen());
    }
    // Another process may hold the number, which says nothing about the code under test, so the
    // test is skipped and not failed.
    if (others.back()->SlavePath() != ended) QSKIP("the terminal number was not handed out again");
    QVERIFY(!TCommSerialPortInfo::SimulatedPortNames().contains("radio1"));
    // DevicePath turns the link down as well and treats the name as an ordinary device name, so it
    // does not lead to the other program's terminal.
    QCOMPARE(TQzCommDevice::DevicePath("radio1"), QString("/dev/radio1"));
#endif
}

#ifdef Q_OS_LINUX
namespace {
// Passes each request on to the real folder scan and counts it, which lets the test tell a fresh
// read from a kept list.
class CountingLister : public IPortLister {
public:
    QStringList PortNames() override {
        ++Reads;
        return TCommSerialPortInfo::SimulatedPortNames();
    }
    int Reads = 0;
};
}  // namespace
#endif

// The list is read again only after a change that the file system reports; two links to one
// terminal keep the watch working.
void PlatformSerialTest::watchedListKeptUntilAChange() {
#ifndef Q_OS_LINUX
    QSKIP("simulated radios run on Linux only");
#else
    // The first MakeLink call of the test, so its terminal is terminals_.front() further down.
    const QString terminal = MakeLink("radio1", true);
    QVERIFY(!terminal.isEmpty());
    // Made directly, since MakeLink would open a terminal of its own and this link has to share
    // the one of radio1.
    QVERIFY(QFile::link(terminal, PortDir() + "/radio2"));
    CountingLister source;
    WatchedPortLister lister(source);
    QSignalSpy changed(&lister, &WatchedPortLister::Changed);
    // Until the watches are set, every call reads the list.
    for (int i = 0; i < 2; ++i) QCOMPARE(lister.PortNames().size(), 2);
    QCOMPARE(source.Reads, 2);
    // Once they are set the list is read once more (a change before them is not missed),
    // then kept.
    lister.WatchForChanges();
    // The two reads made before the watches were set are dropped from the count.
    source.Reads = 0;
    for (int i = 0; i < 3; ++i) QCOMPARE(lister.PortNames().size(), 2);
    // Three calls, one read: the first fetches the list and the other two get the kept copy.
    QCOMPARE(source.Reads, 1);

    QVERIFY(!MakeLink("radio3", true).isEmpty());
    // wait() runs the event loop, which the file system notification needs to arrive; without it
    // the lister would go on returning the kept list.
    QVERIFY(changed.wait(1000));
    QVERIFY(lister.PortNames().contains("radio3"));
    // The change costs one more read, made when the list is next asked for.
    QCOMPARE(source.Reads, 2);

    // The terminal of radio1 and radio2 ends: the folder is unchanged, the terminal reports it.
    changed.clear();
    // Ends the one terminal behind both radio1 and radio2, so both names have to go and only
    // radio3 is left.
    terminals_.front()->CloseMaster();
    QVERIFY(changed.wait(1000));
    QCOMPARE(lister.PortNames(), QStringList{"radio3"});
    QCOMPARE(source.Reads, 3);
    QCOMPARE(lister.PortNames(), QStringList{"radio3"});
    // Asking again without a change leaves the count at 3: after the second change the list is
    // kept as before.
    QCOMPARE(source.Reads, 3);
#endif
}

void PlatformSerialTest::devicePath_data() {
    QTest::addColumn<QString>("portNo");
    QTest::addColumn<bool>("liveLink");
    QTest::addColumn<QString>("expected");  // "<terminal>" stands for the link's terminal
#ifdef Q_OS_WIN
    QTest::newRow("com name") << "COM3" << false << "COM3";
#else
    QTest::newRow("device name") << "ttyUSB0" << false << "/dev/ttyUSB0";
    // A link whose terminal has ended counts for nothing, so the name is handled like any device
    // name and gets "/dev/" in front.
    QTest::newRow("stale link name") << "radio1" << false << "/dev/radio1";
    // A link never stands in for a system port of the same name.
    QTest::newRow("system port's name") << "ttyS0" << true << "/dev/ttyS0";
#endif
    QTest::newRow("path as given") << "/dev/pts/7" << false << "/dev/pts/7";
#ifdef Q_OS_LINUX
    QTest::newRow("live link") << "radio1" << true << "<terminal>";
#endif
}

void PlatformSerialTest::devicePath() {
    QFETCH(QString, portNo);
    QFETCH(bool, liveLink);
    QFETCH(QString, expected);
    // A port given as a path can't be a file name in the folder, so radio1 is linked instead; the
    // path must come back unchanged although a link exists. In rows without a live link, Linux
    // still gets a stale one of the port's name.
    const QString terminal = MakeLink(portNo.contains(u'/') ? "radio1" : portNo, liveLink);
    // The terminal's path is known only once the link is made, so the row carries a placeholder.
    if (expected == "<terminal>") expected = terminal;
    QCOMPARE(TQzCommDevice::DevicePath(portNo), expected);
}

void PlatformSerialTest::portsMatching_data() {
    QTest::addColumn<QString>("pattern");  // "<dir>" stands for a folder of hub slots
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("names, in natural order") << "ttyUSB*" << QStringList{"ttyUSB2", "ttyUSB10"};
    // '?' stands for exactly one character: ttyS0 fits, while ttySIM0 and ttyUSB10 have too many
    // between "tty" and the final 0.
    QTest::newRow("one character") << "tty?0" << QStringList{"ttyS0"};
    QTest::newRow("no name") << "ttyACM*" << QStringList{};
    // The numbers in slot names are compared as numbers too, so 1.2 comes before 1.10.
    QTest::newRow("slots, in natural order")
        << "<dir>/pci-*" << QStringList{"<dir>/pci-1.2-port0", "<dir>/pci-1.10-port0"};
    QTest::newRow("no slot") << "<dir>/usb-*" << QStringList{};
    // A folder that does not exist gives no ports and no error.
    QTest::newRow("no folder") << "/nonexistent/pci-*" << QStringList{};
}

// A pattern with a folder names its entries, one without names the listed ports.
void PlatformSerialTest::portsMatching() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    QTemporaryDir hub;
    // Opening for writing creates the file. The slot 1.10 is made before 1.2, and "other" is there
    // to be passed over by the pattern.
    for (const char* name : {"pci-1.10-port0", "pci-1.2-port0", "other"})
        QVERIFY(QFile(hub.filePath(name)).open(QIODevice::WriteOnly));
    pattern.replace("<dir>", hub.path());
    for (QString& path : expected) path.replace("<dir>", hub.path());
    // The port names are passed in, out of order, so the result depends neither on the machine's
    // ports nor on their being sorted beforehand.
    QCOMPARE(PortsMatching(pattern, {"ttyS0", "ttyUSB10", "ttyUSB2", "ttySIM0"}), expected);
}

// Two links to one device are the same device; a name that opens nothing is itself.
void PlatformSerialTest::twoNamesOfOneDevice() {
    QTemporaryDir dir;
    const QString device = dir.filePath("ttyUSB0");
    QVERIFY(QFile(device).open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(device, dir.filePath("by-id-link")));
    QVERIFY(QFile::link(device, dir.filePath("by-path-link")));
    // Compared with the canonical path because the temporary folder may itself be reached through
    // a link.
    QCOMPARE(PortDevice(dir.filePath("by-id-link")), QFileInfo(device).canonicalFilePath());
    QCOMPARE(PortDevice(dir.filePath("by-path-link")), PortDevice(device));
    // "gone" was never created, so there is nothing to resolve and the name comes back as it was
    // given.
    QCOMPARE(PortDevice(dir.filePath("gone")), dir.filePath("gone"));
}

// Mode, owner and group describe the device, the other three inputs the user. userIn says that the
// user is a member of the device's group, processIn that the running session already has that
// membership. The two differ after a user was added to a group and has not logged in again.
void PlatformSerialTest::permissionText_data() {
    QTest::addColumn<uint>("mode");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("userIn");
    QTest::addColumn<bool>("processIn");
    QTest::addColumn<QString>("expected");
    const QString head = "permission denied on port ttyUSB0";
    // The ending shared by the rows where root owns the device and joining a group is not the
    // remedy.
    const QString udev = "; a udev rule that gives the device to a group of this user with "
                         "MODE=\"0660\", or its owner root, can give access";
    // Joining the group is advised only where it helps: the group digit 6 allows reading and
    // writing, other users have no access, and the group is not root.
    QTest::newRow("0660 root:dialout, not in group")
        << 0660u << "root" << "dialout" << "alice" << false << false
        << head + ": the user must be in group dialout and is not; run "
                  "\"sudo usermod -aG dialout $USER\", then log in again";
    QTest::newRow("0660 root:uucp, not in group")
        << 0660u << "root" << "uucp" << "alice" << false << false
        << head + ": the user must be in group uucp and is not; run "
                  "\"sudo usermod -aG uucp $USER\", then log in again";
    // The membership exists but this session began without it, so the advice is a new login and
    // not another usermod.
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
    // The group digit 4 allows reading only. Membership, which this user has, is not enough, so
    // the text names the owner alone.
    QTest::newRow("0640 root:dialout, group lacks write")
        << 0640u << "root" << "dialout" << "alice" << true << true
        << head + " (owner root, group dialout, mode 0640): only user root may read and write "
                  "it" + udev;
    QTest::newRow("0620 root:tty, group may only write")
        << 0620u << "root" << "tty" << "alice" << false << false
        << head + " (owner root, group tty, mode 0620): only user root may read and write it" +
               udev;
    // The mode would let the group root in, but the text must not tell a user to join it and
    // points to a udev rule instead.
    QTest::newRow("0660 root:root, never join root")
        << 0660u << "root" << "root" << "alice" << false << false
        << head + " (owner root, group root, mode 0660): only user root and group root may read "
                  "and write it" + udev;
    // The owner digit is 0 and the group digit 6, so the group is named and the owner is not.
    QTest::newRow("0060 root:root, owner without access")
        << 0060u << "root" << "root" << "alice" << false << false
        << head + " (owner root, group root, mode 0060): only group root may read and write it" +
               udev;
    // No digit grants anything, and the text still names root, whom the permission bits do not
    // hold back.
    QTest::newRow("0000 root:root")
        << 0000u << "root" << "root" << "alice" << false << false
        << head + " (owner root, group root, mode 0000): only root may read and write it" + udev;
    QTest::newRow("0666 root:root, refused anyway")
        << 0666u << "root" << "root" << "alice" << false << false
        << head + " (owner root, group root, mode 0666): every user may read and write it, yet "
                  "the system refused; an access control list or a security module may deny it";
    // The last digit, 6, already lets everyone read and write. That is looked at before the group,
    // or the user would be told to join dialout for nothing.
    QTest::newRow("0666 root:dialout, group plays no part")
        << 0666u << "root" << "dialout" << "alice" << false << false
        << head + " (owner root, group dialout, mode 0666): every user may read and write it, "
                  "yet the system refused; an access control list or a security module may "
                  "deny it";
    // The owner's digit allows both, so the mode can't explain the refusal and the text points to
    // causes beyond it.
    QTest::newRow("0600 alice:alice, owner refused anyway")
        << 0600u << "alice" << "alice" << "alice" << true << true
        << head + " (owner alice, group alice, mode 0600): this user owns it, yet the system "
                  "refused; an access control list or a security module may deny it";
    // The owner digit 4 lacks write. The user owns the device and can change the mode, so chmod is
    // the advice here rather than a group or a udev rule.
    QTest::newRow("0400 alice:alice, owner may only read")
        << 0400u << "alice" << "alice" << "alice" << true << true
        << head + " (owner alice, group alice, mode 0400): this user owns it but has no read "
                  "and write permission on it; run \"chmod u+rw\" on the device";
    // The udev advice names the real owner, bob, where the shared ending has root, so the text is
    // written out in full.
    QTest::newRow("0600 bob:bob, another user's device")
        << 0600u << "bob" << "bob" << "alice" << false << false
        << head + " (owner bob, group bob, mode 0600): only user bob may read and write it; a "
                  "udev rule that gives the device to a group of this user with "
                  "MODE=\"0660\", or its owner bob, can give access";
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
    // Equal texts collapse into one in a set, so the sizes match only if all five causes read
    // differently.
    QCOMPARE(QSet<QString>(texts.begin(), texts.end()).size(), texts.size());
}

// Each front end words a cause in its own language; the device's own message is English.
void PlatformSerialTest::causesInTheFrontEndsLanguage_data() {
    using L = CommErrorText::Language;
    using S = PortCause::Setting;
    QTest::addColumn<L>("language");
    QTest::addColumn<PortCause>("cause");
    QTest::addColumn<QString>("expected");
    const QString port = "ttyUSB0";
    QTest::newRow("not found, simplified")
        << L::Simplified << PortCause::NotFound(port) << "找不到端口 ttyUSB0";
    QTest::newRow("in use, traditional")
        << L::Traditional << PortCause::InUse(port) << "端口 ttyUSB0 正被其他程式佔用";
    // The cause carries the setting and its number apart, 9 and data bits, so that each language
    // can place and word them itself.
    QTest::newRow("data bits refused, simplified")
        << L::Simplified << PortCause::Refused(port, S::DataBits, 9)
        << "端口 ttyUSB0 不接受这些设置 (9 个数据位)";
    QTest::newRow("bit rate refused, english")
        << L::English << PortCause::Refused(port, S::BitRate, 19200)
        << "port ttyUSB0 refused the settings (19200 bit/s)";
    QTest::newRow("vanished, traditional") << L::Traditional << PortCause::Vanished(port)
                                           << "端口 ttyUSB0 已消失 (裝置被拔出或已掛斷)";
    // Only the user's name is given. The two membership flags keep their defaults, and the
    // expected text is the one for a user who is not in the group.
    QTest::newRow("join the group, simplified")
        << L::Simplified << PortCause::Denied(port, {0660, "root", "dialout"}, {"alice"})
        << "端口 ttyUSB0 拒绝访问: 用户必须属于组 dialout, 现在不属于; 请运行 \"sudo usermod -aG "
           "dialout $USER\", 然后重新登录";
    QTest::newRow("another user's device, traditional")
        << L::Traditional << PortCause::Denied(port, {0600, "bob", "bob"}, {"alice"})
        << "端口 ttyUSB0 拒絕存取 (擁有者 bob, 群組 bob, 權限 0600): 只有 使用者 bob 可以讀寫它; "
           "一條把裝置交給本使用者所在的群組 (MODE=\"0660\") 的 udev 規則, 或其擁有者 bob, "
           "可以給予存取權限";
    // Only the sentence around it is translated; the text from the system is passed through as it
    // came.
    QTest::newRow("the system's own text, simplified")
        << L::Simplified << PortCause::OpenFailed(port, "Input/output error")
        << "端口 ttyUSB0 无法打开 (Input/output error)";
    QTest::newRow("not found, english")
        << L::English << PortCause::NotFound(port) << "port ttyUSB0 not found";
}

void PlatformSerialTest::causesInTheFrontEndsLanguage() {
    QFETCH(CommErrorText::Language, language);
    QFETCH(PortCause, cause);
    QFETCH(QString, expected);
    QCOMPARE(CommErrorText::Worded(cause, language), expected);
    // The exception's own message has to be English whatever the row's language, and it must keep
    // the cause, because a front end needs that to word the error again in its own language.
    const ECommError error(cause);
    QCOMPARE(error.Message(), CommErrorText::Worded(cause, CommErrorText::Language::English));
    QCOMPARE(error.Cause().kind, cause.kind);
}

// Runs the tests with a QCoreApplication: no display is needed, yet there is an event loop, on
// which the waits in watchedListKeptUntilAChange depend.
QTEST_GUILESS_MAIN(PlatformSerialTest)
#include "platform_serial.moc"
