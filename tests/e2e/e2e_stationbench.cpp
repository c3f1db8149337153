// The station window at a bench, against simulated radios on real pseudo-terminals: sixteen
// tiles on a full-HD screen without scrolling, each with its scanner field in sight, the tiles
// wrapping to the window's width, and the port list following radios that come and go while
// the window is open, a running station keeping its slots. With RADIOSETUP_SHOT_DIR set, the
// window is grabbed into that folder.

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "app/stationtile.h"
#include "app/stationwindow.h"
#include "tests/e2efixture.h"
#include "tests/focuschain.h"
#include "tests/testfiles.h"

namespace {
constexpr int kBenchRadios = 16;
// A maximised window on a 1920 x 1080 screen, below its title bar and above a panel.
constexpr QSize kFullHdClient(1920, 1080 - 68);

// What the asking state reads in each language.
const QStringList kAsking = {"放上电台后确认", "放上電臺後確認", "put a radio on, confirm"};

void Shot(QWidget& window, const QString& name) {
    const QString dir = qEnvironmentVariable("RADIOSETUP_SHOT_DIR");
    if (!dir.isEmpty()) QVERIFY(window.grab().save(QDir(dir).filePath(name + ".png")));
}

QStringList Listed(const QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    return names;
}

// Where a widget lies in the scroll area's viewport.
QRect InViewport(const QScrollArea* scroll, const QWidget* widget) {
    return QRect(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
}

// The tiles in the first row.
int ColumnsOf(const QList<StationTile*>& tiles) {
    int columns = 0;
    while (columns < tiles.size() && tiles[columns]->y() == tiles.first()->y()) ++columns;
    return columns;
}

// What of the tiles a person cannot see without scrolling: a tile cut short, or a tile or its
// scanner field outside the view; empty when every tile is whole in sight.
QString OutOfSight(const QScrollArea* scroll, const QList<StationTile*>& tiles) {
    const QRect viewport = scroll->viewport()->rect();
    for (const StationTile* tile : tiles) {
        if (tile->height() < tile->heightForWidth(tile->width()))
            return tile->Port() + " is cut short";
        if (!viewport.contains(InViewport(scroll, tile)))
            return tile->Port() + " lies outside the tiles' view";
        if (!tile->AskField()->isVisible() ||
            !viewport.contains(InViewport(scroll, tile->AskField())))
            return tile->Port() + ": its scanner field is out of sight";
    }
    return {};
}

void TypeInto(QLineEdit* edit, const QString& text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}
}  // namespace

class E2eStationBenchTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void sixteenTilesInSight_data();
    void sixteenTilesInSight();
    void listFollowsRadiosComingAndGoing();
    void runningStationKeepsItsSlots();
    void tabReachesEveryTileWhileRunning();

  private:
    StationWindow* OpenStation(E2eFixture& f);
    // The station started on every port the pattern names, asking before each radio.
    bool StartAsking(StationWindow& station, const QString& pattern, int tiles);
    QString Profile();
    QTemporaryDir files_, runtime_;
};

// The radios publish their links in a folder of this test's own: a pattern of its names, and
// the list's changes, are then its radios' alone.
void E2eStationBenchTest::initTestCase() {
    QVERIFY(files_.isValid());
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
}

QString E2eStationBenchTest::Profile() {
    const QString path = files_.filePath("bench.ini");
    return WriteAll(path, QStringEncoder("GBK").encode("[参数]\r\nchannel=7\r\n")) ? path : QString();
}

StationWindow* E2eStationBenchTest::OpenStation(E2eFixture& f) {
    ClickMenuItem(*f.form, f.form->ToolsMenu, f.form->StationItem);
    auto* station = qobject_cast<StationWindow*>(f.form->Tool("station"));
    if (!station || !QTest::qWaitForWindowExposed(station)) return nullptr;
    QApplication::setActiveWindow(station);
    return QTest::qWaitForWindowActive(station) ? station : nullptr;
}

bool E2eStationBenchTest::StartAsking(StationWindow& station, const QString& pattern, int tiles) {
    TypeInto(station.ProfileEdit, Profile());
    TypeInto(station.PatternEdit, pattern);
    QTest::mouseClick(station.AskChoice, Qt::LeftButton);
    QTest::mouseClick(station.StartButton, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return station.Tiles().size() == tiles; }, 5000)) return false;
    for (StationTile* tile : station.Tiles())
        if (!QTest::qWaitFor([&] { return tile->CurrentState() == StationTile::State::Asking; },
                             10000))
            return false;
    return true;
}

void E2eStationBenchTest::sixteenTilesInSight_data() {
    QTest::addColumn<uint>("langId");
    QTest::addColumn<int>("lang");
    QTest::newRow("zh_CN") << 2052u << 0;
    QTest::newRow("zh_TW") << 1028u << 1;
    QTest::newRow("en") << 1033u << 2;
}

// Sixteen radios asking to be confirmed: at a maximised window's size on a full-HD screen every
// tile and its scanner field lie inside the tiles' viewport, with nothing to scroll; made
// narrower, the tiles wrap into more rows, each still whole in width.
void E2eStationBenchTest::sixteenTilesInSight() {
    QFETCH(uint, langId);
    QFETCH(int, lang);
    E2eFixture f{uint16_t(langId)};
    QVERIFY2(f.started, qPrintable(f.sim.ErrorString()));
    std::vector<std::unique_ptr<RadioSim>> more;
    for (int i = 1; i < kBenchRadios; ++i) {
        more.push_back(std::make_unique<RadioSim>());
        QVERIFY2(more.back()->Start(f.name + QString::number(i)),
                 qPrintable(more.back()->ErrorString()));
    }
    StationWindow* station = OpenStation(f);
    QVERIFY(station);
    QVERIFY(StartAsking(*station, f.name + u'*', kBenchRadios));
    auto* scroll = station->findChild<QScrollArea*>("StationTileScroll");
    QVERIFY(scroll);
    QTRY_COMPARE(station->Tiles().first()->StateText(), kAsking[lang]);
    Shot(*station, QStringLiteral("station-16-first-%1").arg(lang));
    station->resize(kFullHdClient);
    QTRY_COMPARE_WITH_TIMEOUT(OutOfSight(scroll, station->Tiles()), QString(), 5000);
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    Shot(*station, QStringLiteral("station-16-%1").arg(lang));

    const int columnsWide = ColumnsOf(station->Tiles());

    // Half as wide: the tiles wrap into fewer columns, each whole in width, rows that scroll.
    station->resize(kFullHdClient.width() / 2, kFullHdClient.height());
    QTRY_VERIFY(ColumnsOf(station->Tiles()) < columnsWide);
    const int columns = ColumnsOf(station->Tiles());
    QVERIFY2(columns >= 2, qPrintable(QString::number(columns)));
    const QList<StationTile*> tiles = station->Tiles();
    for (int i = 0; i < tiles.size(); ++i) {
        const QRect at = InViewport(scroll, tiles[i]);
        QVERIFY2(at.left() >= 0 && at.right() < scroll->viewport()->width(),
                 qPrintable(tiles[i]->Port()));
        QCOMPARE(tiles[i]->x(), tiles[i % columns]->x());  // in its column
        QCOMPARE(tiles[i]->y(), tiles[i - i % columns]->y());  // in its row
    }
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    Shot(*station, QStringLiteral("station-16-half-%1").arg(lang));
    QTest::mouseClick(station->StopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!station->Running(), 10000);
}

// A radio started while the window is open is listed, and one stopped leaves the list, as an
// adapter plugged in and pulled out; a tick stays with its port's name.
void E2eStationBenchTest::listFollowsRadiosComingAndGoing() {
    E2eFixture f(1033);
    QVERIFY2(f.started, qPrintable(f.sim.ErrorString()));
    StationWindow* station = OpenStation(f);
    QVERIFY(station);
    QVERIFY(Listed(station->PortList).contains(f.name));
    const QString laterName = f.name + "p";
    auto later = std::make_unique<RadioSim>();
    QVERIFY2(later->Start(laterName), qPrintable(later->ErrorString()));
    QTRY_VERIFY_WITH_TIMEOUT(Listed(station->PortList).contains(laterName), 5000);
    QListWidgetItem* item = station->PortList->findItems(laterName, Qt::MatchExactly).value(0);
    QVERIFY(item);
    station->PortList->scrollToItem(item);
    QTest::mouseClick(station->PortList->viewport(), Qt::LeftButton, {},
                      station->PortList->visualItemRect(item).center());
    QTest::keyClick(station->PortList, Qt::Key_Space);
    QCOMPARE(item->checkState(), Qt::Checked);
    QCOMPARE(station->ChosenPorts(), QStringList{laterName});

    later->Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!Listed(station->PortList).contains(laterName), 5000);
    QVERIFY(Listed(station->PortList).contains(f.name));
    QCOMPARE(station->ChosenPorts(), QStringList());
    // Plugged in again under its name, it is ticked again.
    later = std::make_unique<RadioSim>();
    QVERIFY2(later->Start(laterName), qPrintable(later->ErrorString()));
    QTRY_VERIFY_WITH_TIMEOUT(Listed(station->PortList).contains(laterName), 5000);
    QCOMPARE(station->ChosenPorts(), QStringList{laterName});
}

// While the station runs, a radio coming and going changes the list and nothing of the slots:
// the same tiles on the same ports, each still asking.
void E2eStationBenchTest::runningStationKeepsItsSlots() {
    E2eFixture f(1033);
    QVERIFY2(f.started, qPrintable(f.sim.ErrorString()));
    RadioSim second;
    QVERIFY2(second.Start(f.name + "1"), qPrintable(second.ErrorString()));
    StationWindow* station = OpenStation(f);
    QVERIFY(station);
    QVERIFY(StartAsking(*station, f.name + u'*', 2));
    const QList<StationTile*> tiles = station->Tiles();
    QCOMPARE(tiles[0]->Port(), f.name);
    QCOMPARE(tiles[1]->Port(), second.Name());

    const QString laterName = f.name + "q";
    auto later = std::make_unique<RadioSim>();
    QVERIFY2(later->Start(laterName), qPrintable(later->ErrorString()));
    QTRY_VERIFY_WITH_TIMEOUT(Listed(station->PortList).contains(laterName), 5000);
    later->Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!Listed(station->PortList).contains(laterName), 5000);
    QVERIFY(station->Running());
    QCOMPARE(station->Tiles(), tiles);
    QCOMPARE(tiles[0]->Port(), f.name);
    QCOMPARE(tiles[1]->Port(), second.Name());
    for (StationTile* tile : tiles) QCOMPARE(tile->StateText(), kAsking[2]);
    QVERIFY(!station->PortList->isEnabled());  // the list cannot change a running station
    // Confirmed, a slot goes on with its radio as before the change.
    QTest::mouseClick(tiles[1]->AskField(), Qt::LeftButton);
    QTest::keyClick(tiles[1]->AskField(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(tiles[1]->CurrentState() == StationTile::State::Pass, 30000);
    QCOMPARE(int(second.State().channel), 7);
    QCOMPARE(f.sim.Received().size(), 0);
    QTest::mouseClick(station->StopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!station->Running(), 10000);
}

// While the station runs, Tab walks round Stop and every tile's scanner field, and nothing of
// the choices that cannot change a running station.
void E2eStationBenchTest::tabReachesEveryTileWhileRunning() {
    E2eFixture f(1033);
    QVERIFY2(f.started, qPrintable(f.sim.ErrorString()));
    RadioSim second, third;
    QVERIFY2(second.Start(f.name + "1"), qPrintable(second.ErrorString()));
    QVERIFY2(third.Start(f.name + "2"), qPrintable(third.ErrorString()));
    StationWindow* station = OpenStation(f);
    QVERIFY(station);
    QVERIFY(StartAsking(*station, f.name + u'*', 3));
    QVERIFY(QApplication::focusWidget());
    for (bool backwards : {false, true}) {
        const FocusWalk walk = WalkTheFocus(backwards);
        QVERIFY2(walk.cameBack, qPrintable("held in " + NameOf(QApplication::focusWidget())));
        QCOMPARE(Unreached(station, walk.reached), QString());
        QCOMPARE(ReachedHidden(station, walk.reached), QString());
        for (StationTile* tile : station->Tiles()) QVERIFY(walk.reached.contains(tile->AskField()));
        QVERIFY(walk.reached.contains(station->StopButton));
        QVERIFY(!walk.reached.contains(station->StartButton));
        QVERIFY(!walk.reached.contains(station->ProfileEdit));
    }
    QTest::mouseClick(station->StopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!station->Running(), 10000);
}

QTEST_MAIN(E2eStationBenchTest)
#include "e2e_stationbench.moc"
