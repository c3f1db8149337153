// Configuration files the user can trust, met through the window: a paste with a line break
// does not reach the file, a file that cannot be read is neither shown as empty nor wiped by a
// save (tried as another user), and a FIFO, a device, an over-size file or another user's link in
// a folder of the path is refused at once.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <future>
#include <thread>

#include "tests/scratchfiles.h"
#include "tests/testfiles.h"
#include "tests/windowfixture.h"

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody

QStringList Texts(TForm1& form) {
    QStringList texts;
    for (int n = 1; n <= 32; ++n) texts << form.TxEdits[n]->text() << form.RxEdits[n]->text();
    return texts;
}

void Fill(TForm1& form, const QString& text) {
    for (int n = 1; n <= 32; ++n) {
        form.TxEdits[n]->setText(text);
        form.RxEdits[n]->setText(text);
    }
}

// The window with its real message box; each box is read and closed with the Enter key, as a
// person closes it.
struct RealBoxWindow {
    RealBoxWindow() : lister({"ttyS0"}), langId(2052) {
        TFormSeams seams;
        seams.fileDialogs = &dialogs;
        seams.portLister = &lister;
        seams.langIdSource = &langId;
        seams.device = &device;
        form = std::make_unique<TForm1>(seams);
        form->show();
        QCoreApplication::processEvents();
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            texts << box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        closer.start();
    }
    ScriptedDialogs dialogs;
    FixedPorts lister;
    FixedLangId langId;
    FakeCommDevice device;
    std::unique_ptr<TForm1> form;
    QTimer closer;
    QStringList texts;  // the boxes shown, in order
};

}  // namespace

class ReliabilityFilesTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void pasteIntoCell_data();
    void pasteIntoCell();
    void unreadableFileAsAnotherUser_data();
    void unreadableFileAsAnotherUser();
    void asAnotherUserChild();
    void notATableFile_data();
    void notATableFile();
};

void ReliabilityFilesTest::pasteIntoCell_data() {
    QTest::addColumn<QString>("before");  // the cell's text, the caret at its end
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("after");
    QTest::newRow("line break: the first line") << "" << false << "1\n[RX]"
                                                << "1";
    QTest::newRow("CRLF at the end") << "" << false << "433.92500\r\n"
                                     << "433.92500";
    QTest::newRow("too long: the first 9") << "" << false << "433.925001234"
                                           << "433.92500";
    QTest::newRow("too long after text") << "4339" << false << "123456"
                                         << "433912345";
    QTest::newRow("tab dropped") << "" << false << "43\t3.925"
                                 << "433.925";
    QTest::newRow("other control characters dropped") << "" << false << "\x1B" "434\x7F.1\x01"
                                                      << "434.1";
    QTest::newRow("over the selection") << "433.92500" << true << "450.125\n"
                                        << "450.125";
    QTest::newRow("full: refused") << "433.92500" << false << "1"
                                   << "433.92500";
    QTest::newRow("longer loaded text: refused") << "433.925001234" << false << "1"
                                                 << "433.925001234";
    QTest::newRow("a first line that is empty") << "43" << false << "\n433"
                                                << "43";
}

// Through the real clipboard and a real Ctrl+V into a cell of the shown window, then saved and
// loaded into a fresh window.
void ReliabilityFilesTest::pasteIntoCell() {
    QFETCH(QString, before);
    QFETCH(bool, selectAll);
    QFETCH(QString, clipboard);
    QFETCH(QString, after);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("table.ini");

    RealBoxWindow w;
    w.form->PageControl1->setCurrentWidget(w.form->TabSheet2);
    QLineEdit* cell = w.form->TxEdits[7];
    cell->setText(before);
    QApplication::setActiveWindow(w.form.get());
    cell->setFocus();
    QTRY_VERIFY(cell->hasFocus());
    cell->end(false);
    if (selectAll) QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(clipboard);
    QTest::keyClick(cell, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(cell->text(), after);

    w.dialogs.SavePath = path;
    w.form->N5->trigger();
    QCOMPARE(w.texts, QStringList());
    const QByteArray saved = ReadAll(path);
    QVERIFY(saved.contains("\r\nTX7=" + after.toLatin1() + "\r\n"));
    for (char c : saved) QVERIFY2(uchar(c) >= 0x20 || c == '\r' || c == '\n', saved.toHex(' '));

    RealBoxWindow fresh;
    fresh.dialogs.OpenPath = path;
    fresh.form->N6->trigger();
    QCOMPARE(fresh.texts, QStringList());
    QCOMPARE(fresh.form->TxEdits[7]->text(), after);
    QCOMPARE(fresh.form->RxEdits[7]->text(), QStringLiteral("000000"));  // no [RX] smuggled in
}

void ReliabilityFilesTest::unreadableFileAsAnotherUser_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");  // %1: the file
    QTest::newRow("load") << "load"
                          << "Unable to read %1: Permission denied";
    QTest::newRow("save") << "save"
                          << "Unable to write to %1: it cannot be read (Permission denied), and a "
                             "save would lose what it holds";
}

// A file of root's, mode 0600, in a folder anyone may write to: another user's load says why
// and changes no cell, and their save is refused and leaves the file as it was.
void ReliabilityFilesTest::unreadableFileAsAnotherUser() {
    QFETCH(QString, action);
    QFETCH(QString, message);
    if (geteuid() != 0) QSKIP("making a file another user cannot read needs a second user: run as root");
    const QStringList asOther = AsOtherUser();
    if (asOther.isEmpty()) QSKIP("neither setpriv nor runuser can run a program as uid 65534 here");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const QString path = dir.filePath("table.ini");
    const QByteArray old = "; north site\r\n[TX]\r\nTX1=433.92500\r\n[Other]\r\nkey=value\r\n";
    QVERIFY(WriteAll(path, old));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RADIOSETUP_CHILD_ACTION", action);
    env.insert("RADIOSETUP_CHILD_FILE", path);
    env.insert("RADIOSETUP_CHILD_MESSAGE", message.arg(path));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(dir.path());
    child.start(asOther.first(), asOther.mid(1) + QStringList{QCoreApplication::applicationFilePath(),
                                                              "asAnotherUserChild"});
    QVERIFY(child.waitForFinished(30000));
    const QString output = child.readAllStandardOutput() + child.readAllStandardError();
    if (child.exitCode() == 126 || (output.contains("Permission denied") && !output.contains("PASS")))
        QSKIP(qPrintable("the test program cannot be run as uid 65534: " + output.left(200)));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains("PASS   : ReliabilityFilesTest::asAnotherUserChild()"), qPrintable(output));
    QCOMPARE(ReadAll(path), old);
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    QCOMPARE(st.st_uid, uid_t(0));
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"table.ini"});
}

// Runs only as the child of unreadableFileAsAnotherUser, as the other user.
void ReliabilityFilesTest::asAnotherUserChild() {
    const QString action = qEnvironmentVariable("RADIOSETUP_CHILD_ACTION");
    if (action.isEmpty()) QSKIP("the other user's side of unreadableFileAsAnotherUser");
    QVERIFY(geteuid() != 0);
    const QString path = qEnvironmentVariable("RADIOSETUP_CHILD_FILE");
    RealBoxWindow w;
    // The cause comes from Qt, whose own texts follow the interface language: English here.
    w.form->ApplyLanguage(2);
    Fill(*w.form, QStringLiteral("445.00000"));
    const QStringList before = Texts(*w.form);
    if (action == "load") {
        w.dialogs.OpenPath = path;
        w.form->N6->trigger();
    } else {
        w.dialogs.SavePath = path;
        w.form->N5->trigger();
    }
    QCOMPARE(w.texts, QStringList{qEnvironmentVariable("RADIOSETUP_CHILD_MESSAGE")});
    QCOMPARE(Texts(*w.form), before);
}

void ReliabilityFilesTest::notATableFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("FIFO") << "fifo"
                          << "not a regular file";
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "not a regular file";
    QTest::newRow("device node") << "device"
                                 << "not a regular file";
    QTest::newRow("over 4 MiB") << "large"
                                << "larger than 4 MiB";
    QTest::newRow("another user's link as a folder of the path")
        << "folder link"
        << "a symbolic link that another user owns in a shared folder (<dir>/theirs)";
}

// Loaded and saved through the window: one message each, at once; the cells and the file or
// node stay as they were.
void ReliabilityFilesTest::notATableFile() {
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath("table.ini");
    const QByteArray name = QFile::encodeName(path);
    if (kind == "fifo") {
        QVERIFY(mkfifo(name.constData(), 0600) == 0);
    } else if (kind == "/dev/zero") {
        path = kind;
    } else if (kind == "device") {
        if (mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)  // as /dev/null
            QSKIP(qPrintable("cannot make a device node (needs root): " + qt_error_string(errno)));
    } else if (kind == "large") {
        QVERIFY(WriteAll(path, "[TX]\r\nTX1=433.92500\r\n;" + QByteArray(4 << 20, 'x')));
    } else {  // the other user's link to a folder of this user's, in the path
        if (geteuid() != 0) QSKIP("giving a link to another user needs root");
        QVERIFY(QDir().mkdir(dir.filePath("private")));
        QVERIFY(WriteAll(dir.filePath("private/table.ini"), "[TX]\r\nTX1=433.92500\r\n"));
        QVERIFY(QFile::link(dir.filePath("private"), dir.filePath("theirs")));
        QVERIFY(::lchown(QFile::encodeName(dir.filePath("theirs")).constData(), kOtherUser,
                         kOtherUser) == 0);
        path = dir.filePath("theirs/table.ini");
        cause.replace("<dir>", dir.path());
    }
    struct stat before;
    QVERIFY(::stat(QFile::encodeName(path).constData(), &before) == 0);
    // Should a load block on the FIFO, a writer that opens and closes it ends the wait, so the
    // test fails on its time instead of hanging.
    std::promise<void> done;
    std::thread unblocker([&path, finished = done.get_future()] {
        if (finished.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return;
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    const auto joinUnblocker = qScopeGuard([&] {
        done.set_value();
        unblocker.join();
    });

    RealBoxWindow w;
    Fill(*w.form, QStringLiteral("445.00000"));
    const QStringList texts = Texts(*w.form);
    w.dialogs.OpenPath = path;
    w.dialogs.SavePath = path;
    QElapsedTimer clock;
    clock.start();
    w.form->N6->trigger();
    const qint64 loadMs = clock.restart();
    w.form->N5->trigger();
    const qint64 saveMs = clock.elapsed();

    QCOMPARE(w.texts, (QStringList{QStringLiteral("Unable to read %1: %2").arg(path, cause),
                                   QStringLiteral("Unable to write to %1: %2").arg(path, cause)}));
    QCOMPARE(Texts(*w.form), texts);
    struct stat after;
    QVERIFY(::stat(QFile::encodeName(path).constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
    // The box is closed by the 10 ms poll: well under the second a refusal may take.
    QVERIFY2(loadMs < 1000 && saveMs < 1000,
             qPrintable(QString("load %1 ms, save %2 ms").arg(loadMs).arg(saveMs)));
}

QTEST_MAIN(ReliabilityFilesTest)
#include "reliability_files.moc"
