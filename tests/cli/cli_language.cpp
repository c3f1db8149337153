// Each of radioctl's messages is in one language: what it asked of the radio, wrong usage and
// the port's cause follow the system's language with the rest of the message.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "tests/cli_fixture.h"

// Runs radioctl as a child process under simplified Chinese, traditional Chinese and English
// locales and compares its messages with full expected texts. Each test takes its rows from the
// matching _data method and passes the row's language as LANG, which decides only because
// initTestCase first clears the variables that outrank it. Between them the tests meet three exit
// statuses: 2 for wrong usage, 1 for a radio that does not answer and 3 for a port that cannot be
// opened. Only the no-answer test starts a simulated radio; the others use port names that nothing
// here creates, or no port at all.
class CliLanguageTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void wrongUsage_data();
    void wrongUsage();
    void noAnswer_data();
    void noAnswer();
    void jsonErrorInEnglish_data();
    void jsonErrorInEnglish();

  private:
    QTemporaryDir runtime_;
    QTemporaryDir files_;
};

void CliLanguageTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    // Set in this process's own environment, so the programs started later inherit it; the folder
    // lasts as long as the test object.
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    // LC_ALL and LC_MESSAGES take precedence over LANG, so a value left from the developer's shell
    // would override the language of every row.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

void CliLanguageTest::wrongUsage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("message");
    // No parity is given here, yet the message ends in "1234 none": the pair is reported together,
    // with the parity in effect.
    QTest::newRow("bad bit rate, simplified")
        << QStringList{"get", "-p", "ttyNOPE1", "-b", "1234"} << "zh_CN.UTF-8"
        << "radioctl: -b/--baud 或 --parity 无效: 1234 none\n请用 'radioctl get --help' "
           "查看用法。\n";
    QTest::newRow("nothing to set, traditional")
        << QStringList{"set", "-p", "ttyNOPE1"} << "zh_TW.UTF-8"
        << "radioctl: 沒有要設置的參數\n請用 'radioctl set --help' 查看用法。\n";
    QTest::newRow("no port, simplified")
        << QStringList{"get"} << "zh_CN.UTF-8"
        << "radioctl: 需要 -p/--port\n请用 'radioctl get --help' 查看用法。\n";
    QTest::newRow("no profile, traditional")
        << QStringList{"apply", "-p", "ttyNOPE1"} << "zh_TW.UTF-8"
        << "radioctl: 需要一個配置方案文件\n請用 'radioctl apply --help' 查看用法。\n";
    QTest::newRow("bad value, simplified")
        << QStringList{"set", "-p", "ttyNOPE1", "air-rate=14400"} << "zh_CN.UTF-8"
        << "radioctl: 参数无效: air-rate=14400 (air-rate 为 1200、2400、4800、9600、19200 或 "
           "38400)\n请用 'radioctl set --help' 查看用法。\n";
    // 9600 is a listed bit rate, but serial needs the parity too, as in 19200,even, so the value
    // is refused.
    QTest::newRow("bad value, traditional")
        << QStringList{"set", "-p", "ttyNOPE1", "serial=9600"} << "zh_TW.UTF-8"
        << "radioctl: 參數無效: serial=9600 (serial 為 波特率,校驗位: 1200、2400、4800、9600、"
           "19200 或 38400, 和 none、odd 或 even, 如 19200,even)\n請用 'radioctl set --help' "
           "查看用法。\n";
    QTest::newRow("no port, english") << QStringList{"get"} << "en_US.UTF-8"
                                      << "radioctl: -p/--port is required\nTry 'radioctl get "
                                         "--help'.\n";
}

void CliLanguageTest::wrongUsage() {
    QFETCH(QStringList, args);
    QFETCH(QString, lang);
    QFETCH(QString, message);
    const CtlResult r = RunCtl(args, {"LANG=" + lang});
    // Status 2 rather than the 3 of a port that cannot be opened: the arguments are refused before
    // the missing port matters.
    QCOMPARE(r.status, 2);
    QCOMPARE(r.err, message);
}

// A radio that answers nothing: the message names what was asked (the detect command each
// session begins with) in the message's language; a table write stopped half-way is in the
// record test of cli_apply.
void CliLanguageTest::noAnswer_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("pattern");  // the standard error, "N" for the milliseconds
    QTest::newRow("get, simplified") << "get"
                                     << "zh_CN.UTF-8"
                                     << "radioctl: get: 检测电台 在 N ms 内电台无应答\n";
    QTest::newRow("write-table, traditional")
        << "write-table"
        << "zh_TW.UTF-8"
        << "radioctl: write-table: 檢測電臺 在 N ms 內電臺無應答\n";
    QTest::newRow("get, english") << "get"
                                  << "en_US.UTF-8"
                                  << "radioctl: get: no answer from the radio to detect within N "
                                     "ms\n";
}

void CliLanguageTest::noAnswer() {
    QFETCH(QString, command);
    QFETCH(QString, lang);
    QFETCH(QString, pattern);
    // A full table of 32 TX and 32 RX entries, so that write-table gets as far as asking the
    // radio. TX runs from 433.12500 to 437.00000 and RX from 440.12500 to 444.00000.
    QString table = "[TX]\r\n";
    for (int n = 1; n <= 32; ++n)
        table += QString("TX%1=%2\r\n").arg(n).arg(433 + n * 0.125, 0, 'f', 5);
    table += "[RX]\r\n";
    for (int n = 1; n <= 32; ++n)
        table += QString("RX%1=%2\r\n").arg(n).arg(440 + n * 0.125, 0, 'f', 5);
    QFile file(files_.filePath("table.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(table.toLatin1());
    // Closing flushes the text to disk before radioctl, a separate process, reads it.
    file.close();
    SimProcess sim;
    // The process id in the port name keeps test runs at the same time apart.
    QVERIFY(
        sim.Start(QString("ttySIMl%1").arg(QCoreApplication::applicationPid()), {"--drop", "1"}));
    QStringList args{command, "-p", sim.Name()};
    if (command == "write-table") args << file.fileName();
    const CtlResult r = RunCtl(args, {"LANG=" + lang});
    QCOMPARE(r.status, 1);
    // The milliseconds vary, so "within N ms" has to match any number. The pieces around " N " are
    // escaped before joining; escaping afterwards would turn \d+ into literal text.
    QStringList pieces = pattern.split(QLatin1String(" N "));
    for (QString& piece : pieces) piece = QRegularExpression::escape(piece);
    const QRegularExpression expected('^' + pieces.join(QLatin1String(" \\d+ ")) + '$');
    QVERIFY2(expected.match(r.err).hasMatch(), qPrintable(r.err));
}

void CliLanguageTest::jsonErrorInEnglish_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("message");  // the standard error
    QTest::newRow("simplified") << "zh_CN.UTF-8"
                                << "radioctl: 无法打开端口 ttyNOPE9: 找不到端口 ttyNOPE9\n";
    QTest::newRow("traditional") << "zh_TW.UTF-8"
                                 << "radioctl: 無法打開端口 ttyNOPE9: 找不到端口 ttyNOPE9\n";
    QTest::newRow("english") << "en_US.UTF-8"
                             << "radioctl: cannot open port ttyNOPE9: port ttyNOPE9 not found\n";
}

// With --json the failure's "error" is English in every language, the port's cause too; the
// message on the standard error stays in the system's language.
void CliLanguageTest::jsonErrorInEnglish() {
    QFETCH(QString, lang);
    QFETCH(QString, message);
    const CtlResult r = RunCtl({"get", "-p", "ttyNOPE9", "--json"}, {"LANG=" + lang});
    QCOMPARE(r.status, 3);
    // The whole output is compared, so key order, the single line end and the status repeated
    // inside the object all count.
    QCOMPARE(r.out, QStringLiteral("{\"error\":\"cannot open port ttyNOPE9: port ttyNOPE9 not "
                                   "found\",\"reason-code\":\"port-open\",\"status\":3}\n"));
    QCOMPARE(r.err, message);
}

QTEST_GUILESS_MAIN(CliLanguageTest)
#include "cli_language.moc"
