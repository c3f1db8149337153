// The station runner: one worker thread per port against simulated radios in this process on
// real pseudo-terminals; each slot's events and results arrive in the test's thread.
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

#include "radio/stationrun.h"
#include "sim/radiosim.h"
#include "tests/testframe.h"

namespace {

// Channel 7 set, as the radio hears it.
const QByteArray kSetChannel7 = Hex("55 AA 06 07 07 00 00 00 00 14");

int CountHeard(const RadioSim& sim, const QByteArray& frame) {
    int n = 0;
    for (const SimRecord& r : sim.Received()) n += r.bytes == frame;
    return n;
}

StationJob ChannelSevenJob() {
    StationJob job;
    job.settings.channel = 7;
    job.timeoutMs = 300;
    return job;
}

// What a station signalled, as the test's thread received it.
struct StationLog {
    QList<SlotEvent> events;
    QList<SlotResult> results;
    QList<SlotResult> recorded;
    bool recordedHere = true;  // every row was written in the test's thread
    bool finished = false;

    void Watch(StationRun& run, bool recorderWrites = true) {
        QObject::connect(&run, &StationRun::SlotChanged, &run,
                         [this](const SlotEvent& e) { events << e; });
        QObject::connect(&run, &StationRun::RadioDone, &run,
                         [this](const SlotResult& r) { results << r; });
        QObject::connect(&run, &StationRun::Finished, &run, [this] { finished = true; });
        run.SetRecorder(
            [this, recorderWrites, here = QThread::currentThread()](const SlotResult& r) {
                recordedHere = recordedHere && QThread::currentThread() == here;
                recorded << r;
                return recorderWrites;
            });
    }
    SlotState LastState(int slot) const {
        for (qsizetype i = events.size() - 1; i >= 0; --i)
            if (events[i].slot == slot) return events[i].state;
        return SlotState::Ended;
    }
    int Passed(int slot) const {
        int n = 0;
        for (const SlotResult& r : results) n += r.slot == slot && r.Passed();
        return n;
    }
};

}  // namespace

class RadioStationTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void slotsGoOnWithoutEachOther();
    void askWaitsForTheOperator();
    void unwrittenRowStopsTheStation();
    void checkOfOneRadioEachEndsByItself();

  private:
    static QString Name(int n) {
        return QStringLiteral("ttySIMs%1x%2").arg(QCoreApplication::applicationPid()).arg(n);
    }
    static std::unique_ptr<RadioSim> StartSim(int n) {
        auto sim = std::make_unique<RadioSim>();
        sim->SetStrictParity(true);
        if (!sim->Start(Name(n))) return nullptr;
        return sim;
    }
    QTemporaryDir runtime_;
};

void RadioStationTest::initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
}

// Two radios at different channels and a third port that is not there yet: both radios are set
// up and watched, the empty slot waits, and its radio is set up once its port appears. One stop
// ends all three; the rows were written in the caller's thread, one per radio.
void RadioStationTest::slotsGoOnWithoutEachOther() {
    auto first = StartSim(1);
    auto second = StartSim(2);
    QVERIFY(first && second);
    first->State().channel = 3;
    second->State().channel = 12;
    StationRun run(ChannelSevenJob(), {Name(1), Name(2), Name(3)});
    StationLog log;
    log.Watch(run);
    run.Start();
    QVERIFY(QTest::qWaitFor([&] { return log.Passed(0) == 1 && log.Passed(1) == 1; }, 20000));
    QCOMPARE(log.LastState(2), SlotState::Waiting);
    QCOMPARE(first->State().channel, 7);
    QCOMPARE(second->State().channel, 7);

    auto third = StartSim(3);
    QVERIFY(third);
    QVERIFY(QTest::qWaitFor([&] { return log.Passed(2) == 1; }, 20000));
    QCOMPARE(log.LastState(0), SlotState::Passed);  // still watched: not removed

    run.Stop();
    QVERIFY(QTest::qWaitFor([&] { return log.finished; }, 10000));
    QVERIFY(!run.Running());
    for (int slot = 0; slot < 3; ++slot) {
        QCOMPARE(log.LastState(slot), SlotState::Ended);
        QCOMPARE(run.Counts(slot).radios, 1);
        QCOMPARE(run.Counts(slot).passed, 1);
    }
    QCOMPARE(run.Totals().radios, 3);
    QCOMPARE(log.recorded.size(), 3);
    QVERIFY(log.recordedHere);
    for (const RadioSim* sim : {first.get(), second.get(), third.get()})
        QCOMPARE(CountHeard(*sim, kSetChannel7), 1);
}

// With ask, nothing goes to the radio before the operator confirms; the radio's pass stays
// while it is on, and the next confirmation is asked for only once it is taken off.
void RadioStationTest::askWaitsForTheOperator() {
    auto sim = StartSim(4);
    QVERIFY(sim);
    StationJob job = ChannelSevenJob();
    job.ask = true;
    StationRun run(job, {Name(4)});
    StationLog log;
    log.Watch(run);
    run.Start();
    QVERIFY(QTest::qWaitFor([&] { return log.LastState(0) == SlotState::Asking; }, 5000));
    QTest::qWait(300);
    QVERIFY(sim->Received().isEmpty());
    run.Confirm(0);
    QVERIFY(QTest::qWaitFor([&] { return log.Passed(0) == 1; }, 20000));
    QTest::qWait(1500);
    QCOMPARE(log.LastState(0), SlotState::Passed);
    RadioState next = sim->State();
    next.channel = 3;
    sim->Swap(2000, next);
    QVERIFY(QTest::qWaitFor([&] { return log.LastState(0) == SlotState::Asking; }, 5000));
    run.Confirm(0);
    QVERIFY(QTest::qWaitFor([&] { return log.Passed(0) == 2; }, 20000));
    QCOMPARE(CountHeard(*sim, kSetChannel7), 2);
    run.Stop();
    QVERIFY(QTest::qWaitFor([&] { return log.finished; }, 10000));
    QCOMPARE(log.results.size(), 2);
}

// A row that cannot be written ends the station by itself: no more radios than rows.
void RadioStationTest::unwrittenRowStopsTheStation() {
    auto first = StartSim(5);
    auto second = StartSim(6);
    QVERIFY(first && second);
    StationRun run(ChannelSevenJob(), {Name(5), Name(6)});
    StationLog log;
    log.Watch(run, false);
    run.Start();
    QVERIFY(QTest::qWaitFor([&] { return log.finished; }, 20000));
    QVERIFY(run.RecordFailed());
    QVERIFY(!log.recorded.isEmpty());
    QCOMPARE(log.recorded.size(), log.results.size());
    QVERIFY(log.results.size() <= 2);
}

// A check without repeat: each slot reads its one radio, sends no set, and ends; the station
// ends without a stop. The radio on channel 3 differs from the profile's 7, the other matches.
void RadioStationTest::checkOfOneRadioEachEndsByItself() {
    auto matching = StartSim(7);
    auto differing = StartSim(8);
    QVERIFY(matching && differing);
    matching->State().channel = 7;
    differing->State().channel = 3;
    StationJob job = ChannelSevenJob();
    job.verb = StationJob::Verb::Check;
    job.repeat = false;
    StationRun run(job, {Name(7), Name(8)});
    StationLog log;
    log.Watch(run);
    run.Start();
    QVERIFY(QTest::qWaitFor([&] { return log.finished; }, 20000));
    QCOMPARE(log.results.size(), 2);
    QCOMPARE(log.Passed(0), 1);
    QCOMPARE(log.Passed(1), 0);
    const SlotResult& differs = log.results[0].slot == 1 ? log.results[0] : log.results[1];
    QVERIFY(!differs.applied.failure);
    QCOMPARE(
        differs.checked.differences,
        (QList<Difference>{{QStringLiteral("channel"), QStringLiteral("7"), QStringLiteral("3")}}));
    QCOMPARE(run.Totals().radios, 2);
    QCOMPARE(run.Totals().passed, 1);
    QCOMPARE(differing->State().channel, 3);
    QCOMPARE(CountHeard(*matching, kSetChannel7) + CountHeard(*differing, kSetChannel7), 0);
}

QTEST_GUILESS_MAIN(RadioStationTest)
#include "radio_station.moc"
