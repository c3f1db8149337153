/*
 * One session on one open port yields all four rows: a flood timed before and after the monitor
 * opens, then channel reads and a block read with it still open. The closed figure comes first
 * because it sets the open one's target. Each latency pairs the time kept in the radio's reply
 * record with the time a textChanged handler saw the edit fill. The helpers return plain samples,
 * which Fill reduces to a row's median and worst.
 */
#include "bench/monitor.h"

#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

#include "app/trafficmonitor.h"
#include "bench/benchrig.h"
#include "link/codes.h"

namespace {

constexpr int kBaudIndex = 5;  // 38400 bit/s: the most packages a second
constexpr int kFloodSeconds = 60;

// Counts the calling thread only, so CPU spent in other threads stays out. 1 s and 500000000 ns
// give 1500 ms.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The window thread's CPU over ms of the event loop, in % of a core.
double CpuPercentOver(BenchRig& rig, int ms) {
    // Divides by the wall time that passed, not by ms, so a late return from Run does not inflate
    // the share: 300 ms of CPU in 1000 ms is 30.
    const double cpu0 = ThreadCpuMs();
    const auto wall0 = BenchClock::now();
    rig.Run(ms);
    return 100 * (ThreadCpuMs() - cpu0) / MsBetween(wall0, BenchClock::now());
}

// An empty list leaves the row's samples at 0, which MeasureMonitor turns into an error for the
// latency rows.
void Fill(Row& row, const QList<double>& samples) {
    row.samples = int(samples.size());
    row.median = Median(samples);
    row.worst = Worst(samples);
}

// From the radio's write of each channel reply to Edit1's text set, over reads reads.
QList<double> ReplyLatencies(BenchRig& rig, int reads) {
    QList<double> ms;
    QLineEdit* edit = rig.Form().Edit1;
    for (int i = 0; i < reads; ++i) {
        std::optional<BenchClock::time_point> shownAt;
        const auto watch =
            QObject::connect(edit, &QLineEdit::textChanged, &rig, [&](const QString& t) {
                // The first non-empty text counts; clearing the edit is ignored and later changes
                // do not move the time.
                if (!t.isEmpty() && !shownAt) shownAt = BenchClock::now();
            });
        rig.ClearTraffic();
        rig.Click(7);
        const bool shown = rig.WaitFor(
            [&] {
                // The reply's record is needed as well as the text, since its time is the start of
                // the sample. A read that misses the 3000 ms adds no sample.
                return shownAt &&
                       std::any_of(rig.Replies().begin(), rig.Replies().end(),
                                   [](const SimRecord& r) { return r.code == RPL_CHANNEL; });
            },
            3000);
        // The handler refers to this pass's shownAt, so it has to go before the pass ends.
        QObject::disconnect(watch);
        if (shown) ms << MsBetween(rig.Replies().last().steady, *shownAt);
        rig.Run(10);
    }
    return ms;
}

// The reply latency inside a block read: from the radio's write of each channel's reply to the
// channel's receive edit showing it.
QList<double> BlockReplyLatencies(BenchRig& rig) {
    TForm1& form = rig.Form();
    // 17 slots let channels 1 to 16 index directly; slot 0 stays unused.
    QList<std::optional<BenchClock::time_point>> shownAt(17);
    QList<QMetaObject::Connection> watches;
    for (int ch = 1; ch <= 16; ++ch)
        watches << QObject::connect(form.RxEdits[ch], &QLineEdit::textChanged, &rig,
                                    [&shownAt, ch](const QString& t) {
                                        if (!t.isEmpty() && !shownAt[ch])
                                            shownAt[ch] = BenchClock::now();
                                    });
    rig.ClearTraffic();
    rig.Click(13);
    // Channel 16 stands for the end of the block. The result is not checked: after a timeout the
    // channels that did fill still give samples.
    rig.WaitFor([&] { return bool(shownAt[16]); }, 30000);
    rig.Run(150);
    for (const auto& w : watches) QObject::disconnect(w);
    QList<double> ms;
    int ch = 1;
    for (const SimRecord& r : rig.Replies()) {
        // The n-th frequency reply is matched to channel n. ch advances even where no text was
        // seen, so one gap does not shift the channels after it.
        if (r.code != RPL_FREQ || ch > 16) continue;
        if (shownAt[ch]) ms << MsBetween(r.steady, *shownAt[ch]);
        ++ch;
    }
    return ms;
}

}  // namespace

QList<Row> MeasureMonitor(BenchRig& rig, const BenchOptions& options) {
    const QString line = LineText(kBaudIndex, 0);
    const int gap = IdleGapAt(kBaudIndex);
    // A quick run floods for cpuSeconds, so its default of 10 gives 10000 ms instead of 60000.
    const int floodMs = 1000 * (options.quick ? options.cpuSeconds : kFloodSeconds);
    Row cpuClosed = Row::Of("CPU flood, monitor closed", line, "% core");
    Row cpuOpen = Row::Of("CPU flood, monitor open", line, "% core");
    Row latency = Row::Of("reply latency, monitor open", line, "ms");
    Row block = Row::Of("block read replies, monitor open", line, "ms");
    const QList<Row*> all{&cpuClosed, &cpuOpen, &latency, &block};
    // Copies the rows at the moment of the call, so both exits return whatever was filled in by
    // then.
    auto rows = [&] { return QList<Row>{cpuClosed, cpuOpen, latency, block}; };
    std::fprintf(stderr,
                 "  traffic monitor at %s: %d s flood closed and open, reads, a block read\n",
                 qPrintable(line), floodMs / 1000);
    rig.SetRadioLine(kBaudIndex, 0);
    if (!rig.OpenAt(kBaudIndex, 0)) {
        for (Row* r : all) r->error = "port did not open";
        return rows();
    }
    TForm1& form = rig.Form();
    form.PageControl1->setCurrentIndex(0);
    rig.Run(500);

    rig.OnRadio([](RadioSim& r) { r.SetFlood(true); });
    // The half second after each change keeps the switch itself out of the CPU figure.
    rig.Run(500);
    const double closed = CpuPercentOver(rig, floodMs);
    form.TrafficMonitorItemClick();
    rig.Run(500);
    const double open = CpuPercentOver(rig, floodMs);
    rig.OnRadio([](RadioSim& r) { r.SetFlood(false); });
    rig.Run(500);
    const int floodRows = form.Monitor()->Log()->rowCount();
    Fill(cpuClosed, {closed});
    cpuClosed.floor = cpuOpen.floor = 0;
    cpuClosed.note = "window thread; the radio floods the line with bytes that form no frame";
    Fill(cpuOpen, {open});
    // Relative to this run's own closed figure: 4 % closed allows 8 % open.
    cpuOpen.target = 2 * closed;
    cpuOpen.targetText = "<= 2 x closed";
    cpuOpen.note = QString("%1 packages listed").arg(floodRows);

    latency.floor = block.floor = gap;
    latency.target = block.target = gap + 5;
    latency.targetText = block.targetText = QString("<= gap + 5 = %1").arg(gap + 5);
    Fill(latency, ReplyLatencies(rig, options.quick ? 20 : 100));
    latency.note = "from the radio's write of a channel reply to Edit1's text";
    form.PageControl1->setCurrentIndex(1);
    Fill(block, BlockReplyLatencies(rig));
    block.note = "from the radio's write of each frequency reply to its receive edit's text";
    for (Row* r : {&latency, &block})
        if (r->samples == 0) r->error = "nothing was answered";
    form.Monitor()->close();
    form.PageControl1->setCurrentIndex(0);
    return rows();
}
