#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "radio/check.h"
#include "radio/outcome.h"
#include "radio/session.h"
#include "radio/settings.h"
#include "radio/verbs.h"

class QThread;

// What every slot of a station does with each radio on its port.
struct StationJob {
    enum class Verb { Apply, Check };
    Verb verb = Verb::Apply;
    RadioSettings settings;
    std::optional<QList<PackedPair>> pairs;  // the profile's table, when it has one
    bool detect = false;                     // each radio found by the scan from line
    LineSettings line;                       // else: where each radio listens
    int timeoutMs = 0;                       // 0: each command waits the default for its bit rate
    int paceMs = 0;                          // the least quiet before each command
    bool repeat = true;                      // one radio after another, else one radio a slot
    bool ask = false;                        // each radio waits for the operator's Confirm(slot)
};

// Where a slot is.
enum class SlotState {
    Asking,     // waiting for the operator to confirm that the next radio is on (Confirm)
    Waiting,    // waiting for a radio on the port (the port may not even be there yet)
    Working,    // the radio is being set up or checked; the event's progress says the step
    Passed,     // the last radio passed; stays until it is removed
    Failed,     // the last radio failed (the event's failure says why); stays until removed,
                // and Retry sets it up again
    Ended,      // the slot is over: stopped, its one radio done, or its record row not written
};

// A slot's radios so far.
struct SlotCounts {
    int radios = 0;
    int passed = 0;
    int Failed() const { return radios - passed; }
};

// A slot's state as it changes.
struct SlotEvent {
    int slot = 0;
    QString port;
    SlotState state = SlotState::Waiting;
    Progress progress;                    // Working: the step n of m (Idle: none reported)
    std::optional<RadioFailure> failure;  // Failed: why
    SlotCounts counts;
    bool retry = false;  // Working: the failed radio set up again (Retry), not a new one
};

// One radio's result, for its record row and its result line.
struct SlotResult {
    int slot = 0;
    QString port;
    StationJob::Verb verb = StationJob::Verb::Apply;
    ApplyResult applied;  // Check: its failure, time, line and asks, as an apply's
    CheckResult checked;  // Check only
    bool retry = false;   // the slot's failed radio set up again (Retry)
    bool Passed() const;
};

// A station: one worker thread per port, each with its own event loop and its own Radio,
// independent of the others (a port that fails or vanishes is waited for again; the others go
// on). Each slot runs the station loop: (with ask, the operator's confirmation,) wait for a
// radio, apply or check it, and await its removal (AwaitRemoval), its result shown until then;
// a failed radio's Retry sets it up again. Events and results are queued to the
// thread that made the StationRun; each radio's row is written there, by the one recorder,
// before its result is signalled and before that slot touches another radio.
class StationRun : public QObject {
    Q_OBJECT
  public:
    // Writes one radio's row; false when it could not be written (the station then stops: no
    // more radios than rows).
    using Recorder = std::function<bool(const SlotResult&)>;

    StationRun(const StationJob& job, const QStringList& ports, QObject* parent = nullptr);
    // Stops every slot and waits for its thread.
    ~StationRun() override;

    void SetRecorder(Recorder recorder);  // before Start
    void Start();
    // Every slot ends: its radio step ends at once, its port is closed, its last row written.
    // The rows of radios finished by then are delivered before Finished: destroy the station
    // after Finished, or its last rows may not be written.
    void Stop();
    // The operator says the next radio is on slot's port (ask).
    void Confirm(int slot);
    // The operator wants slot's failed radio, still on its port, set up again; no-op unless
    // the slot shows a failed radio.
    void Retry(int slot);

    int SlotCount() const { return int(slots_.size()); }
    QString Port(int slot) const;
    // As of the last event delivered to this thread.
    SlotCounts Counts(int slot) const;
    SlotCounts Totals() const;
    bool Running() const { return running_; }
    bool RecordFailed() const { return recordFailed_.load(); }

  signals:
    void SlotChanged(const SlotEvent& event);
    void RadioDone(const SlotResult& result);  // after its row was handed to the recorder
    void Finished();                           // every slot has ended

  private:
    struct Slot;
    friend class SlotWorker;
    void Run(Slot& slot);
    void Post(const SlotEvent& event);
    void Post(const SlotResult& result);
    void Deliver(const SlotResult& result);
    void OnThreadDone();

    StationJob job_;
    std::vector<std::unique_ptr<Slot>> slots_;
    StopRequest stop_;
    Recorder recorder_;
    bool running_ = false;
    std::atomic<bool> recordFailed_ = false;  // read by the workers
    int ended_ = 0;
};
