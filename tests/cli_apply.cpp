// The production line: radioctl apply --repeat on one port, five radios plugged in one after
// another at different bit rates and parities, one CSV line each.
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "cli/record.h"
#include "tests/cli_fixture.h"
#include "tests/testfiles.h"

// Starts radioctl as a child process against SimProcess radios and judges it by the frames the
// radios heard, the record file, and radioctl's exit code and output. WriteProfile makes the input
// in a temporary folder that lives as long as the test object. The child processes inherit the
// environment that initTestCase sets, so it must run before them; QTest sees to that. The tests
// use different file and port names, so they do not depend on one another's order.
class CliApplyTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void fiveRadiosInARow();
    void profileWithoutTableSetsOnly();
    void sixStationsRecordIntoOneNewFile();

  private:
    QString WriteProfile(const QString& name, bool withTable);
    QTemporaryDir runtime_;
    QTemporaryDir files_;
};

void CliApplyTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("LANG", "en_US.UTF-8");
    // LC_ALL and LC_MESSAGES take precedence over LANG, so either one left set would undo the
    // English locale chosen above.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

// A configuration file of the window with the parameter section added, in code page 936.
QString CliApplyTest::WriteProfile(const QString& name, bool withTable) {
    QString text = "[公司]\r\n名称=Zantrovel\r\n";
    if (withTable) {
        text += "[TX]\r\n";
        // Five decimals at a step of 0.025: TX1 is 450.02500 and TX32 is 450.80000.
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
    // An empty path tells the caller that the file could not be opened. On success the QFile
    // destructor flushes and closes the file on return, before radioctl reads it.
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(gbk.encode(text));
    return path;
}

void CliApplyTest::fiveRadiosInARow() {
    const QString profile = WriteProfile("line.ini", true);
    const QString record = files_.filePath("line.csv");
    // The process id keeps test runs side by side from claiming the same port name. All five
    // radios take this one name in turn.
    const QString port = QString("ttySIMa%1").arg(QCoreApplication::applicationPid());
    const QList<QStringList> radios = {
        {"9600", "none"}, {"9600", "odd"}, {"19200", "none"}, {"19200", "even"}, {"38400", "odd"}};
    const QStringList lines = {"9600 8N1", "9600 8O1", "19200 8N1", "19200 8E1", "38400 8O1"};

    QProcess ctl;
    // Gives an empty list while the record does not exist, so it can be polled from the start.
    // fromUtf8 drops the leading UTF-8 mark, so the mark has to be checked on the raw bytes.
    auto csvLines = [&] {
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly)) return QStringList();
        return QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    };
    for (int i = 0; i < radios.size(); ++i) {
        // Lives for one round: its destructor stops radiosim, which takes the radio off the port
        // before the next one starts.
        SimProcess sim;
        QVERIFY(sim.Start(port, {"--baud", radios[i][0], "--parity", radios[i][1]}));
        if (i == 0) {
            ctl.start(RADIOCTL_PATH,
                      {"apply", "-p", port, "--detect", "--repeat", "--record", record, profile});
            QVERIFY(ctl.waitForStarted());
        }
        // The header and i + 1 rows: 2 lines after the first radio, 6 after the fifth. The row
        // must be there before the frames are examined.
        QVERIFY2(QTest::qWaitFor([&] { return csvLines().size() == i + 2; }, 60000),
                 qPrintable(QString::fromUtf8(ctl.readAllStandardError())));
        const QStringList heard = sim.Heard();
        // The settings, each read back, the table written and verified, the serial line last.
        QCOMPARE(heard.first(), QStringLiteral("55 AA 04 27 00 00 00 2B"));
        // Three pairs of set and read back; channel 7 travels as 07 and power 2 as 02. A frame
        // ends in the two-byte sum of the bytes after 55 AA: 04 + 20 + 05 + 48 = 0071 hex.
        QCOMPARE(heard.mid(1, 6),
                 (QStringList{"55 AA 06 07 07 00 00 00 00 14", "55 AA 03 24 00 00 27",
                              "55 AA 03 33 02 00 38", "55 AA 03 53 00 00 56",
                              "55 AA 04 20 05 48 00 71", "55 AA 03 23 00 00 26"}));
        QCOMPARE(heard.mid(7, 64).filter(QRegularExpression("^55 AA 0B 58 ")).size(), 32);
        // With 32 writes among the 64 frames and the last 32 all being 59 frames, no write can
        // come after the first read.
        QCOMPARE(heard.mid(7 + 32, 32).filter(QRegularExpression("^55 AA 04 59 ")).size(), 32);
        // value() gives an empty string when the list is too short, so a missing frame fails the
        // comparison instead of indexing past the end.
        QCOMPARE(heard.value(7 + 64), QStringLiteral("55 AA 03 28 00 00 2B"));
        QCOMPARE(heard.value(7 + 65), QStringLiteral("55 AA 04 27 00 00 00 2B"));
    }
    // With --repeat radioctl goes on waiting for radios, so the test interrupts it and expects a
    // normal exit with status 0.
    QCOMPARE(::kill(pid_t(ctl.processId()), SIGINT), 0);
    QVERIFY(ctl.waitForFinished(10000));
    QCOMPARE(ctl.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ctl.exitCode(), 0);

    const QStringList csv = csvLines();
    QCOMPARE(csv.size(), 6);
    // A new record starts with the UTF-8 mark, so a spreadsheet reads the Chinese right.
    QVERIFY(ReadAll(record).startsWith("\xEF\xBB\xBFtime,"));
    QCOMPARE(csv[0], QStringLiteral("time,port,line,channel,power,air-rate,mode,frame-head,"
                                    "serial,table,asks-repeated,result,reason-code,reason"));
    for (int i = 0; i < radios.size(); ++i) {
        // Starts at the comma after the time, which is parsed separately below. The line column
        // holds the settings the radio was found at, the serial column those it was given: the
        // second row has 9600 8O1 and "9600,none", quoted for its comma.
        const QString expected =
            QString(",%1,%2,7,2 (5DB),4800,,,\"9600,none\",32 verified,,pass,,")
                .arg(port, lines[i]);
        QVERIFY2(csv[i + 1].endsWith(expected), qPrintable(csv[i + 1]));
        QVERIFY(QDateTime::fromString(csv[i + 1].section(',', 0, 0), Qt::ISODate).isValid());
    }
    const QStringList out =
        QString::fromUtf8(ctl.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out.size(), 5);
    for (int i = 0; i < radios.size(); ++i)
        QVERIFY2(out[i].endsWith(port + ' ' + lines[i] + " pass"), qPrintable(out[i]));
}

// A profile with only the parameter section sets the radio and writes no table; --json.
void CliApplyTest::profileWithoutTableSetsOnly() {
    const QString profile = WriteProfile("settings.ini", false);
    SimProcess sim;
    QVERIFY(sim.Start(QString("ttySIMb%1").arg(QCoreApplication::applicationPid())));
    const CtlResult r = RunCtl({"apply", "-p", sim.Name(), "--json", profile});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains("\"result\":\"pass\""), qPrintable(r.out));
    // The keys stand in alphabetical order, not in the order of the profile.
    QVERIFY(r.out.contains(
        "\"settings\":{\"air-rate\":4800,\"channel\":7,\"power\":2,\"serial\":\"9600,none\"}"));
    QCOMPARE(sim.Heard().filter(QRegularExpression("^55 AA 0B 58 ")).size(), 0);
    // One fewer than the nine frames checked outside the table in fiveRadiosInARow; this run has
    // no --detect.
    QCOMPARE(sim.Heard().size(), 8);
}

// Six stations start at once, each with its own radio, recording into one file that does not
// exist yet: the file gets one mark and one header, and six whole rows.
void CliApplyTest::sixStationsRecordIntoOneNewFile() {
    const QString profile = WriteProfile("six.ini", false);
    const QString record = files_.filePath("six.csv");
    constexpr int kStations = 6;
    // Held by pointer because a QProcess can be neither copied nor moved, which a growing vector
    // would need.
    std::vector<std::unique_ptr<SimProcess>> sims;
    QStringList ports;
    for (int i = 0; i < kStations; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        // With one-digit indexes the names are already in sorted order, which the last comparison
        // relies on; an index of 10 would sort before 2.
        ports << QString("ttySIMs%1x%2").arg(i).arg(QCoreApplication::applicationPid());
        QVERIFY(sims.back()->Start(ports.back()));
    }
    std::vector<std::unique_ptr<QProcess>> stations;
    for (const QString& port : ports) {
        stations.push_back(std::make_unique<QProcess>());
        // No wait between the starts, so the stations overlap and compete to create the record.
        stations.back()->start(RADIOCTL_PATH, {"apply", "-p", port, "--record", record, profile});
    }
    for (auto& station : stations) {
        // waitForFinished returns false for a process already seen to have ended, so no event loop
        // should run between the starts and this loop.
        QVERIFY(station->waitForFinished(60000));
        QCOMPARE(station->exitCode(), 0);
    }
    const QByteArray bytes = ReadAll(record);
    const QByteArray header =
        "\xEF\xBB\xBFtime,port,line,channel,power,air-rate,mode,frame-head,serial,table,"
        "asks-repeated,result,reason-code,reason\r\n";
    QVERIFY2(bytes.startsWith(header), bytes.constData());
    // startsWith proves the header at the top; this count rules out a second one further down.
    QCOMPARE(bytes.count("time,port"), 1);
    const QStringList rows =
        QString::fromUtf8(bytes.mid(header.size())).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), kStations);
    QStringList recorded;
    for (const QString& row : rows) {
        const QStringList cells = RecordCells(row);
        // Rows written into each other would upset the number of cells.
        QCOMPARE(cells.size(), 14);
        QCOMPARE(cells.mid(2), (QStringList{"9600 8N1", "7", "2 (5DB)", "4800", "", "", "9600,none",
                                            "", "", "pass", "", ""}));
        recorded << cells[1];
    }
    // Stations may finish in any order, so the ports are compared sorted.
    recorded.sort();
    QCOMPARE(recorded, ports);
}

QTEST_GUILESS_MAIN(CliApplyTest)
#include "cli_apply.moc"
