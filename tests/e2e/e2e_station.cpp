// The station window against four simulated radios on real pseudo-terminals: opened from the
// Tools menu, its profile, ports and record chosen and Start clicked with the mouse and the
// keyboard, every tile followed to its result, and the record read back (a CSV file, an SQLite
// database, a server that does not answer).

#define QTEST_QPA_MOUSE_HANDLING  // clicks go through the window system, which a modal box blocks
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/stationtile.h"
#include "app/stationwindow.h"
#include "link/codes.h"
#include "records/store.h"
#include "tests/boxreader.h"
#include "tests/e2efixture.h"
#include "tests/testfiles.h"

namespace {
constexpr int kRadios = 4;
constexpr int kRunMs = 30000;  // four radios set up at once; loose for a loaded machine

// The channel 7 set of the profile, as a radio hears it.
const QByteArray kSetChannel7 = QByteArray::fromHex("55AA0607070000000014");

// The record's columns, in their order.
const QString kHeader =
    "unit,operator,station,tool-version,profile,profile-sha256,adapter-serial,slot,duration-ms,"
    "end,hook,id,time,port,line,channel,power,air-rate,mode,frame-head,serial,table,"
    "asks-repeated,result,reason-code,reason,retry-of";

// What a tile's state reads in each language, and the day's line of four radios that passed.
struct Words {
    QString pass, asking, start, fourPassed;
};
Words WordsOf(int lang) {
    switch (lang) {
        case 1:
            return {"通過", "放上電臺後確認", "開始(&S)",
                    "今日 bench-1: 共 4 臺, 4 臺通過, 4 個產品, 一次通過率 100.0%"};
        case 2:
            return {"PASS", "put a radio on, confirm", "&Start",
                    "today at bench-2: 4 radios, 4 passed, 4 units, first-pass yield 100.0%"};
        default:
            return {"通过", "放上电台后确认", "开始(&S)",
                    "今日 bench-0: 共 4 台, 4 台通过, 4 个产品, 一次通过率 100.0%"};
    }
}

// A time of today (or of a day before) in the station's local time with its offset, as a
// finished radio's row has it.
QString LocalTime(int daysBefore, int second) {
    const QDateTime t(QDate::currentDate().addDays(-daysBefore), QTime(0, 0).addSecs(second));
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

RecordRow EarlierRow(int daysBefore, int second, const QString& station, const QString& unit,
                     const QString& result) {
    RecordRow row;
    row.id = NewRowId();
    row.start = row.end = LocalTime(daysBefore, second);
    row.station = station;
    row.unit = unit;
    row.result = result;
    row.profile = QStringLiteral("line.ini");
    row.port = QStringLiteral("ttyUSB0");
    return row;
}

void Shot(QWidget& window, const QString& name) {
    const QString dir = qEnvironmentVariable("RADIOSETUP_SHOT_DIR");
    if (!dir.isEmpty()) QVERIFY(window.grab().save(QDir(dir).filePath(name + ".png")));
}

void Tick(QListWidget* list, const QString& port) {
    const QList<QListWidgetItem*> items = list->findItems(port, Qt::MatchExactly);
    QVERIFY2(items.size() == 1, qPrintable(port + " is not listed"));
    list->scrollToItem(items.first());  // as a person scrolls a long list to the port
    const QRect rect = list->visualItemRect(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(items.first()->checkState(), Qt::Checked);
}

void TypeInto(QLineEdit* edit, const QString& text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// A CSV row's id (the twelfth column, before any quoted one) and its retry-of (the last).
QString RowId(const QString& row) {
    return row.section(',', 11, 11);
}
QString RetryOf(const QString& row) {
    return row.section(',', -1);
}

}  // namespace

class E2eStationTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void fourRadiosPass_data();
    void fourRadiosPass();
    void confirmedByTyping();
    void failedRadioStaysUntilTakenOff_data();
    void failedRadioStaysUntilTakenOff();
    void portLostShowsFail();
    void checkFailsWithTheDifferences();
    void dayCountsFromTheRecord();
    void serverDownRecordedLater();
    void mainWindowsOpenPortRefused();
    void pathPatternServesEachDeviceOnce();
    void closingStopsEverySlot_data();
    void closingStopsEverySlot();

  private:
    // The fixture's radio and three more, their names sharing the fixture's as a prefix.
    bool StartMoreRadios(E2eFixture& f);
    StationWindow* OpenStation(E2eFixture& f);
    // All four radios on, the station window open and the profile typed into it.
    bool ReadyWithProfile(E2eFixture& f, StationWindow** station);
    QString Profile();
    QStringList Rows(const QString& record);
    QStringList Names(const E2eFixture& f) const;
    QTemporaryDir files_;
    std::vector<std::unique_ptr<RadioSim>> more_;
};

void E2eStationTest::initTestCase() {
    QVERIFY(files_.isValid());
    // The spool of a server that does not answer, away from the user's own.
    qputenv("XDG_STATE_HOME", files_.filePath("state").toLocal8Bit());
}

bool E2eStationTest::StartMoreRadios(E2eFixture& f) {
    more_.clear();
    for (int i = 1; i < kRadios; ++i) {
        auto sim = std::make_unique<RadioSim>();
        sim->SetStrictParity(true);
        if (!sim->Start(f.name + QString::number(i))) return false;
        more_.push_back(std::move(sim));
    }
    return true;
}

QStringList E2eStationTest::Names(const E2eFixture& f) const {
    QStringList names{f.name};
    for (const auto& sim : more_) names << sim->Name();
    return names;
}

QString E2eStationTest::Profile() {
    const QString path = files_.filePath("station.ini");
    const QByteArray bytes =
        QStringEncoder("GBK").encode("[参数]\r\nchannel=7\r\npower=2\r\nair-rate=4800\r\n");
    return WriteAll(path, bytes) ? path : QString();
}

QStringList E2eStationTest::Rows(const QString& record) {
    return QString::fromUtf8(ReadAll(record)).split("\r\n", Qt::SkipEmptyParts);
}

// The Tools menu's item, clicked; the window shown with the ports listed then.
StationWindow* E2eStationTest::OpenStation(E2eFixture& f) {
    ClickMenuItem(*f.form, f.form->ToolsMenu, f.form->StationItem);
    auto* station = qobject_cast<StationWindow*>(f.form->Tool("station"));
    if (!station || !QTest::qWaitForWindowExposed(station)) return nullptr;
    // The window manager's part: the window just shown is the active one.
    QApplication::setActiveWindow(station);
    return QTest::qWaitForWindowActive(station) ? station : nullptr;
}

bool E2eStationTest::ReadyWithProfile(E2eFixture& f, StationWindow** station) {
    if (!f.started || !StartMoreRadios(f)) return false;
    *station = OpenStation(f);
    if (!*station) return false;
    TypeInto((*station)->ProfileEdit, Profile());
    return true;
}

void E2eStationTest::fourRadiosPass_data() {
    QTest::addColumn<uint>("langId");
    QTest::addColumn<int>("lang");
    QTest::newRow("简体中文") << 2052u << 0;
    QTest::newRow("繁體中文") << 1028u << 1;
    QTest::newRow("English") << 1033u << 2;
}

// Profile through its Browse button, the four ports ticked, the record typed, Start clicked:
// every tile ends in pass, every radio heard the profile's channel set, and the record holds a
// header and one row per radio.
void E2eStationTest::fourRadiosPass() {
    QFETCH(uint, langId);
    QFETCH(int, lang);
    E2eFixture f{uint16_t(langId)};
    QVERIFY2(f.started, qPrintable(f.sim.ErrorString()));
    QVERIFY(StartMoreRadios(f));
    f.dialogs.OpenPath = Profile();
    const QString record = files_.filePath(QStringLiteral("station-%1.csv").arg(lang));
    StationWindow* station = OpenStation(f);
    QVERIFY(station);
    QCOMPARE(station->StartButton->text(), WordsOf(lang).start);

    QTest::mouseClick(station->ProfileBrowse, Qt::LeftButton);
    QCOMPARE(station->ProfileEdit->text(), f.dialogs.OpenPath);
    for (const QString& port : Names(f)) Tick(station->PortList, port);
    TypeInto(station->RecordEdit, record);
    TypeInto(station->OperatorEdit, QStringLiteral("op-7"));
    TypeInto(station->StationEdit, QStringLiteral("bench-%1").arg(lang));
    QTest::mouseClick(station->StartButton, Qt::LeftButton);

    QTRY_COMPARE(station->Tiles().size(), kRadios);
    for (StationTile* tile : station->Tiles())
        QTRY_VERIFY_WITH_TIMEOUT(tile->CurrentState() == StationTile::State::Pass, kRunMs);
    for (StationTile* tile : station->Tiles()) {
        QCOMPARE(tile->StateText(), WordsOf(lang).pass);
        QVERIFY2(tile->CountsText().contains(u'1'), qPrintable(tile->CountsText()));
    }
    QVERIFY(f.sim.State().channel == 7);
    for (const auto& sim : more_) {
        QCOMPARE(int(sim->State().channel), 7);
        QCOMPARE(sim->Received(CMD_SET_CHANNEL).size(), 1);
        QCOMPARE(sim->Received(CMD_SET_CHANNEL).first().bytes, kSetChannel7);
    }
    Shot(*station, QStringLiteral("station-%1").arg(lang));
    QTest::mouseClick(station->StopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!station->Running(), 5000);

    QCOMPARE(station->Day->text(), WordsOf(lang).fourPassed);

    QStringList rows = Rows(record);
    QCOMPARE(rows.size(), 1 + kRadios);
    QCOMPARE(rows.first().remove(QChar(0xFEFF)), kHeader);
    const QString sha256 =
        QCryptographicHash::hash(ReadAll(f.dialogs.OpenPath), QCryptographicHash::Sha256).toHex();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QStringList ports, ids;
    for (const QString& row : rows.mid(1)) {
        const QStringList cells = row.split(u',');
        QCOMPARE(cells.size(), 27);
        // No unit was given; a pseudo-terminal has no USB adapter.
        QCOMPARE(cells.mid(0, 8),
                 (QStringList{"", "op-7", QStringLiteral("bench-%1").arg(lang), RADIOSETUP_VERSION,
                              f.dialogs.OpenPath, sha256, "", ""}));
        QVERIFY2(cells[8].toLongLong() > 0, qPrintable(cells[8]));
        QVERIFY2(cells[9].startsWith(today) && cells[12].startsWith(today), qPrintable(row));
        QCOMPARE(cells[10], QString());
        ids << cells[11];
        ports << cells[13];
        QCOMPARE(cells.mid(14, 4), (QStringList{"9600 8N1", "7", "2 (5DB)", "4800"}));
        QCOMPARE(cells.mid(23), (QStringList{"pass", "", "", ""}));
    }
    ids.removeDuplicates();
    QCOMPARE(ids.size(), kRadios);
    ports.sort();
    QStringList expected = Names(f);
    expected.sort();
    QCOMPARE(ports, expected);
}

// With confirmation before each radio, a slot waits until a line is typed into its tile's
// field and Enter pressed (as a barcode scanner does); the slot not confirmed touches no radio.
// The radio's PASS stays while it is on; the next radio is asked for once it is taken off.
void E2eStationTest::confirmedByTyping() {
    E2eFixture f(1033);
    StationWindow* station = nullptr;
    QVERIFY2(ReadyWithProfile(f, &station), qPrintable(f.sim.ErrorString()));
    Tick(station->PortList, f.name);
    Tick(station->PortList, more_[0]->Name());
    const QString record = files_.filePath(QStringLiteral("ask.csv"));
    TypeInto(station->RecordEdit, record);
    QTest::mouseClick(station->AskChoice, Qt::LeftButton);
    QVERIFY(station->AskChoice->isChecked());
    QTest::mouseClick(station->StartButton, Qt::LeftButton);
    QTRY_COMPARE(station->Tiles().size(), 2);
    for (StationTile* tile : station->Tiles())
        QTRY_COMPARE_WITH_TIMEOUT(tile->StateText(), WordsOf(2).asking, 5000);
    QTest::qWait(300);
    QCOMPARE(f.sim.Received().size(), 0);
    // A port the station holds is in use for the main window.
    QVERIFY(f.PickSimPort());
    QTest::mouseClick(f.form->Button(1), Qt::LeftButton);
    QVERIFY(!f.device.Active());
    QCOMPARE(f.box.Texts,
             QStringList{f.name + " is in use by the production station: stop it there first"});

    StationTile* second = station->Tiles()[1];
    QCOMPARE(second->Port(), more_[0]->Name());
    QTest::mouseClick(second->AskField(), Qt::LeftButton);
    QTest::keyClicks(second->AskField(), QStringLiteral("SN-000123"));
    QTest::keyClick(second->AskField(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(second->CurrentState() == StationTile::State::Pass, kRunMs);
    // The radio stays on the jig: its PASS stays, and no next radio is asked for.
    QTest::qWait(1500);
    QCOMPARE(second->StateText(), WordsOf(2).pass);
    QCOMPARE(second->AskField()->text(), QString());
    QCOMPARE(second->UnitText(), QStringLiteral("unit SN-000123"));
    QCOMPARE(int(more_[0]->State().channel), 7);
    QCOMPARE(station->Tiles()[0]->CurrentState(), StationTile::State::Asking);
    QCOMPARE(f.sim.Received().size(), 0);
    Shot(*station, QStringLiteral("station-ask"));
    // The tiles follow the language chosen in the main window.
    ClickMenuItem(*f.form, f.form->N1, f.form->N2);
    QCOMPARE(second->StateText(), WordsOf(0).pass);
    QCOMPARE(station->Tiles()[0]->StateText(), WordsOf(0).asking);
    QCOMPARE(station->StartButton->text(), WordsOf(0).start);
    QCOMPARE(second->UnitText(), QStringLiteral("产品 SN-000123"));
    // Taken off: only now is the next radio asked for.
    more_[0]->Swap(5000, more_[0]->State());
    QTRY_COMPARE_WITH_TIMEOUT(second->StateText(), WordsOf(0).asking, 5000);
    QTest::mouseClick(station->StopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!station->Running(), 5000);
    // The unit scanned is the row's, at the front of it.
    const QStringList rows = Rows(record);
    QCOMPARE(rows.size(), 2);
    QVERIFY2(rows[1].startsWith("SN-000123,"), qPrintable(rows[1]));
    QCOMPARE(rows[1].split(u',').value(13), more_[0]->Name());
}

void E2eStationTest::failedRadioStaysUntilTakenOff_data() {
    QTest::addColumn<bool>("ask");
    QTest::newRow("one radio after another") << false;
    QTest::newRow("confirm before each radio") << true;
}

// A radio that answers the detect command but ignores the channel set fails once and shows
// FAIL with why for as long as it is on, however long: one row. Retry (clicked, then by its
// access key) sets the same radio up again, a row each. Taken off, it is replaced by a radio
// that passes (or, with confirmation, the next radio is asked for).
void E2eStationTest::failedRadioStaysUntilTakenOff() {
    QFETCH(bool, ask);
    E2eFixture f(1033);
    f.sim.State().ignored = {CMD_SET_CHANNEL};
    StationWindow* station = nullptr;
    QVERIFY2(ReadyWithProfile(f, &station), qPrintable(f.sim.ErrorString()));
    Tick(station->PortList, f.name);
    const QString record = files_.filePath(QStringLiteral("once-%1.csv").arg(ask));
    TypeInto(station->RecordEdit, record);
    if (ask) QTest::mouseClick(station->AskChoice, Qt::LeftButton);
    QTest::mouseClick(station->StartButton, Qt::LeftButton);
    QTRY_COMPARE(station->Tiles().size(), 1);
    StationTile* tile = station->Tiles()[0];
    if (ask) {
        QTRY_COMPARE_WITH_TIMEOUT(tile->StateText(), WordsOf(2).asking, 5000);
        QTest::keyClicks(tile->AskField(), QStringLiteral("SN-9"));
        QTest::keyClick(tile->AskField(), Qt::Key_Return);
    }
    QTRY_VERIFY_WITH_TIMEOUT(tile->CurrentState() == StationTile::State::Fail, kRunMs);
    QTest::qWait(4000);  // left on the jig
    QCOMPARE(tile->StateText(), QStringLiteral("FAIL"));
    QCOMPARE(tile->ReasonText(), QStringLiteral("no answer from the radio"));
    QCOMPARE(Rows(record).size(), 1 + 1);
    QCOMPARE(f.sim.Received(CMD_SET_CHANNEL).size(), 2);  // the set and its second ask
    Shot(*station, QStringLiteral("station-fail"));

    QPushButton* retry = tile->RetryButton();
    QVERIFY(retry->isVisible());
    QCOMPARE(retry->text(), QStringLiteral("Retr&y"));
    QTest::mouseClick(retry, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Rows(record).size() == 1 + 2, kRunMs);
    QTRY_VERIFY_WITH_TIMEOUT(tile->CurrentState() == StationTile::State::Fail && retry->isVisible(),
                             kRunMs);
    QTest::keyClick(tile->AskField(), Qt::Key_Y, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(Rows(record).size() == 1 + 3, kRunMs);
    QTRY_VERIFY_WITH_TIMEOUT(tile->CurrentState() == StationTile::State::Fail, kRunMs);
    QCOMPARE(f.sim.Received(CMD_SET_CHANNEL).size(), 6);
    if (ask) QCOMPARE(tile->UnitText(), QStringLiteral("unit SN-9"));  // still the same unit

    RadioState next = f.sim.State();
    next.ignored.clear();
    next.channel = 3;
    f.sim.Swap(1000, next);
    if (ask) {
        QTRY_COMPARE_WITH_TIMEOUT(tile->StateText(), WordsOf(2).asking, 10000);
        QVERIFY(!retry->isVisible());
        QTest::keyClick(tile->AskField(), Qt::Key_Return);
    }
    QTRY_VERIFY_WITH_TIMEOUT(tile->CurrentState() == StationTile::State::Pass, kRunMs);
    QVERIFY(!retry->isVisible());
    QTest::mouseClick(station->StopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!station->Running(), 5000);
    const QStringList rows = Rows(record);
    QCOMPARE(rows.size(), 1 + 4);
    for (int i = 1; i <= 3; ++i) {
        QVERIFY2(rows[i].contains(",fail,no-answer,"), qPrintable(rows[i]));
        QVERIFY2(rows[i].startsWith(ask ? "SN-9," : ","), qPrintable(rows[i]));
    }
    QVERIFY2(rows[1].endsWith(','), qPrintable(rows[1]));  // the first try
    QCOMPARE(RetryOf(rows[2]), RowId(rows[1]));           // each retry names the try before
    QCOMPARE(RetryOf(rows[3]), RowId(rows[2]));
    QVERIFY2(rows[4].startsWith(",") && rows[4].endsWith(",pass,,,"), qPrintable(rows[4]));
}

// A port lost in the middle of a radio's work: FAIL with why until the port is back, and the
// row says so; the radio that answers on it then is the failed one, which Retry sets up.
void E2eStationTest::portLostShowsFail() {
    E2eFixture f(1033);
    f.sim.SetLatency(200);
    StationWindow* station = nullptr;
    QVERIFY2(ReadyWithProfile(f, &station), qPrintable(f.sim.ErrorString()));
    Tick(station->PortList, f.name);
    const QString record = files_.filePath(QStringLiteral("lost.csv"));
    TypeInto(station->RecordEdit, record);
    QTest::mouseClick(station->StartButton, Qt::LeftButton);
    QTRY_COMPARE(station->Tiles().size(), 1);
    StationTile* tile = station->Tiles()[0];
    QTRY_VERIFY_WITH_TIMEOUT(!f.sim.Received(CMD_SET_CHANNEL).isEmpty(), kRunMs);
    f.sim.HangUp();  // unplugged while the set's answer is due
    QTRY_VERIFY_WITH_TIMEOUT(tile->CurrentState() == StationTile::State::Fail, kRunMs);
    QTest::qWait(1500);
    QCOMPARE(tile->StateText(), QStringLiteral("FAIL"));
    QVERIFY2(tile->ReasonText().startsWith("the port went away: "), qPrintable(tile->ReasonText()));
    QCOMPARE(Rows(record).size(), 1 + 1);
    QVERIFY2(Rows(record)[1].contains(",fail,port-lost,"), qPrintable(Rows(record)[1]));

    f.sim.SetLatency(10);
    f.sim.ClearRecord();
    QVERIFY(f.sim.Restore());
    QTRY_VERIFY_WITH_TIMEOUT(!f.sim.Received(CMD_DETECT).isEmpty(), kRunMs);
    QTest::qWait(1000);
    QCOMPARE(tile->StateText(), QStringLiteral("FAIL"));  // the failed radio, back
    QVERIFY(f.sim.Received(CMD_SET_CHANNEL).isEmpty());
    QTest::mouseClick(tile->RetryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(tile->CurrentState() == StationTile::State::Pass, kRunMs);
    QTest::mouseClick(station->StopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!station->Running(), 5000);
    QCOMPARE(Rows(record).size(), 1 + 2);
    QVERIFY2(Rows(record)[2].contains(",pass,,,"), qPrintable(Rows(record)[2]));
    QCOMPARE(RetryOf(Rows(record)[2]), RowId(Rows(record)[1]));
}

// Today's counts and first-pass yield of the station come from the record: rows of earlier
// runs (another day's and another station's left out) at Start, and the radio just finished
// with them. SN-2 failed before it passed, so only SN-3 (and now SN-5) passed first time.
void E2eStationTest::dayCountsFromTheRecord() {
    const QString db = files_.filePath(QStringLiteral("day.db"));
    {
        OpenedStore opened = OpenStore(db, files_.filePath("day-spool.jsonl"));
        QVERIFY2(opened.store, qPrintable(opened.error));
        for (const RecordRow& row : {EarlierRow(1, 5, "bench-9", "SN-1", "pass"),
                                     EarlierRow(0, 1, "bench-9", "SN-2", "fail"),
                                     EarlierRow(0, 2, "bench-9", "SN-2", "pass"),
                                     EarlierRow(0, 3, "bench-9", "SN-3", "pass"),
                                     EarlierRow(0, 4, "bench-8", "SN-4", "pass")})
            QCOMPARE(int(opened.store->Store(row).kind), int(StoreOutcome::Kind::Stored));
    }
    E2eFixture f(1033);
    StationWindow* station = nullptr;
    QVERIFY2(ReadyWithProfile(f, &station), qPrintable(f.sim.ErrorString()));
    Tick(station->PortList, f.name);
    TypeInto(station->RecordEdit, db);
    TypeInto(station->StationEdit, QStringLiteral("bench-9"));
    QTest::mouseClick(station->AskChoice, Qt::LeftButton);
    QTest::mouseClick(station->StartButton, Qt::LeftButton);
    QTRY_COMPARE(station->Tiles().size(), 1);
    QCOMPARE(
        station->Day->text(),
        QStringLiteral("today at bench-9: 3 radios, 2 passed, 2 units, first-pass yield 50.0%"));
    StationTile* tile = station->Tiles()[0];
    QTRY_COMPARE_WITH_TIMEOUT(tile->StateText(), WordsOf(2).asking, 5000);
    QTest::keyClicks(tile->AskField(), QStringLiteral("SN-5"));
    QTest::keyClick(tile->AskField(), Qt::Key_Enter);
    QTRY_VERIFY_WITH_TIMEOUT(tile->CurrentState() == StationTile::State::Pass, kRunMs);
    QCOMPARE(
        station->Day->text(),
        QStringLiteral("today at bench-9: 4 radios, 3 passed, 3 units, first-pass yield 66.7%"));
    QTest::mouseClick(station->StopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!station->Running(), 5000);

    OpenedStore again = OpenStore(db, files_.filePath("day-spool.jsonl"));
    QVERIFY2(again.store, qPrintable(again.error));
    QString error;
    const auto rows = again.store->Rows({QStringLiteral("SN-5"), {}, {}}, &error);
    QVERIFY2(rows, qPrintable(error));
    QCOMPARE(rows->size(), 1);
    QCOMPARE(rows->first().station, QStringLiteral("bench-9"));
    QCOMPARE(rows->first().port, f.name);
    QCOMPARE(rows->first().result, QStringLiteral("pass"));
    QCOMPARE(rows->first().channel, QStringLiteral("7"));
}

// A record server that does not answer stops no radio: the row goes to the spool, the tile
// says it is recorded later, and the window says where the rows wait.
void E2eStationTest::serverDownRecordedLater() {
    const QString socket =
        QString::fromLatin1(files_.filePath("no-server").toUtf8().toPercentEncoding());
    const QString address = "postgresql://radio@" + socket + "/line";
    E2eFixture f(1033);
    StationWindow* station = nullptr;
    QVERIFY2(ReadyWithProfile(f, &station), qPrintable(f.sim.ErrorString()));
    Tick(station->PortList, f.name);
    TypeInto(station->RecordEdit, address);
    QTest::mouseClick(station->StartButton, Qt::LeftButton);
    QTRY_COMPARE(station->Tiles().size(), 1);
    StationTile* tile = station->Tiles()[0];
    QTRY_VERIFY_WITH_TIMEOUT(tile->CurrentState() == StationTile::State::Pass, kRunMs);
    QCOMPARE(tile->findChild<QLabel*>("TileLater")->text(), QStringLiteral("recorded later"));
    const QString spool = files_.filePath("state/radioctl/spool.jsonl");
    QVERIFY2(
        station->Notice->text().startsWith("the record's server " + address + " does not answer ("),
        qPrintable(station->Notice->text()));
    QVERIFY2(station->Notice->text().endsWith("): rows are kept in " + spool +
                                              " and sent when it answers"),
             qPrintable(station->Notice->text()));
    QCOMPARE(station->Day->text(),
             "today's record cannot be read: the record's server " + address + " does not answer");
    QTest::mouseClick(station->StopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!station->Running(), 5000);
    const QList<QByteArray> lines = ReadAll(spool).split('\n');
    QCOMPARE(lines.size(), 2);  // one row, and the end of its line
    const QJsonObject kept = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(kept.value("store").toString(), address);
    QCOMPARE(kept.value("row").toObject().value("port").toString(), f.name);
    QCOMPARE(kept.value("row").toObject().value("result").toString(), QStringLiteral("pass"));
}

// Check sends no set: at the line settings chosen, the radio on the profile's channel passes,
// the other fails with its differences in words, and their rows are of the check's kind.
void E2eStationTest::checkFailsWithTheDifferences() {
    E2eFixture f(1033);
    f.sim.State().channel = 7;
    f.sim.State().power = 2;
    f.sim.State().airRate = 0x48;  // 4800 bit/s
    f.sim.SetSerial(19200, SimParity::Even);
    const QString record = files_.filePath(QStringLiteral("check.csv"));
    StationWindow* station = nullptr;
    QVERIFY2(ReadyWithProfile(f, &station), qPrintable(f.sim.ErrorString()));
    more_[0]->SetSerial(19200, SimParity::Even);
    Tick(station->PortList, f.name);
    Tick(station->PortList, more_[0]->Name());
    TypeInto(station->RecordEdit, record);
    QTest::keyClick(station->RecordEdit, Qt::Key_H, Qt::AltModifier);  // C&heck
    QTRY_VERIFY(station->CheckChoice->isChecked());  // a mnemonic's click is animated
    // Radio li&ne, then five steps down the list: from 9600 8N1 to 19200 8E1.
    QTest::keyClick(station->RecordEdit, Qt::Key_N, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), station->LineChoice);
    for (int step = 0; step < 5; ++step) QTest::keyClick(station->LineChoice, Qt::Key_Down);
    QCOMPARE(station->LineChoice->currentText(), QStringLiteral("19200 8E1"));
    QTest::mouseClick(station->StartButton, Qt::LeftButton);
    QTRY_COMPARE(station->Tiles().size(), 2);
    StationTile* same = station->Tiles()[0];
    StationTile* other = station->Tiles()[1];
    QTRY_VERIFY_WITH_TIMEOUT(same->CurrentState() == StationTile::State::Pass, kRunMs);
    QTRY_VERIFY_WITH_TIMEOUT(other->CurrentState() == StationTile::State::Fail, kRunMs);
    QCOMPARE(other->StateText(), QStringLiteral("FAIL"));
    QCOMPARE(other->ReasonText(), QStringLiteral("3 differences from the profile"));
    // The counts come with the slot's next event, after the result.
    QTRY_COMPARE(other->CountsText(), QStringLiteral("passed 0   failed 1"));
    Shot(*station, QStringLiteral("station-check"));
    QTest::mouseClick(station->StopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!station->Running(), 5000);
    for (RadioSim* sim : {&f.sim, more_[0].get()}) {
        QCOMPARE(sim->Received(CMD_SET_CHANNEL).size(), 0);
        QCOMPARE(sim->Received(CMD_SET_POWER).size(), 0);
    }
    QCOMPARE(int(more_[0]->State().channel), 1);
    const QStringList rows = Rows(record);
    QCOMPARE(rows.size(), 3);
    QStringList results;
    for (const QString& row : rows.mid(1)) results << row.section(u',', 13, 13) + u' ' + row;
    results.sort();
    QVERIFY2(results[0].contains(",19200 8E1,"), qPrintable(results[0]));
    QVERIFY2(results[0].contains(",check-pass,"), qPrintable(results[0]));
    QVERIFY2(results[1].endsWith(",check-fail,mismatch,\"channel: profile 7, radio 1; power: "
                                 "profile 2 (5DB), radio 4 (15DB); air-rate: profile 4800, "
                                 "radio 9600\","),
             qPrintable(results[1]));
}

// The main window's open port is not taken: Start says so in a real message box, dismissed by
// Return, and no tile is made.
void E2eStationTest::mainWindowsOpenPortRefused() {
    E2eFixture f(1033, true);
    QVERIFY2(f.started, qPrintable(f.sim.ErrorString()));
    QVERIFY(f.PickSimPort());
    QTest::mouseClick(f.form->Button(1), Qt::LeftButton);
    QTRY_VERIFY(f.device.Active());
    StationWindow* station = OpenStation(f);
    QVERIFY(station);
    TypeInto(station->ProfileEdit, Profile());
    Tick(station->PortList, f.name);
    BoxReader person;
    QTest::mouseClick(station->StartButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(person.Dismissed, 1, 5000);
    QCOMPARE(person.Seen,
             QStringList{f.name + " is open in the main window: close it there first"});
    QVERIFY(!station->Running());
    QCOMPARE(station->Tiles().size(), 0);
    QVERIFY(f.device.Active());
}

// A pattern with a folder names device paths (as /dev/serial/by-path/* does); a device ticked by
// its name and matched by its path is one slot.
void E2eStationTest::pathPatternServesEachDeviceOnce() {
    E2eFixture f(1033);
    StationWindow* station = nullptr;
    QVERIFY2(ReadyWithProfile(f, &station), qPrintable(f.sim.ErrorString()));
    Tick(station->PortList, f.name);
    TypeInto(station->PatternEdit, QFileInfo(f.sim.LinkPath()).path() + u'/' + f.name + u'*');
    QStringList expected{f.name};
    for (const auto& sim : more_) expected << sim->LinkPath();
    QCOMPARE(station->ChosenPorts(), expected);
    TypeInto(station->PatternEdit, QStringLiteral("/nonexistent/*"));
    QCOMPARE(station->ChosenPorts(), QStringList{f.name});
}

void E2eStationTest::closingStopsEverySlot_data() {
    QTest::addColumn<bool>("closeMain");
    QTest::newRow("station window closed") << false;
    QTest::newRow("main window closed") << true;
}

// Slots at work or waiting end when either window is closed: the station no longer runs once
// the close has returned, and every tile shows how its slot ended.
void E2eStationTest::closingStopsEverySlot() {
    QFETCH(bool, closeMain);
    E2eFixture f(1033);
    StationWindow* station = nullptr;
    QVERIFY2(ReadyWithProfile(f, &station), qPrintable(f.sim.ErrorString()));
    TypeInto(station->PatternEdit, f.name + u'*');
    QCOMPARE(station->ChosenPorts(), Names(f));
    QTest::mouseClick(station->StartButton, Qt::LeftButton);
    QTRY_COMPARE(station->Tiles().size(), kRadios);
    QTRY_VERIFY_WITH_TIMEOUT(station->Tiles()[0]->CurrentState() != StationTile::State::Waiting,
                             kRunMs);
    QVERIFY(station->Running());
    if (closeMain)
        f.form->close();
    else
        station->close();
    QVERIFY(!station->Running());
    // Every slot's end was shown before the close returned.
    for (StationTile* tile : station->Tiles())
        QVERIFY2(tile->CurrentState() != StationTile::State::Working &&
                     tile->CurrentState() != StationTile::State::Waiting,
                 qPrintable(tile->Port() + ": " + tile->StateText()));
}

QTEST_MAIN(E2eStationTest)
#include "e2e_station.moc"
