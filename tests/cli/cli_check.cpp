// radioctl check and export against the simulated radio: a radio compared with a profile
// without a frame that sets or writes, and a radio's setup copied to another through a profile.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "tests/cli_fixture.h"
#include "tests/testfiles.h"

namespace {

// The codes of the frames a check may send: detect, the three reads, the frequency read.
const QStringList kReadFrames = {"55 AA 04 27 00 00 00 2B", "55 AA 03 24 00 00 27",
                                 "55 AA 03 53 00 00 56", "55 AA 03 23 00 00 26"};

}  // namespace

class CliCheckTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void checkSendsOnlyReads_data();
    void checkSendsOnlyReads();
    void exportCheckApplyCheck();
    void repeatChecksEachRadio();

  private:
    QString Port(const char* tag) const {
        return QString("ttySIMc%1%2").arg(tag).arg(QCoreApplication::applicationPid());
    }
    QString WriteProfile(const QString& name, const QString& parameters, double tx5);
    QTemporaryDir runtime_;
    QTemporaryDir files_;
};

void CliCheckTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

// A profile in code page 936: the parameters given, channel n's pair 450 + n * 0.025 and
// 460 + n * 0.025 MHz, but channel 5's transmit frequency tx5.
QString CliCheckTest::WriteProfile(const QString& name, const QString& parameters, double tx5) {
    QString text = "[参数]\r\n" + parameters + "[TX]\r\n";
    for (int n = 1; n <= 32; ++n)
        text += QString("TX%1=%2\r\n").arg(n).arg(n == 5 ? tx5 : 450.0 + n * 0.025, 0, 'f', 5);
    text += "[RX]\r\n";
    for (int n = 1; n <= 32; ++n)
        text += QString("RX%1=%2\r\n").arg(n).arg(460.0 + n * 0.025, 0, 'f', 5);
    const QString path = files_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(QStringEncoder("GBK").encode(text));
    return path;
}

void CliCheckTest::checkSendsOnlyReads_data() {
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<double>("tx5");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("differences");  // as printed, one line each
    QTest::addColumn<QString>("json");         // the differences as --json gives them
    QTest::addColumn<QString>("recorded");     // the record row's end

    const QString same = "channel=7\r\npower=2\r\nair-rate=4800\r\nserial=9600,none\r\n";
    QTest::newRow("matches") << same << 450.125 << 0 << ""
                             << "[]"
                             << ",check-pass,,,";
    QTest::newRow("a channel and a setting differ")
        << "channel=9\r\npower=2\r\nair-rate=4800\r\nserial=9600,none\r\n"
        << 450.5 << 1 << "channel: profile 9, radio 7\nTX5: profile 450.50000, radio 450.12500\n"
        << R"([{"field":"channel","profile":"9","radio":"7"},)"
           R"({"field":"TX5","profile":"450.50000","radio":"450.12500"}])"
        << ",check-fail,mismatch,\"channel: profile 9, radio 7; TX5: profile 450.50000, radio "
           "450.12500\",";
}

// The radio is set up from the matching profile first; then a check against the row's profile
// says what differs, sends no set or write, and leaves a record row of its own kind.
void CliCheckTest::checkSendsOnlyReads() {
    QFETCH(QString, parameters);
    QFETCH(double, tx5);
    QFETCH(int, status);
    QFETCH(QString, differences);
    QFETCH(QString, json);
    QFETCH(QString, recorded);
    SimProcess sim;
    QVERIFY(sim.Start(Port("a")));
    const QString set = WriteProfile(
        "set.ini", "channel=7\r\npower=2\r\nair-rate=4800\r\nserial=9600,none\r\n", 450.125);
    const CtlResult applied = RunCtl({"apply", "-p", sim.Name(), set});
    QVERIFY2(applied.status == 0, qPrintable(applied.out + applied.err));

    const QString profile = WriteProfile("check.ini", parameters + "mode=transparent\r\n", tx5);
    const QString record = files_.filePath(QString("check-%1.csv").arg(QTest::currentDataTag()));
    const qsizetype before = sim.Heard().size();
    const CtlResult r = RunCtl({"check", "-p", sim.Name(), "--record", record, profile});
    QCOMPARE(r.status, status);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY2(r.out.startsWith(differences + "not checked (the radio cannot report it): mode\n"),
             qPrintable(r.out));
    const QString result = status == 0 ? " pass" : " fail: 2 differences";
    QVERIFY2(lines.last().endsWith(sim.Name() + " 9600 8N1" + result), qPrintable(lines.last()));

    const QStringList heard = sim.Heard().mid(before);
    QCOMPARE(heard.size(), 36);
    QCOMPARE(heard.mid(0, 4), kReadFrames);
    for (int n = 1; n <= 32; ++n)
        QVERIFY2(heard[3 + n].startsWith(
                     QString("55 AA 04 59 %1 00 ").arg(n, 2, 16, QChar('0')).toUpper()),
                 qPrintable(heard[3 + n]));

    const QStringList rows = QString::fromUtf8(ReadAll(record)).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 2);
    QVERIFY2(rows[1].endsWith(",9600 8N1,,,,,,,32 checked,0" + recorded), qPrintable(rows[1]));

    const CtlResult j = RunCtl({"check", "-p", sim.Name(), "--json", profile});
    QCOMPARE(j.status, status);
    const QJsonObject o = QJsonDocument::fromJson(j.out.toUtf8()).object();
    QCOMPARE(o["result"].toString(), status == 0 ? "pass" : "fail");
    QCOMPARE(
        QString::fromUtf8(QJsonDocument(o["differences"].toArray()).toJson(QJsonDocument::Compact)),
        json);
    QCOMPARE(o["not-checked"].toArray(), QJsonArray{"mode"});
    QCOMPARE(sim.Heard().mid(before).filter(QRegularExpression("^55 AA .. (07|33|20|28|58)")),
             QStringList{});
}

// A radio copied: its export (replacing an older file whole) checks against itself, is applied
// to a second radio, and that one then checks against it too.
void CliCheckTest::exportCheckApplyCheck() {
    SimProcess first, second;
    QVERIFY(first.Start(Port("f"), {"--channel", "12", "--power", "3", "--air-rate", "2400"}));
    QVERIFY(second.Start(Port("s")));
    const QString profile = files_.filePath("copied.ini");
    {
        QFile old(profile);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(9000, 'x'));
    }
    const CtlResult exported = RunCtl({"export", "-p", first.Name(), "-o", profile});
    QVERIFY2(exported.status == 0, qPrintable(exported.err));
    QCOMPARE(exported.out, "saved=" + profile +
                               "\nchannel=12\npower=3 (10DB)\nair-rate=2400\nserial=9600,none\n");
    const QByteArray bytes = ReadAll(profile);
    // "[参数]" in code page 936, CRLF line ends, nothing of the old file left.
    QVERIFY(bytes.startsWith(QByteArray::fromHex("5BB2CECAFD5D0D0A") +
                             "channel=12\r\npower=3\r\nair-rate=2400\r\nserial=9600,none\r\n"));
    QVERIFY(!bytes.contains('x'));
    QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
    QCOMPARE(first.Heard().filter(QRegularExpression("^55 AA .. (07|33|20|28|58)")), QStringList{});

    QCOMPARE(RunCtl({"check", "-p", first.Name(), profile}).status, 0);
    const CtlResult differs = RunCtl({"check", "-p", second.Name(), profile});
    QCOMPARE(differs.status, 1);
    QVERIFY2(differs.out.contains("channel: profile 12, radio 1\n"), qPrintable(differs.out));
    const CtlResult applied = RunCtl({"apply", "-p", second.Name(), profile});
    QVERIFY2(applied.status == 0, qPrintable(applied.out + applied.err));
    const CtlResult checked = RunCtl({"check", "-p", second.Name(), profile});
    QVERIFY2(checked.status == 0, qPrintable(checked.out + checked.err));
    QVERIFY(checked.out.endsWith(" pass\n"));
}

// A station that only checks: two radios swapped on an open line, a row each, the second with
// its difference; the totals at Ctrl+C and status 1, as one radio failed.
void CliCheckTest::repeatChecksEachRadio() {
    SimProcess sim;
    QVERIFY(sim.Start(Port("r")));
    const QString profile = files_.filePath("settings.ini");
    {
        QFile file(profile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringEncoder("GBK").encode("[参数]\r\nchannel=1\r\npower=4\r\n"));
    }
    const QString record = files_.filePath("station.csv");
    auto rows = [&] {
        return QString::fromUtf8(ReadAll(record)).split("\r\n", Qt::SkipEmptyParts).mid(1);
    };
    QProcess ctl;
    ctl.start(RADIOCTL_PATH, {"check", "-p", sim.Name(), "--repeat", "--record", record, profile});
    QVERIFY(ctl.waitForStarted());
    QVERIFY2(QTest::qWaitFor([&] { return rows().size() == 1; }, 30000),
             qPrintable(QString::fromUtf8(ctl.readAllStandardError())));
    sim.Control("swap 500 channel=9");
    QVERIFY2(QTest::qWaitFor([&] { return rows().size() == 2; }, 30000),
             qPrintable(QString::fromUtf8(ctl.readAllStandardError())));
    QCOMPARE(::kill(pid_t(ctl.processId()), SIGINT), 0);
    QVERIFY(ctl.waitForFinished(10000));
    QCOMPARE(ctl.exitCode(), 1);
    const QStringList r = rows();
    QVERIFY2(r[0].endsWith(",9600 8N1,,,,,,,,0,check-pass,,,"), qPrintable(r[0]));
    QVERIFY2(
        r[1].endsWith(",9600 8N1,,,,,,,,0,check-fail,mismatch,\"channel: profile 1, radio 9\","),
        qPrintable(r[1]));
    const QString err = QString::fromUtf8(ctl.readAllStandardError());
    QVERIFY2(err.contains("2 radios: 1 passed, 1 failed"), qPrintable(err));
    QCOMPARE(sim.Heard().filter(QRegularExpression("^55 AA .. (07|33|20|28|58)")), QStringList{});
    QCOMPARE(sim.Heard().filter(QRegularExpression("^55 AA 04 59")), QStringList{});  // no table
}

QTEST_MAIN(CliCheckTest)
#include "cli_check.moc"
