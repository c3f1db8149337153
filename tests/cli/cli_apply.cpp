// The production line: radioctl apply --repeat on one port, five radios plugged in one after
// another at different bit rates and parities, one CSV line each; what a failed or stopped
// radio's line says; a radio that needs time to switch its line after the serial change.
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "records/record.h"
#include "tests/cli_fixture.h"
#include "tests/testfiles.h"

class CliApplyTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void fiveRadiosInARow();
    void profileWithoutTableSetsOnly();
    void failedRowSaysHowFarItGot();
    void interruptedAfterTheSerialChange();
    void radioDeafWhileItSwitchesItsLine();
    void sixStationsRecordIntoOneNewFile();

  private:
    QString WriteProfile(const QString& name, bool withTable);
    QStringList Rows(const QString& record);
    QTemporaryDir runtime_;
    QTemporaryDir files_;
};

void CliApplyTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

// A configuration file of the window with the parameter section added, in code page 936.
QString CliApplyTest::WriteProfile(const QString& name, bool withTable) {
    QString text = "[公司]\r\n名称=Zantrovel\r\n";
    if (withTable) {
        text += "[TX]\r\n";
        for (int n = 1; n <= 32; ++n)
            text += QString("TX%1=%2\r\n").arg(n).arg(450.0 + n * 0.025, 0, 'f', 5);
        text += "[RX]\r\n";
        for (int n = 1; n <= 32; ++n)
            text += QString("RX%1=%2\r\n").arg(n).arg(460.0 + n * 0.025, 0, 'f', 5);
    }
    text += "[参数]\r\nchannel=7\r\npower=2\r\nair-rate=4800\r\nserial=9600,none\r\n";
    QStringEncoder gbk("GBK");
    const QString path = files_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(gbk.encode(text));
    return path;
}

void CliApplyTest::fiveRadiosInARow() {
    const QString profile = WriteProfile("line.ini", true);
    const QString record = files_.filePath("line.csv");
    const QString port = QString("ttySIMa%1").arg(QCoreApplication::applicationPid());
    const QList<QStringList> radios = {
        {"9600", "none"}, {"9600", "odd"}, {"19200", "none"}, {"19200", "even"}, {"38400", "odd"}};

    QProcess ctl;
    auto csvLines = [&] {
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly)) return QStringList();
        return QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    };
    for (int i = 0; i < radios.size(); ++i) {
        SimProcess sim;
        QVERIFY(sim.Start(port, {"--baud", radios[i][0], "--parity", radios[i][1]}));
        if (i == 0) {
            ctl.start(RADIOCTL_PATH,
                      {"apply", "-p", port, "--detect", "--repeat", "--record", record, profile});
            QVERIFY(ctl.waitForStarted());
        }
        QVERIFY2(QTest::qWaitFor([&] { return csvLines().size() == i + 2; }, 60000),
                 qPrintable(QString::fromUtf8(ctl.readAllStandardError())));
        // The detect that found the radio, asked once more where the scan found it after its
        // first step (every radio but the first, which sits at the profile's line).
        const int detects = i == 0 ? 1 : 2;
        const QStringList found = sim.Heard().mid(0, detects);
        QCOMPARE(found, QStringList(detects, QStringLiteral("55 AA 04 27 00 00 00 2B")));
        const QStringList heard = sim.Heard().mid(detects - 1);
        // The settings, each read back, the table written and verified, the serial line last.
        QCOMPARE(heard.mid(1, 6),
                 (QStringList{"55 AA 06 07 07 00 00 00 00 14", "55 AA 03 24 00 00 27",
                              "55 AA 03 33 02 00 38", "55 AA 03 53 00 00 56",
                              "55 AA 04 20 05 48 00 71", "55 AA 03 23 00 00 26"}));
        QCOMPARE(heard.mid(7, 64).filter(QRegularExpression("^55 AA 0B 58 ")).size(), 32);
        QCOMPARE(heard.mid(7 + 32, 32).filter(QRegularExpression("^55 AA 04 59 ")).size(), 32);
        QCOMPARE(heard.value(7 + 64), QStringLiteral("55 AA 03 28 00 00 2B"));
        QCOMPARE(heard.value(7 + 65), QStringLiteral("55 AA 04 27 00 00 00 2B"));
    }
    QCOMPARE(::kill(pid_t(ctl.processId()), SIGINT), 0);
    QVERIFY(ctl.waitForFinished(10000));
    QCOMPARE(ctl.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ctl.exitCode(), 0);

    const QStringList csv = csvLines();
    QCOMPARE(csv.size(), 6);
    // A new record starts with the UTF-8 mark, so a spreadsheet reads the Chinese right.
    QVERIFY(ReadAll(record).startsWith("\xEF\xBB\xBFunit,"));
    QCOMPARE(csv[0], QStringLiteral("unit,operator,station,tool-version,profile,profile-sha256,"
                                    "adapter-serial,slot,duration-ms,end,hook,id,"
                                    "time,port,line,channel,power,air-rate,mode,frame-head,"
                                    "serial,table,asks-repeated,result,reason-code,reason,"
                                    "retry-of"));
    // The line each radio listens at in the end: the profile's serial settings.
    for (int i = 0; i < radios.size(); ++i) {
        const QString expected =
            QString(",%1,9600 8N1,7,2 (5DB),4800,,,\"9600,none\",32 verified,0,pass,,,").arg(port);
        QVERIFY2(csv[i + 1].endsWith(expected), qPrintable(csv[i + 1]));
        const QString time = RecordCells(csv[i + 1]).value(12);
        QVERIFY(QDateTime::fromString(time, Qt::ISODate).isValid());
        QVERIFY2(time.contains(QRegularExpression("(Z|[+-]\\d\\d:\\d\\d)$")), qPrintable(time));
    }
    const QStringList out =
        QString::fromUtf8(ctl.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out.size(), 5);
    for (int i = 0; i < radios.size(); ++i)
        QVERIFY2(out[i].endsWith(port + " 9600 8N1 pass"), qPrintable(out[i]));
}

// A profile with only the parameter section sets the radio and writes no table; --json.
void CliApplyTest::profileWithoutTableSetsOnly() {
    const QString profile = WriteProfile("settings.ini", false);
    SimProcess sim;
    QVERIFY(sim.Start(QString("ttySIMb%1").arg(QCoreApplication::applicationPid())));
    const CtlResult r = RunCtl({"apply", "-p", sim.Name(), "--json", profile});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains("\"result\":\"pass\""), qPrintable(r.out));
    QVERIFY(r.out.contains(
        "\"settings\":{\"air-rate\":4800,\"channel\":7,\"power\":2,\"serial\":\"9600,none\"}"));
    QCOMPARE(sim.Heard().filter(QRegularExpression("^55 AA 0B 58 ")).size(), 0);
    QCOMPARE(sim.Heard().size(), 1 + 8);  // the check of the line first
    QCOMPARE(sim.Heard().first(), QStringLiteral("55 AA 04 27 00 00 00 2B"));
}

QStringList CliApplyTest::Rows(const QString& record) {
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts).mid(1);
}

// The radio stops answering at channel 10 of the table (its process stopped while the answer is
// due). The row says how far the table got, the repeated ask, the reason in fixed words and in
// English; the result line is in the system's language.
void CliApplyTest::failedRowSaysHowFarItGot() {
    const QString profile = WriteProfile("halfway.ini", true);
    const QString record = files_.filePath("halfway.csv");
    SimProcess sim;
    QVERIFY(sim.Start(QString("ttySIMh%1").arg(QCoreApplication::applicationPid()),
                      {"--latency", "600"}));
    QProcess ctl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LANG", "zh_CN.UTF-8");
    ctl.setProcessEnvironment(env);
    ctl.start(RADIOCTL_PATH, {"apply", "-p", sim.Name(), "--record", record, profile});
    QVERIFY(ctl.waitForStarted());
    const QRegularExpression tenth("^55 AA 0B 58 0A ");
    QVERIFY(QTest::qWaitFor([&] { return !sim.Heard().filter(tenth).isEmpty(); }, 60000));
    QCOMPARE(::kill(pid_t(sim.ProcessId()), SIGSTOP), 0);
    QVERIFY(ctl.waitForFinished(30000));
    QCOMPARE(::kill(pid_t(sim.ProcessId()), SIGCONT), 0);
    QCOMPARE(ctl.exitCode(), 1);
    const QStringList rows = Rows(record);
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows[0].endsWith(
                 ",9600 8N1,7,2 (5DB),4800,,,,9 written,1,fail,no-answer,\"apply: no answer from "
                 "the radio to write channel 10 frequencies within 1072 ms; table half-written: 9 "
                 "channels written, channel 10 not confirmed\","),
             qPrintable(rows[0]));
    const QString out = QString::fromUtf8(ctl.readAllStandardOutput());
    QVERIFY2(out.contains(" 9600 8N1 失败: apply: 写入第 10 信道频点 在 1072 ms 内电台无应答; "
                          "频点表只写了一半: 已写 9 个信道, 第 10 信道未确认\n"),
             qPrintable(out));
}

// Ctrl+C after the radio took its new serial settings: the row has the line it listens at now.
void CliApplyTest::interruptedAfterTheSerialChange() {
    const QString profile = WriteProfile("serial.ini", false);
    const QString record = files_.filePath("serial.csv");
    SimProcess sim;
    QVERIFY(sim.Start(QString("ttySIMk%1").arg(QCoreApplication::applicationPid()),
                      {"--baud", "19200", "--parity", "even", "--latency", "800"}));
    QProcess ctl;
    ctl.start(RADIOCTL_PATH, {"apply", "-p", sim.Name(), "-b", "19200", "--parity", "even",
                              "--record", record, profile});
    QVERIFY(ctl.waitForStarted());
    // The detect command at the new settings is heard: its answer is 800 ms away.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QStringList heard = sim.Heard();
            return heard.size() > 2 && heard.last() == "55 AA 04 27 00 00 00 2B" &&
                   heard[heard.size() - 2] == "55 AA 03 28 00 00 2B";
        },
        60000));
    QCOMPARE(::kill(pid_t(ctl.processId()), SIGINT), 0);
    QVERIFY(ctl.waitForFinished(10000));
    QCOMPARE(ctl.exitCode(), 130);
    const QStringList rows = Rows(record);
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows[0].contains(",9600 8N1,7,2 (5DB),4800,,,,,0,fail,interrupted,interrupted"),
             qPrintable(rows[0]));
}

// The radio hears nothing for 20 ms after its OK of the serial change: the detect at the new
// settings waits for it, and is heard and answered the first time, without --pace.
void CliApplyTest::radioDeafWhileItSwitchesItsLine() {
    const QString profile = WriteProfile("deaf.ini", true);
    SimProcess sim;
    QVERIFY(sim.Start(QString("ttySIMd%1").arg(QCoreApplication::applicationPid()),
                      {"--baud", "19200", "--deaf-after-serial", "20"}));
    const CtlResult r = RunCtl({"apply", "-p", sim.Name(), "-b", "19200", "--json", profile});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains("\"result\":\"pass\""), qPrintable(r.out));
    QVERIFY2(r.out.contains("\"asks-repeated\":0"), qPrintable(r.out));
    QCOMPARE(sim.Unheard(), QStringList());
    const QStringList heard = sim.Heard();
    QCOMPARE(heard.mid(heard.size() - 2),
             (QStringList{"55 AA 03 28 00 00 2B", "55 AA 04 27 00 00 00 2B"}));
}

// Six stations start at once, each with its own radio, recording into one file that does not
// exist yet: the file gets one mark and one header, and six whole rows.
void CliApplyTest::sixStationsRecordIntoOneNewFile() {
    const QString profile = WriteProfile("six.ini", false);
    const QString record = files_.filePath("six.csv");
    constexpr int kStations = 6;
    std::vector<std::unique_ptr<SimProcess>> sims;
    QStringList ports;
    for (int i = 0; i < kStations; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        ports << QString("ttySIMs%1x%2").arg(i).arg(QCoreApplication::applicationPid());
        QVERIFY(sims.back()->Start(ports.back()));
    }
    std::vector<std::unique_ptr<QProcess>> stations;
    for (const QString& port : ports) {
        stations.push_back(std::make_unique<QProcess>());
        stations.back()->start(RADIOCTL_PATH, {"apply", "-p", port, "--record", record, profile});
    }
    for (auto& station : stations) {
        QVERIFY(station->waitForFinished(60000));
        QCOMPARE(station->exitCode(), 0);
    }
    const QByteArray bytes = ReadAll(record);
    const QByteArray header =
        "\xEF\xBB\xBFunit,operator,station,tool-version,profile,profile-sha256,adapter-serial,slot,"
        "duration-ms,end,hook,id,time,port,line,channel,power,air-rate,mode,frame-head,serial,"
        "table,asks-repeated,result,reason-code,reason,retry-of\r\n";
    QVERIFY2(bytes.startsWith(header), bytes.constData());
    QCOMPARE(bytes.count("time,port"), 1);
    const QStringList rows =
        QString::fromUtf8(bytes.mid(header.size())).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), kStations);
    QStringList recorded;
    for (const QString& row : rows) {
        const QStringList cells = RecordCells(row);
        QCOMPARE(cells.size(), 27);
        QCOMPARE(cells.mid(14), (QStringList{"9600 8N1", "7", "2 (5DB)", "4800", "", "",
                                             "9600,none", "", "0", "pass", "", "", ""}));
        recorded << cells[13];
    }
    recorded.sort();
    QCOMPARE(recorded, ports);
}

QTEST_GUILESS_MAIN(CliApplyTest)
#include "cli_apply.moc"
