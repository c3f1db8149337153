// Saving the frequency table through the window when the save cannot complete: a read-only
// file system, a full disk, and a save killed with SIGKILL. The file on disk is always the old
// table or the new one, byte for byte, never a mix or a stub.

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cerrno>

#include "app/frequencywiring.h"
#include "freq/freqconfig.h"
#include "tests/scratchfiles.h"
#include "tests/testfiles.h"
#include "tests/windowfixture.h"

namespace {

constexpr int kKillRounds = 100;

// A table as the user may type it: every edit filled, texts that tell the two tables apart.
QStringList Table(int base) {
    QStringList texts;
    for (int n = 1; n <= 32; ++n) {
        texts << QStringLiteral("%1.%2").arg(base + n).arg(n * 125, 5, 10, QChar('0'));
        texts << QStringLiteral("%1.%2").arg(base + n + 10).arg(n * 250, 5, 10, QChar('0'));
    }
    return texts;
}

void Fill(TForm1& form, const QStringList& texts) {
    for (int n = 1; n <= 32; ++n) {
        form.TxEdits[n]->setText(texts.at(2 * n - 2));
        form.RxEdits[n]->setText(texts.at(2 * n - 1));
    }
}

QStringList Texts(TForm1& form) {
    QStringList texts;
    for (int n = 1; n <= 32; ++n) texts << form.TxEdits[n]->text() << form.RxEdits[n]->text();
    return texts;
}

// The table saved through the window's menu item, to the path the save dialog answers.
void SaveThroughWindow(WindowFixture& w, const QString& path, const QStringList& table) {
    Fill(*w.form, table);
    w.dialogs.SavePath = path;
    w.form->N5->trigger();
}

// Reads the child's output up to and including the line want; false after timeoutMs.
bool WaitForLine(QProcess& process, const QByteArray& want, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        while (process.canReadLine())
            if (process.readLine().trimmed() == want) return true;
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || !process.waitForReadyRead(int(left))) return false;
    }
}

QStringList OtherFiles(const QString& dir, const QStringList& known) {
    QStringList others = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : known) others.removeAll(name);
    return others;
}

}  // namespace

class ReliabilitySaveTest : public QObject {
    Q_OBJECT
  private slots:
    void saveCannotComplete_data();
    void saveCannotComplete();
    void killedWhileSaving();
};

void ReliabilitySaveTest::saveCannotComplete_data() {
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("read-only file system") << false;
    QTest::newRow("disk full") << true;
}

void ReliabilitySaveTest::saveCannotComplete() {
    QFETCH(bool, diskFull);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString dir = scratch.filePath("fs");
    ScratchFileSystem fs(dir, "size=64k,mode=0700");
    if (!fs.Mounted())
        QSKIP(qPrintable("cannot mount a small file system (needs root): " + fs.Error()));
    const QString path = dir + "/table.ini";
    WindowFixture w;
    w.Show();
    SaveThroughWindow(w, path, Table(400));
    QCOMPARE(w.box.Texts, QStringList());
    const QByteArray old = ReadAll(path);
    QVERIFY(old.contains("TX1=401.00125"));

    if (diskFull) {
        QVERIFY(FillUp(dir + "/filler"));
    } else {
        QVERIFY(fs.Remount(true));
    }
    const QStringList newTable = Table(800);
    SaveThroughWindow(w, path, newTable);
    QCOMPARE(w.box.Texts, QStringList{QStringLiteral("Unable to write to %1").arg(path)});
    QCOMPARE(ReadAll(path), old);
    QCOMPARE(OtherFiles(dir, {"table.ini", "filler"}), QStringList());  // no temporary left
    QCOMPARE(Texts(*w.form), newTable);  // the user's table is still in the window

    // Once there is room again, the same save goes through.
    if (diskFull) {
        QVERIFY(QFile::remove(dir + "/filler"));
    } else {
        QVERIFY(fs.Remount(false));
    }
    w.form->N5->trigger();
    QCOMPARE(w.box.Texts.size(), 1);
    Fill(*w.form, Table(100));
    w.dialogs.OpenPath = path;
    w.form->N6->trigger();
    QCOMPARE(Texts(*w.form), newTable);
    QCOMPARE(OtherFiles(dir, {"table.ini"}), QStringList());
}

// A child process saves two tables in turn, A, B, A, ..., and is killed at a random moment
// once its first save is done.
void ReliabilitySaveTest::killedWhileSaving() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("table.ini");
    const QStringList tableA = Table(400), tableB = Table(800);
    const QStringList tableFiles = {dir.filePath("a.txt"), dir.filePath("b.txt")};
    for (int i = 0; i < 2; ++i) {
        QFile file(tableFiles[i]);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((i == 0 ? tableA : tableB).join(u'\n').toUtf8());
    }
    // The two files a whole save can leave: B first, A over it, and B over that again.
    WindowFixture w;
    const ChannelEdits& edits = w.form->Frequencies().Edits();
    Fill(*w.form, tableB);
    SaveFrequencyConfig(path, edits);
    const QByteArray bytesB = ReadAll(path);
    Fill(*w.form, tableA);
    SaveFrequencyConfig(path, edits);
    const QByteArray bytesA = ReadAll(path);
    Fill(*w.form, tableB);
    SaveFrequencyConfig(path, edits);
    QCOMPARE(ReadAll(path), bytesB);
    QVERIFY(bytesA != bytesB && bytesA.size() == bytesB.size());

    const QStringList saveLoop = {"save-loop", path, tableFiles[0], tableFiles[1]};
    // How long one save takes in the child, so the kills land anywhere in a save.
    qint64 saveUs = 0;
    {
        QProcess saver;
        saver.start(RELIABILITY_HELPER, saveLoop);
        QVERIFY2(WaitForLine(saver, "saved"), qPrintable(saver.readAllStandardError()));
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 10; ++i) QVERIFY(WaitForLine(saver, "saved"));
        saveUs = std::max<qint64>(1, clock.nsecsElapsed() / 10000);
        saver.kill();
        QVERIFY(saver.waitForFinished(5000));
    }
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int endedOnA = 0, endedOnB = 0, temporaries = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < kKillRounds; ++round) {
        QProcess saver;
        saver.start(RELIABILITY_HELPER, saveLoop);
        QVERIFY2(WaitForLine(saver, "saved"), qPrintable(saver.readAllStandardError()));
        QThread::usleep(random.bounded(quint32(2 * saveUs)));
        saver.kill();
        QVERIFY(saver.waitForFinished(5000));
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

        const QByteArray now = ReadAll(path);
        QVERIFY2(now == bytesA || now == bytesB,
                 qPrintable(QString("round %1 (seed %2) left %3 bytes that are neither table")
                                .arg(round)
                                .arg(seed)
                                .arg(now.size())));
        (now == bytesA ? endedOnA : endedOnB)++;
        // A save killed half way leaves its temporary file beside the table, never in its place.
        for (const QString& name : OtherFiles(dir.path(), {"table.ini", "a.txt", "b.txt"})) {
            ++temporaries;
            QVERIFY(QFile::remove(dir.filePath(name)));
        }
    }
    qInfo(
        "%d saves killed in %lld ms (one save takes %lld us; seed %u): %d left table A, %d "
        "table B, %d left a temporary file beside it",
        kKillRounds, clock.elapsed(), saveUs, seed, endedOnA, endedOnB, temporaries);
    QVERIFY(endedOnA > 0 && endedOnB > 0);  // the saves did run
}

QTEST_MAIN(ReliabilitySaveTest)
#include "reliability_save.moc"
