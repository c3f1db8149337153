// radioctl takes only the radio's answers: not the line's echo of its own frames, not a
// blank memory's digits; it waits long enough for a slow radio and asks a silent one again.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "tests/cli_fixture.h"
#include "tests/sim_testline.h"

namespace {
const QString kDetect = "55 AA 04 27 00 00 00 2B";

// The README's profile: the settings, the serial line last.
const QString kSettings =
    "[参数]\r\nchannel=7\r\npower=2\r\nair-rate=4800\r\nserial=19200,even\r\n";

QStringList TableLines() {
    QStringList lines;
    for (int n = 1; n <= 32; ++n)
        lines << QString("%1 %2 %3")
                     .arg(n)
                     .arg(450.0 + n * 0.025, 0, 'f', 5)
                     .arg(460.0 + n * 0.025, 0, 'f', 5);
    return lines;
}
}  // namespace

class CliAnswersTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void loopbackIsNoRadio_data();
    void loopbackIsNoRadio();
    void channelZero_data();
    void channelZero();
    void blankMemoryIsReported();
    void slowRadioPasses_data();
    void slowRadioPasses();
    void lostAnswersAskedAgain();

  private:
    QString Sim(const QString& tag) const {
        return QStringLiteral("ttySIMe%1%2").arg(tag).arg(QCoreApplication::applicationPid());
    }
    QString WriteFile(const QString& name, const QString& text);
    QTemporaryDir runtime_;
    QTemporaryDir files_;
};

void CliAnswersTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

QString CliAnswersTest::WriteFile(const QString& name, const QString& text) {
    const QString path = files_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(QStringEncoder("GBK").encode(text));
    return path;
}

void CliAnswersTest::loopbackIsNoRadio_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    QTest::newRow("detect") << QStringList{"detect"}
                            << "at any of the 18 combinations; the line echoes each frame sent";
    QTest::newRow("get") << QStringList{"get"} << "get: no radio on %1: the line echoes";
    QTest::newRow("write-table") << QStringList{"write-table", "table"}
                                 << "write-table: no radio on %1: the line echoes";
}

// A line that sends back every frame and has no radio behind it: status 1, nothing reported
// as read or written, and the message says the line echoes.
void CliAnswersTest::loopbackIsNoRadio() {
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    const QString table = WriteFile("loop.ini", TableText());
    SimProcess sim;
    QVERIFY(sim.Start(Sim("l" + QString(QTest::currentDataTag()).left(1)), {"--loopback"}));
    args.replaceInStrings(QRegularExpression("^table$"), table);
    const CtlResult r = RunCtl(args + QStringList{"-p", sim.Name(), "--json"});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(says.arg(sim.Name())), qPrintable(r.err));
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(json.value("reason-code").toString(), QStringLiteral("echo"));
    QCOMPARE(json.value("status").toInt(), 1);
    QVERIFY(!r.out.contains("written") && !r.out.contains("channel"));
    // What the loopback sent back: the check of the line, asked twice, and nothing else.
    if (args.first() != "detect") QCOMPARE(sim.Answers(), QStringList(2, kDetect));
}

void CliAnswersTest::channelZero_data() {
    QTest::addColumn<QStringList>("line");
    QTest::newRow("echoing line") << QStringList{"--echo"};
    QTest::newRow("plain line") << QStringList{};
}

// A radio on channel 0 answers the channel read with the read frame's very bytes: on a line
// that echoes, one copy is the echo and the other the answer; on one that does not, the
// answer alone. Either way the values are the radio's, and so is the table.
void CliAnswersTest::channelZero() {
    QFETCH(QStringList, line);
    SimProcess sim;
    QVERIFY(sim.Start(Sim("z" + QString(QTest::currentDataTag()).left(1)),
                      line + QStringList{"--channel", "0", "--power", "2", "--air-rate", "4800"}));
    CtlResult r = RunCtl({"get", "-p", sim.Name()});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("channel=0\npower=2 (5DB)\nair-rate=4800\n"));
    r = RunCtl({"set", "-p", sim.Name(), "channel=9"});
    QCOMPARE(r.status, 0);
    QCOMPARE(RunCtl({"get", "-p", sim.Name(), "channel"}).out, QStringLiteral("channel=9\n"));
    const QString saved = files_.filePath(QString("zero-%1.ini").arg(line.size()));
    r = RunCtl({"read-table", "-p", sim.Name(), "-o", saved});
    QCOMPARE(r.status, 0);
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("TX1=433.12500\r\n") && text.contains("RX32=444.00000\r\n"),
             text.constData());
}

// Frequency data whose digits are not decimal (a blank memory's FF FF FF FF, a stray A): the
// channels are named, status 1, nothing printed or saved. A profile's table then writes over
// them and reads back whole.
void CliAnswersTest::blankMemoryIsReported() {
    SimProcess sim;
    QVERIFY(sim.Start(Sim("b")));
    {
        TestLine line;
        QVERIFY(
            line.Open(runtime_.filePath("radiosetup/ports/" + sim.Name()), 9600, SimParity::None));
        // Channel 3 all FF; channel 5 TX 433.A2500 (a nibble above 9), RX 440.12500.
        for (const char* frame :
             {"55AA0B5803FFFFFFFFFFFFFFFF085E", "55AA0B5805433A2500440125000174"}) {
            line.Clear();
            line.Write(QByteArray::fromHex(frame));
            QVERIFY2(line.WaitForBytes(5, 3000), qPrintable(sim.Log().join("\n")));
        }
    }
    const QString saved = files_.filePath("blank.ini");
    CtlResult r = RunCtl({"read-table", "-p", sim.Name(), "-o", saved});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("read-table: the frequency data of channel 3, 5 is not decimal"),
             qPrintable(r.err));
    QVERIFY(!QFile::exists(saved));
    r = RunCtl({"read-table", "-p", sim.Name()});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());

    // A profile whose table goes in: written, then channel 3 is read back as written.
    const QString profile = WriteFile("whole.ini", TableText() + "[参数]\r\nchannel=7\r\n");
    r = RunCtl({"apply", "-p", sim.Name(), profile});
    QCOMPARE(r.status, 0);
    QCOMPARE(RunCtl({"read-table", "-p", sim.Name()}).out, TableLines().join('\n') + '\n');
}

void CliAnswersTest::slowRadioPasses_data() {
    QTest::addColumn<int>("latencyMs");
    QTest::newRow("300 ms") << 300;
    QTest::newRow("900 ms") << 900;
}

// A radio that answers every command in 300 or 900 ms is waited for: each command asked once,
// apply passes, and the radio holds the profile's values.
void CliAnswersTest::slowRadioPasses() {
    QFETCH(int, latencyMs);
    const QString profile = WriteFile("slow.ini", kSettings);
    SimProcess sim;
    QVERIFY(
        sim.Start(Sim(QString("s%1").arg(latencyMs)), {"--latency", QString::number(latencyMs)}));
    const CtlResult r = RunCtl({"apply", "-p", sim.Name(), "--json", profile});
    QCOMPARE(r.status, 0);
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(json.value("result").toString(), QStringLiteral("pass"));
    QCOMPARE(json.value("asks-repeated").toInt(-1), 0);
    QCOMPARE(json.value("line").toString(), QStringLiteral("19200 8E1"));
    // The check of the line, three sets read back, the serial line and its detect: each once.
    QCOMPARE(sim.Heard().size(), 1 + 6 + 2);
    QCOMPARE(RunCtl({"get", "-p", sim.Name(), "-b", "19200", "--parity", "even"}).out,
             QStringLiteral("channel=7\npower=2 (5DB)\nair-rate=4800\n"));
}

// One answer in nine lost: each silent command is asked again, apply passes, the record
// counts the repeated asks, and every value and channel reads back right.
void CliAnswersTest::lostAnswersAskedAgain() {
    const QString profile = WriteFile("lossy.ini", TableText() + kSettings);
    const QString record = files_.filePath("lossy.csv");
    SimProcess sim;
    QVERIFY(sim.Start(Sim("d"), {"--drop", "9"}));
    CtlResult r = RunCtl({"apply", "-p", sim.Name(), "--record", record, profile}, {}, 120000);
    QCOMPARE(r.status, 0);
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 2);
    const QStringList header = rows[0].split(',');
    const qsizetype asks = header.indexOf("asks-repeated");
    QVERIFY(asks >= 0);
    // The serial value "19200,even" is quoted and holds a comma: count from the end instead.
    const QStringList row = rows[1].split(',');
    const qsizetype fromEnd = header.size() - asks;
    QVERIFY2(row.value(row.size() - fromEnd).toInt() > 0, qPrintable(rows[1]));
    QVERIFY2(rows[1].endsWith(",pass,,,"), qPrintable(rows[1]));

    const QStringList at = {"-p", sim.Name(), "-b", "19200", "--parity", "even"};
    r = RunCtl(QStringList{"get"} + at);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("channel=7\npower=2 (5DB)\nair-rate=4800\n"));
    r = RunCtl(QStringList{"read-table"} + at);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, TableLines().join('\n') + '\n');
}

QTEST_GUILESS_MAIN(CliAnswersTest)
#include "cli_answers.moc"
