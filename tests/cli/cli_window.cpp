// radioctl and the window share their files and their frames: a table read by radioctl loads
// in the window, and a table saved by the window goes to the radio in the very frames of the
// window's own block write.
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "app/frequencywiring.h"
#include "link/codes.h"
#include "tests/e2efixture.h"

namespace {

// Runs radioctl while the test's event loop (and so the simulated radio in it) keeps running.
int RunCtlHere(const QStringList& args, QString* err = nullptr) {
    QProcess p;
    p.start(RADIOCTL_PATH, args);
    if (!p.waitForStarted(5000)) return -1;
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QList<QByteArray> WriteFrames(const RadioSim& sim) {
    QList<QByteArray> frames;
    for (const SimRecord& r : sim.Received(CMD_WRITE_FREQ)) frames << r.bytes;
    return frames;
}

}  // namespace

class CliWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void tableReadByRadioctlLoadsInTheWindow();
    void tableSavedByTheWindowWrittenInTheSameFrames();

  private:
    QTemporaryDir runtime_;
    QTemporaryDir files_;
};

void CliWindowTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("LANG", "en_US.UTF-8");
}

void CliWindowTest::tableReadByRadioctlLoadsInTheWindow() {
    E2eFixture f;
    QVERIFY(f.started);
    for (int ch = 1; ch <= 32; ++ch)
        f.sim.State().Freq(ch) = {PackFreq(45000000 + ch * 1250), PackFreq(46000000 + ch * 2500)};
    const QString file = files_.filePath("read.ini");
    QString err;
    QCOMPARE(RunCtlHere({"read-table", "-p", f.name, "-o", file}, &err), 0);
    // Made a profile by one more section, which the window's load passes over.
    QFile profile(file);
    QVERIFY(profile.open(QIODevice::Append));
    profile.write(QStringEncoder("GBK").encode(QStringLiteral("[参数]\r\nchannel=7\r\n")));
    profile.close();

    f.dialogs.OpenPath = file;
    f.form->N6->trigger();
    QCOMPARE(f.form->TxEdits[1]->text(), QStringLiteral("450.01250"));
    QCOMPARE(f.form->RxEdits[1]->text(), QStringLiteral("460.02500"));
    QCOMPARE(f.form->TxEdits[32]->text(), QStringLiteral("450.40000"));
    QCOMPARE(f.form->RxEdits[32]->text(), QStringLiteral("460.80000"));
    QCOMPARE(f.sim.Received(CMD_READ_FREQ).size(), 32);
}

void CliWindowTest::tableSavedByTheWindowWrittenInTheSameFrames() {
    E2eFixture f;
    E2E_START(f);
    for (int ch = 1; ch <= 32; ++ch) {
        f.form->TxEdits[ch]->setText(QString("%1").arg(410.0 + ch * 0.5, 0, 'f', 5));
        f.form->RxEdits[ch]->setText(QString("%1").arg(420.0 + ch * 0.25, 0, 'f', 3));
    }
    // One pair typed as a person types it.
    f.form->TxEdits[5]->clear();
    QTest::keyClicks(f.form->TxEdits[5], "433.925");
    f.form->RxEdits[5]->clear();
    QTest::keyClicks(f.form->RxEdits[5], "0433.9");
    const QString file = files_.filePath("window.ini");
    f.dialogs.SavePath = file;
    f.form->N5->trigger();
    QVERIFY(QFile::exists(file));

    // The window's block write of both groups.
    f.Click(14);
    QTRY_COMPARE_WITH_TIMEOUT(WriteFrames(f.sim).size(), 16, 5000);
    // One block at a time: the second starts once the first has had its last answer.
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->Frequencies().Blocks().Running(), 5000);
    f.Click(16);
    QTRY_COMPARE_WITH_TIMEOUT(WriteFrames(f.sim).size(), 32, 5000);
    const QList<QByteArray> window = WriteFrames(f.sim);
    QCOMPARE(window[4], QByteArray::fromHex("55AA0B580543392500433900000185"));
    QTest::mouseClick(f.form->Button(1), Qt::LeftButton);  // closes the port for radioctl
    QVERIFY(!f.device.Active());
    f.sim.ClearRecord();

    QString err;
    QCOMPARE(RunCtlHere({"write-table", "-p", f.name, file}, &err), 0);
    QCOMPARE(WriteFrames(f.sim), window);
}

QTEST_MAIN(CliWindowTest)
#include "cli_window.moc"
