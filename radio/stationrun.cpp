/*
 * Runs one radio loop per port on a thread of its own and hands what happens back to the thread
 * that owns the StationRun. Start gives a slot its thread, Run builds a SlotWorker on it, and the
 * worker's Post calls queue state changes and results to the owner. Deliver passes a result to the
 * recorder and then raises rowsWritten, which the worker waits for before it goes on, so the
 * owner's event loop must keep running. In the other direction Confirm and Retry raise counters
 * that the worker polls, and the stop request ends its waits.
 */
#include "radio/stationrun.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "radio/station.h"

// What the caller's thread and a slot's worker share. The worker alone writes counts until
// it ends; the atomics cross between the two threads.
struct StationRun::Slot {
    int index = 0;
    QString port;
    QThread* thread = nullptr;  // owned by the StationRun
    std::atomic<int> confirms = 0;
    std::atomic<int> retries = 0;
    std::atomic<int> rowsWritten = 0;
    SlotCounts shown;  // the caller's copy, from the events delivered
};

bool SlotResult::Passed() const {
    if (applied.failure) return false;
    return verb == StationJob::Verb::Apply || checked.Passed();
}

namespace {

// Runs this thread's events until ready() or a stop request; false on the stop.
bool WaitUntil(const std::function<bool()>& ready) {
    constexpr int kPollMs = 20;
    const StopRequest& stop = StopRequest::Instance();
    // The stop is tested before ready(), so a stop wins even when the condition already holds. The
    // local event loop keeps this thread's own events running between polls, and a change is
    // noticed within about 20 ms.
    while (!stop.Requested()) {
        if (ready()) return true;
        QEventLoop loop;
        QTimer::singleShot(kPollMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return false;
}

}  // namespace

// One slot's station loop, on its own thread, with the radio made there.
class SlotWorker {
  public:
    SlotWorker(StationRun& run, StationRun::Slot& slot)
        : run_(run), slot_(slot), job_(run.job_), radio_(slot.port, job_.timeoutMs, job_.paceMs) {}

    void Run() {
        if (job_.repeat)
            EachRadio();
        else if (!job_.ask || AwaitConfirm())
            OneRadio(std::nullopt);
        radio_.Session().Close();
        Show(SlotState::Ended);
    }

  private:
    void EachRadio() {
        const StopRequest& stop = StopRequest::Instance();
        bool retry = false;
        while (!stop.Requested()) {
            std::optional<LineSettings> line;
            if (retry) {
                line = radio_.Session().Line();  // the same radio, still on
            } else {
                if (job_.ask && !AwaitConfirm()) return;
                Show(SlotState::Waiting);
                line = WaitForRadio(radio_, job_.line, job_.detect, {}, job_.settings.serial);
                if (!line) return;
            }
            const std::optional<SlotResult> result = OneRadio(line, retry);
            if (!result) return;
            // Its PASS or FAIL stays until it is gone; only then is the next one looked for.
            const auto next = AwaitRemoval(radio_, result->applied, watched_, job_.line,
                                           result->Passed() ? RetryWanted() : RetryAsked());
            if (!next.Ok() || next.Value() == AfterResult::Stopped) return;
            retry = next.Value() == AfterResult::Retry;
        }
    }

    // Whether Retry was pressed since the watch of the failed radio began.
    RetryWanted RetryAsked() {
        // The count at this moment is the base: with 2 presses so far, the third one triggers the
        // retry. Presses made earlier, say while the radio was still being worked on, have no
        // effect.
        const int before = slot_.retries.load();
        return [this, before] { return slot_.retries.load() > before; };
    }

    // The radio applied or checked, its result handed to the recorder and waited for; none
    // when the slot is to end (a stop, or its row not written).
    std::optional<SlotResult> OneRadio(std::optional<LineSettings> found, bool retry = false) {
        progress_ = {};
        retry_ = retry;
        Show(SlotState::Working);
        const ProgressFn progress = [this](const Progress& p) {
            if (p.step == Progress::Step::Idle) return;
            progress_ = p;
            Show(SlotState::Working);
        };
        SlotResult result{slot_.index, slot_.port, job_.verb, {}, {}, retry};
        if (job_.verb == StationJob::Verb::Apply)
            result.applied = Apply(radio_, ApplyOf(found), progress);
        else
            result.applied = AsApplied(result.checked = Check(radio_, CheckOf(found), progress));
        progress_ = {};
        // Read before the result goes out, as the operator may pull the radio once it is shown. If
        // the reading fails, an empty Watched is used.
        const auto watched = ReadBeforeShown(radio_, result.applied);
        watched_ = watched.Ok() ? watched.Value() : Watched{};
        ++counts_.radios;
        if (result.Passed()) ++counts_.passed;
        // The number of this row: for the third radio rows is 3, and the wait below lasts until
        // rowsWritten reaches 3. A stop ends the wait early, but the row stays queued for Deliver.
        const int rows = ++rowsPosted_;
        run_.Post(result);
        if (!WaitUntil([&] { return slot_.rowsWritten.load() >= rows; })) return std::nullopt;
        // Deliver sets recordFailed_ before it raises rowsWritten, so a worker let through by the
        // count also sees the failure.
        if (run_.recordFailed_) return std::nullopt;
        Show(result.Passed() ? SlotState::Passed : SlotState::Failed, result.applied.failure);
        const bool stopped =
            result.applied.failure && result.applied.failure->kind == FailureKind::Interrupted;
        if (stopped) return std::nullopt;
        return result;
    }

    ApplyJob ApplyOf(std::optional<LineSettings> found) const {
        return {job_.settings, job_.pairs, found, job_.detect, job_.line};
    }
    CheckJob CheckOf(std::optional<LineSettings> found) const {
        return {job_.settings, job_.pairs, {found, job_.detect, job_.line, job_.settings.serial}};
    }

    bool AwaitConfirm() {
        Show(SlotState::Asking);
        // A press made early is kept: with 2 presses and 1 taken the wait ends at once, and the
        // radio after that needs a third.
        const bool confirmed = WaitUntil([&] { return slot_.confirms.load() > confirmsTaken_; });
        if (confirmed) ++confirmsTaken_;
        return confirmed;
    }

    void Show(SlotState state, const Done& failure = std::nullopt) {
        run_.Post(SlotEvent{slot_.index, slot_.port, state, progress_, failure, counts_,
                            state == SlotState::Working && retry_});
    }

    StationRun& run_;
    StationRun::Slot& slot_;
    const StationJob& job_;
    // Built from the waits in job_, so job_ must stay declared above it: members are initialised
    // in declaration order.
    Radio radio_;
    Progress progress_;
    SlotCounts counts_;
    int rowsPosted_ = 0;
    int confirmsTaken_ = 0;
    bool retry_ = false;  // the radio worked on is the failed one set up again
    Watched watched_;     // what tells the last radio from the next
};

StationRun::StationRun(const StationJob& job, const QStringList& ports, QObject* parent)
    : QObject(parent), job_(job) {
    qRegisterMetaType<SlotEvent>();
    qRegisterMetaType<SlotResult>();
    for (const QString& port : ports) {
        auto slot = std::make_unique<Slot>();
        slot->index = int(slots_.size());
        slot->port = port;
        slots_.push_back(std::move(slot));
    }
}

StationRun::~StationRun() {
    // This thread blocks in wait() below and can deliver no rows, so the stop request is what
    // frees a worker waiting for one. The threads must be over before the slots they use go away.
    Stop();
    for (const auto& slot : slots_)
        if (slot->thread) {
            slot->thread->wait();
            delete slot->thread;
        }
}

void StationRun::SetRecorder(Recorder recorder) {
    recorder_ = std::move(recorder);
}

void StationRun::Start() {
    // A station runs once: ended_ is not reset, so a Start after the end does nothing.
    if (running_ || ended_ > 0) return;
    running_ = true;
    if (slots_.empty()) {
        // Without ports the end is queued, so Finished comes after Start has returned, as it does
        // with ports.
        QMetaObject::invokeMethod(this, &StationRun::OnThreadDone, Qt::QueuedConnection);
        return;
    }
    for (const auto& slot : slots_) {
        Slot* s = slot.get();
        s->thread = QThread::create([this, s] { Run(*s); });
        s->thread->setObjectName(QStringLiteral("slot %1").arg(s->index + 1));
        // finished is emitted on the worker's thread, so this call is queued behind the events and
        // results which that worker posted.
        connect(s->thread, &QThread::finished, this, &StationRun::OnThreadDone);
        s->thread->start();
    }
}

void StationRun::Stop() {
    if (!stop_.Requested()) stop_.Request();
}

void StationRun::Confirm(int slot) {
    if (slot >= 0 && slot < SlotCount()) ++slots_[size_t(slot)]->confirms;
}

void StationRun::Retry(int slot) {
    if (slot >= 0 && slot < SlotCount()) ++slots_[size_t(slot)]->retries;
}

QString StationRun::Port(int slot) const {
    return slots_.at(size_t(slot))->port;
}

SlotCounts StationRun::Counts(int slot) const {
    return slots_.at(size_t(slot))->shown;
}

SlotCounts StationRun::Totals() const {
    SlotCounts totals;
    for (const auto& slot : slots_) {
        totals.radios += slot->shown.radios;
        totals.passed += slot->shown.passed;
    }
    return totals;
}

void StationRun::Run(Slot& slot) {
    // Entered before the worker is built and left after it is gone, so the closing of the port
    // also runs inside this scope.
    const StopRequest::Scope scope(stop_);
    SlotWorker(*this, slot).Run();
}

// From a worker: delivered in this object's thread.
void StationRun::Post(const SlotEvent& event) {
    QMetaObject::invokeMethod(
        this,
        [this, event] {
            slots_[size_t(event.slot)]->shown = event.counts;
            emit SlotChanged(event);
        },
        Qt::QueuedConnection);
}

void StationRun::Post(const SlotResult& result) {
    QMetaObject::invokeMethod(
        this, [this, result] { Deliver(result); }, Qt::QueuedConnection);
}

void StationRun::Deliver(const SlotResult& result) {
    Slot& slot = *slots_[size_t(result.slot)];
    // Counted here so that Totals is right when RadioDone is emitted. The worker's next event then
    // replaces shown with its own counts, which already include this radio.
    ++slot.shown.radios;
    if (result.Passed()) ++slot.shown.passed;
    if (recorder_ && !recorder_(result)) {
        recordFailed_ = true;
        Stop();
    }
    ++slot.rowsWritten;
    emit RadioDone(result);
}

void StationRun::OnThreadDone() {
    if (++ended_ < SlotCount()) return;
    running_ = false;
    emit Finished();
}
