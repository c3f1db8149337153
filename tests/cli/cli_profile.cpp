// radioctl apply reads a profile strictly: every fault in it is refused with status 2 before
// the first frame, naming the file, the line, what was found and what was expected; a profile
// typed in a common editor (UTF-8, no byte-order mark) applies every parameter.
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "tests/cli_fixture.h"

class CliProfileTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void refusedBeforeTheFirstFrame_data();
    void refusedBeforeTheFirstFrame();
    void encodings_data();
    void encodings();
    void readmeProfileTypedInAnEditor();
    void tableSavedIntoATypedProfile();

  private:
    QString Write(const QString& name, const QByteArray& bytes);
    QString Sim(const char* tag) const {
        return QStringLiteral("ttySIMp%1%2").arg(tag).arg(QCoreApplication::applicationPid());
    }
    QTemporaryDir runtime_;
    QTemporaryDir files_;
};

void CliProfileTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

QString CliProfileTest::Write(const QString& name, const QByteArray& bytes) {
    const QString path = files_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

// text: the profile, written in UTF-8 unless gbk; message: what follows "<file> " on the
// standard error.
void CliProfileTest::refusedBeforeTheFirstFrame_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("gbk");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("message");
    const QString en = "en_US.UTF-8";
    QTest::newRow("unknown setting")
        << "[参数]\nchannel=7\nfoo=bar\n"
        << false << en
        << "line 3: unknown setting 'foo' (expected one of channel, power, air-rate, mode, "
           "frame-head, serial)";
    QTest::newRow("misspelt setting, code page 936")
        << "[公司]\r\n名称=Zantrovel\r\n[参数]\r\npower=2\r\nchanel=9\r\n"
        << true << en << "line 5: unknown setting 'chanel' (did you mean 'channel'?)";
    QTest::newRow("misspelt, dash left out")
        << "[参数]\nairrate=4800\n"
        << false << en << "line 2: unknown setting 'airrate' (did you mean 'air-rate'?)";
    QTest::newRow("unknown section with keys")
        << "[参数]\nchannel=7\n\n[parameters]\npower=2\n"
        << false << en
        << "line 4: unknown section [parameters] holds keys (expected [参数], [TX], [RX] or "
           "[公司])";
    QTest::newRow("key given twice")
        << "[参数]\nchannel=7\npower=2\nChannel=9\n"
        << false << en << "line 4: 'Channel' given twice (first on line 2)";
    QTest::newRow("table key given twice")
        << "[TX]\nTX1=433.12500\ntx1=433.25000\n[参数]\npower=2\n"
        << false << en << "line 3: 'tx1' given twice (first on line 2)";
    QTest::newRow("section given twice")
        << "[参数]\nchannel=7\n[TX]\nTX1=433.12500\n[参数]\npower=2\n"
        << false << en << "line 5: section [参数] given twice (first on line 1)";
    QTest::newRow("value out of range")
        << "[参数]\nchannel=300\n"
        << false << en
        << "line 2: bad setting: channel=300 (channel takes a decimal number 0..255)";
    QTest::newRow("hexadecimal channel")
        << "[参数]\nchannel=0x10\n"
        << false << en
        << "line 2: bad setting: channel=0x10 (channel takes a decimal number 0..255)";
    QTest::newRow("empty value") << "[参数]\npower=\n"
                                 << false << en
                                 << "line 2: bad setting: power= (power takes 1..4, or 0DB, 5DB, "
                                    "10DB, 15DB)";
    QTest::newRow("hexadecimal channel, simplified")
        << "[参数]\nchannel=$10\n"
        << false << "zh_CN.UTF-8"
        << "第 2 行: 参数无效: channel=$10 (channel 为十进制数 0..255)";
    QTest::newRow("no equals sign") << "[参数]\nchannel 7\n"
                                    << false << en << "line 2: 'channel 7' is not key=value";
    QTest::newRow("before any section")
        << "channel=7\n[参数]\npower=2\n"
        << false << en
        << "line 1: 'channel=7' stands before any section (settings go under [参数])";
    QTest::newRow("channel past the table")
        << "[TX]\nTX33=433.12500\n[参数]\npower=2\n"
        << false << en << "line 2: unknown key 'TX33' in [TX] (expected TX1 to TX32)";
    QTest::newRow("channel with a leading zero")
        << "[参数]\npower=2\n[Rx]\nRx05=440.12500\n"
        << false << en << "line 4: unknown key 'Rx05' in [Rx] (expected RX1 to RX32)";
    QTest::newRow("simplified chinese") << "[参数]\nchanel=9\n"
                                        << false << "zh_CN.UTF-8"
                                        << "第 2 行: 未知参数 'chanel' (是否应为 'channel'?)";
    QTest::newRow("traditional chinese") << "[参数]\nchannel=7\nchannel=8\n"
                                         << false << "zh_TW.UTF-8"
                                         << "第 3 行: 'channel' 出現了兩次 (第一次在第 2 行)";
}

void CliProfileTest::refusedBeforeTheFirstFrame() {
    QFETCH(QString, text);
    QFETCH(bool, gbk);
    QFETCH(QString, lang);
    QFETCH(QString, message);
    const QByteArray bytes = gbk ? QByteArray(QStringEncoder("GBK").encode(text)) : text.toUtf8();
    const QString profile = Write("refused.ini", bytes);
    QVERIFY(!profile.isEmpty());
    SimProcess sim;
    QVERIFY(sim.Start(Sim("r")));
    const CtlResult r = RunCtl({"apply", "-p", sim.Name(), profile}, {"LANG=" + lang});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, "radioctl: " + profile + ' ' + message + '\n');
    QCOMPARE(sim.Heard(), QStringList());
    QCOMPARE(sim.Unheard(), QStringList());
}

// The encoding: a UTF-8 mark, or valid UTF-8 holding bytes above 0x7F, is UTF-8; anything else
// code page 936. A profile with nothing to apply is refused too.
void CliProfileTest::encodings_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QByteArray parameters = "channel=7\r\n";
    QTest::newRow("code page 936") << QByteArray("[\xB2\xCE\xCA\xFD]\r\n") + parameters << 0 << "";
    QTest::newRow("UTF-8 with a mark")
        << QByteArray("\xEF\xBB\xBF[\xE5\x8F\x82\xE6\x95\xB0]\r\n") + parameters << 0 << "";
    QTest::newRow("UTF-8 without a mark")
        << QByteArray("[\xE5\x8F\x82\xE6\x95\xB0]\n") + parameters << 0 << "";
    // One byte that is not UTF-8, in a comment: the whole file is read in code page 936, where
    // the UTF-8 bytes of 参数 are another name.
    QTest::newRow("not all UTF-8")
        << QByteArray("[\xE5\x8F\x82\xE6\x95\xB0]\n") + parameters + "; \xFF\n"
        << 2 << "line 1: unknown section [鍙傛暟] holds keys";
    QTest::newRow("nothing to apply")
        << QByteArray("[\xB9\xAB\xCB\xBE]\r\n\xC3\xFB\xB3\xC6=Zantrovel\r\n") << 2
        << "the profile holds nothing to apply";
}

void CliProfileTest::encodings() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString profile = Write("encoded.ini", bytes);
    SimProcess sim;
    QVERIFY(sim.Start(Sim("e")));
    const CtlResult r = RunCtl({"apply", "-p", sim.Name(), profile});
    QCOMPARE(r.status, status);
    if (status == 0) {
        // After the check of the line (the detect command), the profile's first setting.
        QCOMPARE(sim.Heard().value(0), QStringLiteral("55 AA 04 27 00 00 00 2B"));
        QCOMPARE(sim.Heard().value(1), QStringLiteral("55 AA 06 07 07 00 00 00 00 14"));
    } else {
        QVERIFY2(r.err.startsWith("radioctl: " + profile) && r.err.contains(message),
                 qPrintable(r.err));
        QCOMPARE(sim.Heard(), QStringList());
    }
}

// The README's profile as a person types it into a Linux editor: UTF-8, no mark, LF line ends.
void CliProfileTest::readmeProfileTypedInAnEditor() {
    QFile readme(README_PATH);
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const QRegularExpression block(R"(```ini\n(.*?)```)",
                                   QRegularExpression::DotMatchesEverythingOption);
    const QString example = block.match(text).captured(1);
    QVERIFY2(example.contains("[参数]"), qPrintable(example));
    const QString profile = Write("profile.ini", example.toUtf8());
    SimProcess sim;
    QVERIFY(sim.Start(Sim("m")));
    const CtlResult r = RunCtl({"apply", "-p", sim.Name(), "--json", profile});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains("\"result\":\"pass\""), qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains("\"settings\":{\"air-rate\":4800,\"channel\":7,\"power\":2,"
                            "\"serial\":\"9600,none\"}"),
             qPrintable(r.out));
    // Each parameter set: channel 7, power 2, air rate 4800, serial 9600 none.
    const QStringList heard = sim.Heard();
    for (const char* frame : {"55 AA 06 07 07 00 00 00 00 14", "55 AA 03 33 02 00 38",
                              "55 AA 04 20 05 48 00 71", "55 AA 03 28 00 00 2B"}) {
        QVERIFY2(heard.contains(frame), frame);
    }
}

// read-table -o into a profile typed as UTF-8 writes UTF-8 too: the file stays one encoding,
// its parameters stay as typed, and it still applies.
void CliProfileTest::tableSavedIntoATypedProfile() {
    const QByteArray typed = "[参数]\nchannel=7\npower=2\n";
    const QString profile = Write("typed.ini", typed);
    SimProcess sim;
    QVERIFY(sim.Start(Sim("t")));
    CtlResult r = RunCtl({"read-table", "-p", sim.Name(), "-o", profile});
    QCOMPARE(r.status, 0);
    QFile file(profile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QVERIFY2(saved.startsWith(typed), saved.constData());
    // [公司] 名称=Zantrovel in UTF-8
    QVERIFY(
        saved.contains("\n[\xE5\x85\xAC\xE5\x8F\xB8]\r\n\xE5\x90\x8D\xE7\xA7\xB0=Zantrovel\r\n"));
    QVERIFY(saved.contains("\r\nTX1=433.12500\r\n"));
    QVERIFY(!saved.startsWith("\xEF\xBB\xBF"));
    r = RunCtl({"apply", "-p", sim.Name(), profile});
    QCOMPARE(r.status, 0);
}

QTEST_GUILESS_MAIN(CliProfileTest)
#include "cli_profile.moc"
