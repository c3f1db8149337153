// radioctl and the files a person names, tried as another user of the machine would turn them
// against the user: devices, FIFOs, folders, over-size files and planted links as profiles,
// tables and records; links in a folder of the path; a record that fails after the radio was
// set; and a standard output that cannot be written.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "records/record.h"
#include "tests/cli_fixture.h"
#include "tests/scratchfiles.h"
#include "tests/testfiles.h"

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody

// A profile that sets the channel, in code page 936 ("参数" B2 CE CA FD).
const QByteArray kProfile = "[\xB2\xCE\xCA\xFD]\r\nchannel=7\r\n";
// A record's first line: the UTF-8 mark and this version's columns.
const QByteArray kHeader =
    "\xEF\xBB\xBFunit,operator,station,tool-version,profile,profile-sha256,adapter-serial,slot,"
    "duration-ms,end,hook,id,time,port,line,channel,power,air-rate,mode,frame-head,serial,table,"
    "asks-repeated,result,reason-code,reason,retry-of\r\n";
// The previous version's first line: this one's without retry-of.
const QByteArray kPreviousHeader =
    "\xEF\xBB\xBFunit,operator,station,tool-version,profile,profile-sha256,adapter-serial,slot,"
    "duration-ms,end,hook,id,time,port,line,channel,power,air-rate,mode,frame-head,serial,table,"
    "asks-repeated,result,reason-code,reason\r\n";
// The twelve columns before "time" of a row that has none of them.
const QByteArray kNoStation = ",,,,,,,,,,,,";

// Runs a shell command as the other user; false when this system cannot.
bool RunAsOther(const QString& script, const QStringList& args = {}) {
    const QStringList asOther = AsOtherUser();
    if (asOther.isEmpty()) return false;
    QProcess p;
    p.start(asOther.first(), asOther.mid(1) + QStringList{"sh", "-c", script, "sh"} + args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct FileState {
    QByteArray bytes;
    uid_t uid = 0;
    mode_t mode = 0;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {S_ISREG(st.st_mode) ? ReadAll(path) : QByteArray(), st.st_uid, mode_t(st.st_mode)};
}

}  // namespace

class CliFilesTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void fileThatCannotBeUsed_data();
    void fileThatCannotBeUsed();
    void linkInAFolderOfThePath_data();
    void linkInAFolderOfThePath();
    void recordRefusedBeforeTheRadio_data();
    void recordRefusedBeforeTheRadio();
    void rowAfterALastLineWithoutItsEnd();
    void recordFailsAfterTheRadio_data();
    void recordFailsAfterTheRadio();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void cellsASpreadsheetWouldRun_data();
    void cellsASpreadsheetWouldRun();

  private:
    QString Sim(const char* tag) const {
        return QStringLiteral("ttySIMf%1%2").arg(tag).arg(QCoreApplication::applicationPid());
    }
    QString Shared(const QString& name) const { return shared_->filePath(name); }
    QTemporaryDir runtime_;
    std::unique_ptr<QTemporaryDir> shared_;  // a folder anyone may write to, like /tmp
};

void CliFilesTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());  // inherited by both programs
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

void CliFilesTest::init() {
    shared_ = std::make_unique<QTemporaryDir>();
    QVERIFY(shared_->isValid());
    QVERIFY(::chmod(QFile::encodeName(shared_->path()).constData(), 01777) == 0);
}

void CliFilesTest::fileThatCannotBeUsed_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");  // %1: the file
    const QList<QPair<QString, QString>> kinds = {
        {"/dev/null", "Unable to read %1: not a regular file"},
        {"/dev/zero", "Unable to read %1: not a regular file"},
        {"folder", "Unable to read %1: not a regular file"},
        {"FIFO", "Unable to read %1: not a regular file"},
        {"over 4 MiB", "Unable to read %1: larger than 4 MiB"},
        {"another user's link",
         "Unable to read %1: a symbolic link that another user owns in a shared folder (%1)"},
        {"missing", "cannot read file %1"}};
    for (const QString command : {"apply", "write-table"})
        for (const auto& [kind, message] : kinds)
            QTest::newRow(qPrintable(command + ": " + kind)) << command << kind << message;
}

// Status 2 with the message, at once, and not one frame sent.
void CliFilesTest::fileThatCannotBeUsed() {
    QFETCH(QString, command);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QString path = Shared("profile.ini");
    const QByteArray name = QFile::encodeName(path);
    if (kind.startsWith('/')) {
        path = kind;
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "FIFO") {
        QVERIFY(::mkfifo(name.constData(), 0666) == 0);
    } else if (kind == "over 4 MiB") {
        QVERIFY(WriteAll(path, kProfile + TableText().toLatin1() + ';' + QByteArray(4 << 20, 'x')));
    } else if (kind == "another user's link") {
        const QString target = Shared("private.ini");
        QVERIFY(WriteAll(target, kProfile + TableText().toLatin1()));
        if (!RunAsOther("ln -s \"$1\" \"$2\"", {target, path}))
            QSKIP("no other user to plant the link (needs root and setpriv or runuser)");
    }
    SimProcess sim;
    QVERIFY(sim.Start(Sim("u")));
    const CtlResult r = RunCtl({command, "-p", sim.Name(), path}, {}, 20000);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(message.arg(path)), qPrintable(r.err));
    QVERIFY2(r.ms < 5000, qPrintable(QString("took %1 ms").arg(r.ms)));
    QCOMPARE(sim.Heard(), QStringList());
}

void CliFilesTest::linkInAFolderOfThePath_data() {
    QTest::addColumn<QStringList>("args");  // %1: the file behind the link
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("radioAsked");  // read-table reads the radio before it saves
    QTest::newRow("read-table -o")
        << QStringList{"read-table", "-o", "%1"} << "Unable to write to %1: " << true;
    QTest::newRow("write-table") << QStringList{"write-table", "%1"}
                                 << "Unable to read %1: " << false;
    QTest::newRow("apply") << QStringList{"apply", "%1"} << "Unable to read %1: " << false;
    QTest::newRow("apply --record") << QStringList{"apply", "--record", "%1", "profile.ini"}
                                    << "Unable to write to %1: " << false;
}

// The other user's own folder (not sticky) holds their link to a private folder of this
// user: loads, saves and records through it are refused, naming the link, and the private
// file stays as it was.
void CliFilesTest::linkInAFolderOfThePath() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(bool, radioAsked);
    QTemporaryDir privateDir;
    QVERIFY(privateDir.isValid());  // mode 0700, this user's
    const QString secret = privateDir.filePath("backup.ini");
    QVERIFY(WriteAll(secret, kProfile + TableText().toLatin1()));
    QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0600) == 0);
    const FileState before = StateOf(secret);
    if (!RunAsOther("mkdir \"$1\" && ln -s \"$2\" \"$1/radio\"",
                    {Shared("theirs"), privateDir.path()}))
        QSKIP("no other user to plant the link (needs root and setpriv or runuser)");
    QVERIFY(WriteAll(Shared("profile.ini"), kProfile));
    const QString path = Shared("theirs/radio/backup.ini");

    SimProcess sim;
    QVERIFY(sim.Start(Sim("l")));
    QStringList full = {args.first(), "-p", sim.Name()};
    for (const QString& arg : args.mid(1))
        full << (arg == "profile.ini" ? Shared(arg) : QString(arg).replace("%1", path));
    const CtlResult r = RunCtl(full);
    QCOMPARE(r.status, 2);
    const QString cause =
        QStringLiteral("a symbolic link that another user owns in a shared folder (%1)")
            .arg(Shared("theirs/radio"));
    QVERIFY2(r.err.contains(message.arg(path) + cause), qPrintable(r.err));
    QCOMPARE(StateOf(secret), before);
    QCOMPARE(
        QDir(privateDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"backup.ini"});
    QCOMPARE(sim.Heard().isEmpty(), !radioAsked);
}

void CliFilesTest::recordRefusedBeforeTheRadio_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");  // after "Unable to write to <record>: "; %1: the folder
    QTest::newRow("/dev/null") << "/dev/null"
                               << "not a regular file";
    QTest::newRow("FIFO of another user") << "fifo"
                                          << "not a regular file";
    QTest::newRow("another user's link to a file of this user")
        << "link"
        << "a symbolic link that another user owns in a shared folder (%1/line.csv)";
    QTest::newRow("folder that does not exist") << "no folder"
                                                << "No such file or directory";
    QTest::newRow("record of an older version")
        << "old header"
        << "it is not a record of this version: column 1 of its header is 'time' where this "
           "version has 'unit' (a new file starts the new format)";
    QTest::newRow("record of the version before this one")
        << "previous header"
        << "it is a record of the previous version of radioctl, without the retry-of column of "
           "this one (radioctl records --record %1/line.csv --export > new.csv copies its rows "
           "into a new file of this version)";
    QTest::newRow("record of the first version")
        << "earlier header"
        << "it is a record of an earlier version of radioctl, without the unit, operator, "
           "station and profile columns of this one (a new file starts the new format)";
    QTest::newRow("a file that is no record")
        << "no record"
        << "it is not a record of this version: column 1 of its header is 'export PATH=/bin' "
           "where this version has 'unit' (a new file starts the new format)";
    QTest::newRow("header cut short")
        << "short header"
        << "it is not a record of this version: column 26 of its header is missing where this "
           "version has 'reason' (a new file starts the new format)";
}

// Status 2 before the radio is touched, the file (or the link's target) left as it was.
void CliFilesTest::recordRefusedBeforeTheRadio() {
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    QString record = Shared("line.csv");
    QString watched = record;
    if (kind == "/dev/null") {
        record = watched = kind;
    } else if (kind == "fifo") {
        if (!RunAsOther("mkfifo -m 666 \"$1\"", {record})) QSKIP("no other user to make the FIFO");
    } else if (kind == "link") {
        watched = Shared("mine.csv");
        QVERIFY(WriteAll(watched, "my own notes\n"));
        if (!RunAsOther("ln -s \"$1\" \"$2\"", {watched, record}))
            QSKIP("no other user to plant the link");
    } else if (kind == "no folder") {
        record = watched = Shared("typo/line.csv");
    } else if (kind == "old header") {
        QVERIFY(WriteAll(record,
                         "time,port,line,channel,power,air-rate,mode,frame-head,serial,"
                         "table,result,reason\r\n2026-12-25T07:29:13,ttyUSB0,9600 8N1,7,,,,,,"
                         ",pass,\r\n"));
    } else if (kind == "previous header") {
        QVERIFY(WriteAll(record, kPreviousHeader + kNoStation +
                                     "2026-12-25T07:29:13,ttyUSB0,9600 8N1,7,,,,,,,0,pass,,\r\n"));
    } else if (kind == "earlier header") {
        QVERIFY(WriteAll(record,
                         "\xEF\xBB\xBFtime,port,line,channel,power,air-rate,mode,frame-head,"
                         "serial,table,asks-repeated,result,reason-code,reason\r\n"
                         "2026-12-25T07:29:13,ttyUSB0,9600 8N1,7,,,,,,,0,pass,,\r\n"));
    } else if (kind == "no record") {
        QVERIFY(WriteAll(record, "export PATH=/bin\n"));
    } else {
        QVERIFY(
            WriteAll(record, kHeader.chopped(QByteArray(",reason,retry-of\r\n").size()) + "\r\n"));
    }
    QVERIFY(WriteAll(Shared("profile.ini"), kProfile));
    const FileState before = StateOf(watched);

    SimProcess sim;
    QVERIFY(sim.Start(Sim("r")));
    const CtlResult r =
        RunCtl({"apply", "-p", sim.Name(), "--record", record, Shared("profile.ini")}, {}, 20000);
    QCOMPARE(r.status, 2);
    const QString message = QStringLiteral("Unable to write to %1: ").arg(record) +
                            QString(cause).replace("%1", shared_->path());
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.ms < 5000, qPrintable(QString("took %1 ms").arg(r.ms)));
    QCOMPARE(r.out, QString());
    QCOMPARE(sim.Heard(), QStringList());
    QCOMPARE(StateOf(watched), before);
}

// A record whose last line lost its line end (an editor, a copy cut short): the new row starts
// on a line of its own and the old row stays whole.
void CliFilesTest::rowAfterALastLineWithoutItsEnd() {
    const QString record = Shared("line.csv");
    const QByteArray old =
        kHeader + kNoStation + "2026-12-25T07:29:13,ttyUSB0,9600 8N1,7,,,,,,,," + "pass,,,";
    QVERIFY(WriteAll(record, old));
    QVERIFY(WriteAll(Shared("profile.ini"), kProfile));
    SimProcess sim;
    QVERIFY(sim.Start(Sim("e")));
    const CtlResult r =
        RunCtl({"apply", "-p", sim.Name(), "--record", record, Shared("profile.ini")});
    QCOMPARE(r.status, 0);
    const QByteArray bytes = ReadAll(record);
    QVERIFY2(bytes.startsWith(old + "\r\n"), bytes.constData());
    const QStringList cells = RecordCells(QString::fromUtf8(bytes.mid(old.size() + 2)).chopped(2));
    QCOMPARE(cells.size(), 27);
    QCOMPARE(cells.mid(13, 3), (QStringList{sim.Name(), "9600 8N1", "7"}));
    QCOMPARE(cells[23], QStringLiteral("pass"));
    QVERIFY(bytes.endsWith(",pass,,,\r\n"));
}

void CliFilesTest::recordFailsAfterTheRadio_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("result");  // the line or object still printed
    QTest::newRow("one radio") << QStringList{} << " 9600 8N1 pass\n";
    QTest::newRow("--json") << QStringList{"--json"} << "\"result\":\"pass\"";
    QTest::newRow("--repeat stops after the radio")
        << QStringList{"--repeat"} << " 9600 8N1 pass\n";
}

// The disk fills up between the radios: the result is still printed, the message says the
// row was not recorded, the status is 2, --repeat sets up no radio that cannot be recorded,
// and the record holds whole rows only.
void CliFilesTest::recordFailsAfterTheRadio() {
    QFETCH(QStringList, options);
    QFETCH(QString, result);
    const QString dir = Shared("fs");
    ScratchFileSystem fs(dir, "size=64k,mode=0700");
    if (!fs.Mounted())
        QSKIP(qPrintable("cannot mount a small file system (needs root): " + fs.Error()));
    const QString record = dir + "/line.csv";
    QVERIFY(WriteAll(Shared("profile.ini"), kProfile));
    // One row that ends the file's first block, so the next row needs a block of its own.
    QByteArray first =
        kHeader + kNoStation + "2026-12-25T07:29:13,ttyUSB0,9600 8N1,7,,,,,,,," + "fail,,,";
    first += QByteArray(4096 - 2 - first.size(), 'x') + "\r\n";
    QVERIFY(WriteAll(record, first));
    QVERIFY(FillUp(dir + "/filler"));

    SimProcess sim;
    QVERIFY(sim.Start(Sim("d")));
    const CtlResult r = RunCtl(QStringList{"apply", "-p", sim.Name(), "--record", record} +
                                   options + QStringList{Shared("profile.ini")},
                               {}, 30000);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.out.contains(result), qPrintable(r.out));
    QCOMPARE(r.out.count('\n'), 1);  // one radio only
    QVERIFY2(r.err.contains(QStringLiteral("Unable to write to %1: No space left on device; the "
                                           "row of this radio was not recorded")
                                .arg(record)),
             qPrintable(r.err));
    QCOMPARE(ReadAll(record), first);
}

void CliFilesTest::outputThatCannotBeWritten_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output");  // "full": /dev/full, "closed": a pipe closed early
    QTest::addColumn<QString>("cause");
    QTest::newRow("get > /dev/full") << QStringList{"get"} << "full"
                                     << "No space left on device";
    QTest::newRow("get | closed pipe") << QStringList{"get"} << "closed"
                                       << "Broken pipe";
    QTest::newRow("read-table > /dev/full") << QStringList{"read-table"} << "full"
                                            << "No space left on device";
    QTest::newRow("apply --repeat > /dev/full: stops after the radio")
        << QStringList{"apply", "--repeat", "profile.ini"} << "full"
        << "No space left on device";
}

// Lost output is no success: status 2 with the cause on the standard error, and a production
// line stops after the radio whose line could not be printed.
void CliFilesTest::outputThatCannotBeWritten() {
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    QFETCH(QString, cause);
    QVERIFY(WriteAll(Shared("profile.ini"), kProfile));
    SimProcess sim;
    QVERIFY(sim.Start(Sim("o")));
    QStringList full = {args.first(), "-p", sim.Name()};
    for (const QString& arg : args.mid(1)) full << (arg == "profile.ini" ? Shared(arg) : arg);
    QProcess p;
    if (output == "full") {
        p.setStandardOutputFile("/dev/full");
        p.start(RADIOCTL_PATH, full);
    } else {  // the reader is gone before the first line comes
        p.start("bash",
                QStringList{"-c", "\"$@\" | true; exit ${PIPESTATUS[0]}", "bash", RADIOCTL_PATH} +
                    full);
    }
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(err.contains("radioctl: Unable to write to the standard output: " + cause),
             qPrintable(err));
    QVERIFY(!sim.Heard().isEmpty());
}

void CliFilesTest::cellsASpreadsheetWouldRun_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");  // as written in the record
    QTest::newRow("plain") << "ttyUSB0"
                           << "ttyUSB0";
    QTest::newRow("=") << "=HYPERLINK(\"x\")"
                       << "\"'=HYPERLINK(\"\"x\"\")\"";
    QTest::newRow("+") << "+1"
                       << "'+1";
    QTest::newRow("-") << "-2+3"
                       << "'-2+3";
    QTest::newRow("@") << "@SUM(A1)"
                       << "'@SUM(A1)";
    QTest::newRow("tab") << "\t=1"
                         << "'\t=1";
    QTest::newRow("carriage return") << "\r=1"
                                     << "\"'\r=1\"";
    QTest::newRow("an apostrophe before =") << "'=1"
                                            << "''=1";
    QTest::newRow("an apostrophe alone") << "'a"
                                         << "'a";
    QTest::newRow("comma") << "9600,none"
                           << "\"9600,none\"";
    QTest::newRow("= inside") << "a=1"
                              << "a=1";
    QTest::newRow("empty") << ""
                           << "";
}

// A cell a spreadsheet would run as a formula gets one leading apostrophe; reading the
// tool's own record back removes exactly that one.
void CliFilesTest::cellsASpreadsheetWouldRun() {
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QCOMPARE(RecordCell(text), cell);
    QCOMPARE(RecordCells(cell + ",x," + cell), (QStringList{text, "x", text}));
}

QTEST_GUILESS_MAIN(CliFilesTest)
#include "cli_files.moc"
