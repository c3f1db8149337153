// The README's first steps as a new user follows them: its scripted session, copied out of the
// README, runs as printed against the simulated radio it starts, and prints what the README
// says it prints.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class CliReadmeTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void scriptedSessionRunsAsPrinted();

  private:
    QTemporaryDir runtime_;
    QString readme_;
};

void CliReadmeTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    QVERIFY(QFile::setPermissions(runtime_.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());  // the session's own ttySIM0
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    QFile file(README_PATH);
    QVERIFY(file.open(QIODevice::ReadOnly));
    readme_ = QString::fromUtf8(file.readAll());
}

// The three blocks after "A scripted session": the setup, the script and what it prints.
void CliReadmeTest::scriptedSessionRunsAsPrinted() {
    const qsizetype at = readme_.indexOf("A scripted session");
    QVERIFY(at >= 0);
    static const QRegularExpression fenced(R"(```(\w*)\n(.*?)```)",
                                           QRegularExpression::DotMatchesEverythingOption);
    QStringList kinds;
    QStringList blocks;
    for (auto it = fenced.globalMatch(readme_, at); it.hasNext() && blocks.size() < 3;) {
        const auto m = it.next();
        kinds << m.captured(1);
        blocks << m.captured(2);
    }
    QCOMPARE(kinds, (QStringList{"sh", "sh", "text"}));
    const QString& setup = blocks[0];
    const QString& script = blocks[1];
    const QString& printed = blocks[2];
    const QString lastLine = script.trimmed().section('\n', -1);
    const QRegularExpression gone(R"(it prints `(radio gone \(status \d+\))`)");
    const QString goneText = gone.match(QString(readme_).replace('\n', ' ')).captured(1);
    QVERIFY2(!goneText.isEmpty(), "the README says what the last line prints without a radio");

    // A fresh folder whose build/ is this build, as in a clone that has been built.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QFile::link(BUILD_DIR, work.filePath("build")));
    QFile session(work.filePath("session.sh"));
    QVERIFY(session.open(QIODevice::WriteOnly));
    session.write(script.toUtf8());
    session.close();
    // The setup as printed (its start line kept out of the output), a wait for the radio's
    // port a person would not notice, the script, then the last line again without a radio.
    const QString driver =
        "{\n" + setup + "} > sim.out 2>&1\n" +
        "sim=$!\n"
        "i=0\n"
        "while [ ! -e \"$XDG_RUNTIME_DIR/radiosetup/ports/ttySIM0\" ] && [ $i -lt 200 ]; do\n"
        "    sleep 0.05; i=$((i + 1))\n"
        "done\n"
        "sh session.sh\n"
        "echo \"session status $?\" >&2\n"
        "kill $sim\n"
        "wait $sim\n" +
        lastLine + "\n";
    QProcess sh;
    sh.setWorkingDirectory(work.path());
    sh.start("sh", {"-c", driver});
    QVERIFY(sh.waitForFinished(120000));
    const QString out = QString::fromUtf8(sh.readAllStandardOutput());
    const QString err = QString::fromUtf8(sh.readAllStandardError());
    QVERIFY2(err.contains("session status 0\n"), qPrintable(err));
    QCOMPARE(out, printed + goneText + '\n');
    QVERIFY2(err.contains("saved backup.ini\n"), qPrintable(err));
    QVERIFY2(err.contains("radioctl: cannot open port ttySIM0: port ttySIM0 not found\n"),
             qPrintable(err));
    // The plan is the table read, with channel 1's transmit frequency changed.
    QFile backup(work.filePath("backup.ini"));
    QFile plan(work.filePath("plan.ini"));
    QVERIFY(backup.open(QIODevice::ReadOnly) && plan.open(QIODevice::ReadOnly));
    const QByteArray planBytes = plan.readAll();
    QVERIFY(planBytes.contains("TX1=433.50000\r\n"));
    QCOMPARE(QByteArray(planBytes).replace("TX1=433.50000", "TX1=433.12500"), backup.readAll());
}

QTEST_GUILESS_MAIN(CliReadmeTest)
#include "cli_readme.moc"
