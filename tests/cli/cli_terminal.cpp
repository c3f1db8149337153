// radioctl as a technician uses it at a terminal: --trace shows every frame on the standard
// error while the standard output stays as it is, RADIOCTL_PORT stands for a missing -p, and
// the manual page says which variables the tool reads.
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "cli/trace.h"
#include "platform/commdevice.h"
#include "tests/cli_fixture.h"

namespace {
const QString kDetect = "55 AA 04 27 00 00 00 2B";
const QString kReadChannel = "55 AA 03 24 00 00 27";

// A trace line taken apart: the time, and the rest after it ("ttySIM0 sent 55 AA ...").
struct TraceLine {
    double ms = -1;
    QString rest;
};

QList<TraceLine> TraceLines(const QString& err) {
    static const QRegularExpression line(R"(^trace +(\d+\.\d) ms (.*)$)");
    QList<TraceLine> lines;
    for (const QString& text : err.split('\n', Qt::SkipEmptyParts)) {
        const auto m = line.match(text);
        if (m.hasMatch()) lines.append({m.captured(1).toDouble(), m.captured(2)});
    }
    return lines;
}

// The manual page, whole, and one of its sections (from its heading to the next); empty when
// the page cannot be read or has no such section.
QString Manual() {
    QFile file(MANUAL_PATH);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
QString ManualSection(const QString& manual, const QString& heading) {
    const qsizetype at = manual.indexOf("\n.SH " + heading + "\n");
    return at < 0 ? QString() : manual.mid(at + 1).section("\n.SH ", 0, 0);
}
}  // namespace

class CliTerminalTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void traceShowsEachFrame_data();
    void traceShowsEachFrame();
    void traceMarksWhatIsNoAnswer_data();
    void traceMarksWhatIsNoAnswer();
    void traceLeavesTheOutput_data();
    void traceLeavesTheOutput();
    void portFromTheEnvironment_data();
    void portFromTheEnvironment();
    void manualNamesTheEnvironment();
    void manualExitStatuses();

  private:
    QString Sim(const char* tag) const {
        return QStringLiteral("ttySIMt%1%2").arg(tag).arg(QCoreApplication::applicationPid());
    }
    QTemporaryDir runtime_;
};

void CliTerminalTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());  // inherited by both programs
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("RADIOCTL_PORT");
}

void CliTerminalTest::traceShowsEachFrame_data() {
    QTest::addColumn<QStringList>("sim");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QStringList>("frames");  // after the port: line, direction, bytes, meaning
    const QString detect = "9600 8N1 sent     " + kDetect + "  CMD_DETECT";
    const QString detectAnswer = "9600 8N1 received 55 AA 02 27 00 29  RPL_DETECT";
    const QStringList channel9{"--channel", "9"};
    QTest::newRow("get") << channel9 << QStringList{"get", "channel"} << "channel=9\n"
                         << QStringList{detect, detectAnswer,
                                        "9600 8N1 sent     " + kReadChannel + "  CMD_READ_CHANNEL",
                                        "9600 8N1 received 55 AA 03 24 09 00 30  RPL_CHANNEL "
                                        "channel 9"};
    QTest::newRow("set") << channel9 << QStringList{"set", "power=15DB"} << "power=4 (15DB)\n"
                         << QStringList{detect,
                                        detectAnswer,
                                        "9600 8N1 sent     55 AA 03 33 04 00 3A  CMD_SET_POWER "
                                        "level 4 (15DB)",
                                        "9600 8N1 received 55 AA 02 20 00 22  RPL_OK",
                                        "9600 8N1 sent     55 AA 03 53 00 00 56  CMD_READ_POWER",
                                        "9600 8N1 received 55 AA 03 53 04 00 5A  RPL_POWER level 4 "
                                        "(15DB)"};
    // The scan's steps, each at its own line settings; the first is not heard, and the radio
    // found at the second is asked once more there.
    const QString detectOdd = "9600 8O1 sent     " + kDetect + "  CMD_DETECT";
    const QString answerOdd = "9600 8O1 received 55 AA 02 27 00 29  RPL_DETECT";
    QTest::newRow("detect") << QStringList{"--parity", "odd"} << QStringList{"detect"}
                            << "port=%1\nbaud=9600\nparity=odd\n"
                            << QStringList{detect, detectOdd, answerOdd, detectOdd, answerOdd};
}

// Each frame sent and each answer, in order, with the milliseconds since the start rising, the
// port and its line settings, the bytes and the traffic monitor's words for them.
void CliTerminalTest::traceShowsEachFrame() {
    QFETCH(QStringList, sim);
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QFETCH(QStringList, frames);
    SimProcess radio;
    QVERIFY(radio.Start(Sim(QTest::currentDataTag()), sim));
    args << "-p" << radio.Name() << "--trace";
    const CtlResult r = RunCtl(args);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, out.contains("%1") ? out.arg(radio.Name()) : out);
    const QList<TraceLine> lines = TraceLines(r.err);
    QStringList shown;
    for (const TraceLine& line : lines) shown << line.rest;
    QStringList expected;
    for (const QString& frame : frames) expected << radio.Name() + ' ' + frame;
    QCOMPARE(shown, expected);
    for (qsizetype i = 1; i < lines.size(); ++i)
        QVERIFY2(lines[i].ms >= lines[i - 1].ms, qPrintable(r.err));
    QCOMPARE(r.err.count('\n'), lines.size());  // nothing else on the standard error
}

void CliTerminalTest::traceMarksWhatIsNoAnswer_data() {
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("flag");  // sent: written; received: the notify type
    QTest::addColumn<bool>("discarded");
    QTest::addColumn<QString>("line");
    const QByteArray readChannel = QByteArray::fromHex("55AA0324000027");
    QTest::newRow("refused write")
        << true << readChannel << 0 << false
        << "trace    1234.5 ms ttyUSB0 9600 8N1 sent     55 AA 03 24 00 00 27  CMD_READ_CHANNEL; "
           "refused by the device";
    QTest::newRow("line error alone") << false << QByteArray() << EV_LINE_ERROR << false
                                      << "trace    1234.5 ms ttyUSB0 9600 8N1 received  line error";
    QTest::newRow("discarded noise")
        << false << QByteArray::fromHex("00FF13") << 1 << true
        << "trace    1234.5 ms ttyUSB0 9600 8N1 received 00 FF 13  discarded (after a line error); "
           "no frame (bytes: 3)";
    QTest::newRow("a command code received")
        << false << QByteArray::fromHex("55AA0607050000000012") << 1 << false
        << "trace    1234.5 ms ttyUSB0 9600 8N1 received 55 AA 06 07 05 00 00 00 00 12  "
           "CMD_SET_CHANNEL channel 5 (a command code received: an echo?)";
}

// Writes the device refused, line errors, discarded packages, bytes that form no frame and a
// command's code coming back are said as the traffic monitor says them.
void CliTerminalTest::traceMarksWhatIsNoAnswer() {
    QFETCH(bool, sent);
    QFETCH(QByteArray, bytes);
    QFETCH(int, flag);
    QFETCH(bool, discarded);
    QFETCH(QString, line);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (sent)
        QCOMPARE(SentTraceLine(1234.5, "ttyUSB0 9600 8N1",
                               {data, int(bytes.size()), flag != 0, SentBy::Activity}),
                 line);
    else
        QCOMPARE(ReceivedTraceLine(1234.5, "ttyUSB0 9600 8N1",
                                   {data, int(bytes.size()), flag, discarded}),
                 line);
}

void CliTerminalTest::traceLeavesTheOutput_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");
    QTest::newRow("get --json") << QStringList{"get", "--json"}
                                << "{\"air-rate\":9600,\"channel\":9,\"power\":4}\n";
    QTest::newRow("detect --json") << QStringList{"detect", "--json"}
                                   << "{\"baud\":9600,\"parity\":\"none\",\"port\":\"%1\"}\n";
}

// With --trace the standard output is byte for byte what it is without, and parses as JSON.
void CliTerminalTest::traceLeavesTheOutput() {
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    SimProcess sim;
    QVERIFY(sim.Start(Sim("j"), {"--channel", "9"}));
    args << "-p" << sim.Name();
    const QString expected = out.contains("%1") ? out.arg(sim.Name()) : out;
    const CtlResult plain = RunCtl(args);
    QCOMPARE(plain.status, 0);
    QCOMPARE(plain.out, expected);
    const CtlResult traced = RunCtl(args + QStringList{"--trace"});
    QCOMPARE(traced.status, 0);
    QCOMPARE(traced.out, expected);
    QJsonParseError error;
    QJsonDocument::fromJson(traced.out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY2(TraceLines(traced.err).size() >= 2, qPrintable(traced.err));
    QVERIFY(TraceLines(plain.err).isEmpty());
}

void CliTerminalTest::portFromTheEnvironment_data() {
    QTest::addColumn<QString>("variable");  // "%1": the simulated radio's name
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shows");  // on the standard output, else the standard error
    QTest::addColumn<bool>("heard");     // the simulated radio heard the command
    QTest::newRow("no -p") << "%1" << QStringList{"get", "channel"} << 0 << "channel=9\n" << true;
    QTest::newRow("spaces around it")
        << " %1 " << QStringList{"get", "channel"} << 0 << "channel=9\n"
        << true;
    QTest::newRow("-p wins") << "%1" << QStringList{"get", "-p", "ttyNOPE9", "channel"} << 3
                             << "cannot open port ttyNOPE9: port ttyNOPE9 not found" << false;
    QTest::newRow("--port wins") << "ttyNOPE8" << QStringList{"get", "--port=%1", "channel"} << 0
                                 << "channel=9\n"
                                 << true;
    QTest::newRow("an empty -p wins")
        << "%1" << QStringList{"get", "-p", "", "channel"} << 2 << "-p/--port is required" << false;
    QTest::newRow("empty") << "" << QStringList{"get", "channel"} << 2 << "-p/--port is required"
                           << false;
    QTest::newRow("ports ignores it")
        << "ttyNOPE7" << QStringList{"ports"} << 0 << "%1\tsimulated radio" << false;
}

// RADIOCTL_PORT is the port of a radio command without -p; an explicit -p always wins.
void CliTerminalTest::portFromTheEnvironment() {
    QFETCH(QString, variable);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, shows);
    QFETCH(bool, heard);
    SimProcess sim;
    QVERIFY(sim.Start(Sim("e"), {"--channel", "9"}));
    for (QString& arg : args) arg.replace("%1", sim.Name());
    const CtlResult r =
        RunCtl(args, {"RADIOCTL_PORT=" + QString(variable).replace("%1", sim.Name())});
    QCOMPARE(r.status, status);
    const QString expected = QString(shows).replace("%1", sim.Name());
    QVERIFY2((status == 0 ? r.out : r.err).contains(expected), qPrintable(r.out + r.err));
    QCOMPARE(sim.Heard() == QStringList({kDetect, kReadChannel}), heard);
    if (!heard) QVERIFY(sim.Heard().isEmpty());
}

// The manual page's ENVIRONMENT section names every variable the tool reads.
void CliTerminalTest::manualNamesTheEnvironment() {
    const QString manual = Manual();
    const QString section = ManualSection(manual, "ENVIRONMENT");
    QVERIFY(!section.isEmpty());
    for (const char* name : {"RADIOCTL_PORT", "LC_ALL", "LC_MESSAGES", "LANG", "XDG_RUNTIME_DIR"})
        QVERIFY2(section.contains(QString(".B %1\n").arg(name)), name);
    QVERIFY(manual.contains(".B \\-\\-trace\n"));
}

// The manual page's EXIT STATUS section: each status of the README with a paragraph that ends
// its sentence, 130 with the three signals the program stops on.
void CliTerminalTest::manualExitStatuses() {
    const QString section = ManualSection(Manual(), "EXIT STATUS");
    QVERIFY(!section.isEmpty());
    QStringList statuses;
    for (const QString& item : section.split("\n.TP\n").mid(1)) {
        const QString status = item.section('\n', 0, 0);
        const QString text = item.section('\n', 1).trimmed();
        statuses << status;
        QVERIFY2(text.endsWith('.') || text.endsWith(").") || text.endsWith(".\")"),
                 qPrintable(status + ": " + text));
        if (status == ".B 130")
            for (const char* stop : {"Ctrl+C", "SIGTERM", "SIGHUP"})
                QVERIFY2(text.contains(stop), stop);
    }
    QCOMPARE(statuses, QStringList({".B 0", ".B 1", ".B 2", ".B 3", ".B 130"}));
}

QTEST_GUILESS_MAIN(CliTerminalTest)
#include "cli_terminal.moc"
