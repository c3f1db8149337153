/*
 * Times a window against a simulated radio and turns each figure into rows with median, worst
 * value and floor. The public functions loop over bit rates or radio combinations and hand each
 * one to a helper, which sets the radio's line, opens the port, clicks buttons by number and runs
 * the event loop until a probe, a signal or a traffic record shows the end. The helpers share one
 * rig, so each sets the line, port and page it needs. A failure goes into the row's error, and the
 * remaining figures still run.
 */
#include "bench/measures.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

#include "app/caretblink.h"
#include "app/frequencywiring.h"
#include "bench/benchrig.h"
#include "link/codes.h"

namespace {

// Channels in one block. The edits are numbered from 1, so index 16 is the last one filled, and a
// block is accepted only if the radio heard exactly this many commands.
constexpr int kBlockLength = 16;

void Progress(const QString& text) {
    std::fprintf(stderr, "  %s\n", qPrintable(text));
    std::fflush(stderr);
}

// Time the bytes take on the line in ms: 12 bytes of 10 bits at 1200 bit/s take 1000 x 12 x 10 /
// 1200 = 100 ms.
double WireMs(int bytes, int parityIndex, int baudIndex) {
    return 1000.0 * bytes * BitsPerByte(parityIndex) / BaudAt(baudIndex);
}

// When an edit's text last became non-empty, and when it was next painted after that.
class EditProbe : public QObject {
  public:
    explicit EditProbe(QLineEdit* edit) : edit_(edit) {
        // Only the first non-empty text after Reset counts; clearing the edit is passed over.
        // QLineEdit emits textChanged only when the text differs, so setting the same text again
        // leaves textAt empty.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            const auto now = BenchClock::now();
            if (!text.isEmpty() && !textAt) textAt = now;
        });
        edit->installEventFilter(this);
    }
    // The edit has to outlive the probe, as it is still called here.
    ~EditProbe() override { edit_->removeEventFilter(this); }
    void Reset() {
        textAt.reset();
        paintAt.reset();
    }
    // The filter sees the event before the edit does, so paintAt marks the start of the paint. A
    // paint before the text arrived is ignored, and returning false lets the edit paint as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && textAt && !paintAt) paintAt = BenchClock::now();
        return false;
    }

    std::optional<BenchClock::time_point> textAt, paintAt;

  private:
    QLineEdit* edit_;
};

int CountCode(const QList<SimRecord>& records, int code) {
    int n = 0;
    for (const SimRecord& r : records) n += r.code == code;
    return n;
}

// One row for one bit rate: each read clicks a button, waits for reply and paint, and adds the
// time between them. Reads that show nothing within 3 s are counted in lost and kept out of the
// median, so once the port is open the row fails only when none succeeded.
Row LatencyAt(BenchRig& rig, int baudIndex, int reads) {
    Row row = Row::Of("reply latency (channel read)", LineText(baudIndex, 0), "ms");
    const int gap = IdleGapAt(baudIndex);
    row.floor = gap;
    row.target = gap + 5;
    row.targetText = QString("<= gap + 5 = %1").arg(gap + 5);
    rig.SetRadioLine(baudIndex, 0);
    if (!rig.OpenAt(baudIndex, 0)) {
        row.error = "port did not open: " + rig.Box().Texts.join(" | ");
        return row;
    }
    TForm1& form = rig.Form();
    form.PageControl1->setCurrentIndex(0);
    EditProbe probe(form.Edit1);
    QList<double> toPaint, toText;
    int lost = 0;
    // A seed fixed per bit rate gives the same pauses on each run, 5 to 24 ms each.
    QRandomGenerator jitter(baudIndex + 1);
    for (int i = 0; i < reads; ++i) {
        probe.Reset();
        rig.ClearTraffic();
        rig.Click(7);
        // Both are needed: the paint ends the measured time and the reply's record starts it. A
        // paint time implies textAt, so that needs no check.
        const bool shown = rig.WaitFor(
            [&] { return probe.paintAt && CountCode(rig.Replies(), RPL_CHANNEL) > 0; }, 3000);
        if (!shown) {
            ++lost;
            continue;
        }
        const SimRecord& reply = rig.Replies().last();
        toPaint << MsBetween(reply.steady, *probe.paintAt);
        toText << MsBetween(reply.steady, *probe.textAt);
        rig.Run(5 + int(jitter.bounded(20)));  // no lock-step with any timer of the window
    }
    row.samples = int(toPaint.size());
    row.median = Median(toPaint);
    row.worst = Worst(toPaint);
    const auto over =
        std::count_if(toPaint.begin(), toPaint.end(), [&](double ms) { return ms > row.target; });
    row.note = QString(
                   "to the edit's paint event: 95th percentile %1, %2 over target; to its "
                   "text set: median %3, worst %4")
                   .arg(Percentile(toPaint, 0.95), 0, 'f', 2)
                   .arg(over)
                   .arg(Median(toText), 0, 'f', 2)
                   .arg(Worst(toText), 0, 'f', 2);
    if (lost) row.note += QString("; %1 reads unanswered").arg(lost);
    if (row.samples == 0) row.error = "no reply was shown";
    return row;
}

// Where a block's time goes beyond its floor, channel by channel, on the radio's clock: from a
// command's first byte heard to its reply written (the radio's part), and from a reply written
// to the next command's first byte heard (the window's part), each less its share of the floor.
struct ChannelParts {
    QList<double> window, radio;

    // Pairs by position, so it needs one reply per command in the same order. Sixteen commands and
    // replies give 16 radio parts but 15 window parts, as no command follows the last reply.
    void Add(const QList<SimRecord>& commands, const QList<SimRecord>& replies, double radioFloor,
             double windowFloor) {
        const int n = int(std::min(commands.size(), replies.size()));
        for (int i = 0; i < n; ++i) radio << replies[i].ms - commands[i].ms - radioFloor;
        for (int i = 0; i + 1 < n; ++i) window << commands[i + 1].ms - replies[i].ms - windowFloor;
    }
    QString Text() const {
        return QString("a channel over its floor: window %1 ms, radio %2 ms")
            .arg(Median(window), 0, 'f', 2)
            .arg(Median(radio), 0, 'f', 2);
    }
};

// On a paced line the shares include wire time: the rest of the command after its first byte
// for the radio, the reply and the next command's first byte for the window.
void AddBlockParts(ChannelParts& parts, const BenchRig& rig, bool paced, int baudIndex,
                   int latency) {
    if (rig.Commands().isEmpty() || rig.Replies().isEmpty()) return;
    const int cmdBytes = int(rig.Commands().first().bytes.size());
    const int replyBytes = int(rig.Replies().first().bytes.size());
    // At 1200 bit/s and 10 bits a byte, the 6 bytes left of a 7-byte command add 50 ms.
    const double radioFloor = latency + (paced ? WireMs(cmdBytes - 1, 0, baudIndex) : 0);
    const double windowFloor =
        IdleGapAt(baudIndex) + (paced ? WireMs(replyBytes + 1, 0, baudIndex) : 0);
    parts.Add(rig.Commands(), rig.Replies(), radioFloor, windowFloor);
}

// The block's floor: per channel, the command and the reply on the wire, the radio's latency
// and the idle gap that ends the reply's package.
void SetBlockFloors(Row& row, bool paced, int baudIndex, int cmdBytes, int replyBytes,
                    int latency) {
    // With 100 ms of gap, 10 ms of latency and 12 bytes a channel at 1200 bit/s, a channel needs
    // 110 ms without the wire and 210 ms with it. The block's floors are then 1760 and 3360 ms,
    // and the target is 1936 ms on a pseudo-terminal or 3696 ms on a paced line.
    const double perChannelNoWire = latency + IdleGapAt(baudIndex);
    row.floorNoWire = kBlockLength * perChannelNoWire;
    row.floor = kBlockLength * (WireMs(cmdBytes + replyBytes, 0, baudIndex) + perChannelNoWire);
    row.judgedWithoutWire = !paced;
    row.target = 1.10 * (paced ? row.floor : row.floorNoWire);
    row.targetText = paced ? "<= 1.10 x floor" : "<= 1.10 x pty flr";
}

// The timed blocks of one row: their times, where each channel's time went, and the frame sizes.
struct BlockRun {
    QList<double> times;
    ChannelParts parts;
    int cmdBytes = 0, replyBytes = 0;

    // Call it once a block has passed its checks and before the next ClearTraffic: it reads the
    // frame sizes and channel times from the rig's current records.
    void Record(const BenchRig& rig, bool paced, int baudIndex, int latency, double ms) {
        times << ms;
        cmdBytes = int(rig.Commands().first().bytes.size());
        replyBytes = int(rig.Replies().first().bytes.size());
        AddBlockParts(parts, rig, paced, baudIndex, latency);
    }
    // Also called when no block was recorded; the sizes are then 0 and both floors come out the
    // same.
    void Fill(Row& row, bool paced, int baudIndex, int latency) const {
        row.samples = int(times.size());
        row.median = Median(times);
        row.worst = Worst(times);
        SetBlockFloors(row, paced, baudIndex, cmdBytes, replyBytes, latency);
        row.note =
            QString("%1 + %2 bytes a channel; %3").arg(cmdBytes).arg(replyBytes).arg(parts.Text());
    }
};

// Times a block from the click to the first text in the 16th receive edit, repeats times. A block
// that does not finish in 60 s, or that took the wrong number of reads, ends the loop with an
// error, and the row still shows the blocks recorded before it.
Row BlockReadAt(BenchRig& rig, int baudIndex, int repeats) {
    const bool paced = rig.Paced();
    Row row = Row::Of(paced ? "block read, 16 ch (paced line)" : "block read, 16 ch (pty)",
                      LineText(baudIndex, 0), "ms");
    rig.SetRadioLine(baudIndex, 0);
    if (!rig.OpenAt(baudIndex, 0)) {
        row.error = "port did not open";
        return row;
    }
    TForm1& form = rig.Form();
    form.PageControl1->setCurrentIndex(1);  // the user looks at the table being filled
    EditProbe last(form.RxEdits[kBlockLength]);
    const int latency = rig.RadioLatency();
    BlockRun run;
    for (int r = 0; r < repeats; ++r) {
        last.Reset();
        rig.ClearTraffic();
        const auto start = BenchClock::now();
        rig.Click(13);
        if (!rig.WaitFor([&] { return bool(last.textAt); }, 60000)) {
            row.error = "the 16th edit was not filled";
            break;
        }
        const double ms = MsBetween(start, *last.textAt);
        rig.Run(150);  // nothing more is asked after the block
        // A surplus read sent during those 150 ms shows up here as a count above 16.
        if (CountCode(rig.Commands(), CMD_READ_FREQ) != kBlockLength) {
            row.error = QString("the radio heard %1 reads").arg(rig.Commands().size());
            break;
        }
        run.Record(rig, paced, baudIndex, latency, ms);
    }
    run.Fill(row, paced, baudIndex, latency);
    return row;
}

Row BlockWriteAt(BenchRig& rig, int baudIndex, int repeats) {
    const bool paced = rig.Paced();
    Row row = Row::Of(paced ? "block write, 16 ch (paced line)" : "block write, 16 ch (pty)",
                      LineText(baudIndex, 0), "ms");
    rig.SetRadioLine(baudIndex, 0);
    if (!rig.OpenAt(baudIndex, 0)) {
        row.error = "port did not open";
        return row;
    }
    TForm1& form = rig.Form();
    form.PageControl1->setCurrentIndex(1);
    BlockSequences& blocks = form.Frequencies().Blocks();
    // WriteSeqActive() is false outside a block too, so without this flag a package that came then
    // would look like an end.
    bool writing = false;
    std::optional<BenchClock::time_point> doneAt;
    // Connected after the window's own handler, so it runs once the window has handled the
    // package: the block has ended when the handler that took the 16th reply returns.
    const QMetaObject::Connection watch =
        QObject::connect(&rig.Device(), &ICommDevice::Package, &rig, [&] {
            const auto now = BenchClock::now();
            if (writing && !blocks.WriteSeqActive()) {
                doneAt = now;
                writing = false;
            }
        });
    const int latency = rig.RadioLatency();
    BlockRun run;
    for (int r = 0; r < repeats; ++r) {
        // Each repeat gets its own transmit values: channel 1 is 421.00125 in the first block and
        // 421.00250 in the second. The receive values stay the same.
        for (int ch = 1; ch <= kBlockLength; ++ch) {
            form.TxEdits[ch]->setText(
                QString("%1.%2").arg(420 + ch).arg(125 * (r + 1), 5, 10, QChar('0')));
            form.RxEdits[ch]->setText(QString("%1.5").arg(430 + ch));
        }
        doneAt.reset();
        rig.ClearTraffic();
        const auto start = BenchClock::now();
        writing = true;
        rig.Click(14);
        if (!rig.WaitFor([&] { return bool(doneAt); }, 60000)) {
            row.error = "the block write did not end: " + rig.Box().Texts.join(" | ");
            break;
        }
        const double ms = MsBetween(start, *doneAt);
        rig.Run(150);
        if (CountCode(rig.Commands(), CMD_WRITE_FREQ) != kBlockLength) {
            row.error = QString("the radio heard %1 writes").arg(rig.Commands().size());
            break;
        }
        run.Record(rig, paced, baudIndex, latency, ms);
    }
    // The handler refers to this function's locals, while rig lives on, so it must be cut off
    // before returning.
    QObject::disconnect(watch);
    run.Fill(row, paced, baudIndex, latency);
    return row;
}

// Splits combo into its two indices, 5 giving bit rate 1 and parity 2, sets the radio there and
// times the window's scan from 0, 0. The row holds one sample and a floor, and no target is set
// here.
Row DetectionAt(BenchRig& rig, int combo) {
    const int baudIndex = combo / 3, parityIndex = combo % 3;
    Row row = Row::Of("detection scan (from 1200 8N1)",
                      QString("%1, k=%2").arg(LineText(baudIndex, parityIndex)).arg(combo), "ms");
    rig.ClosePort();
    rig.SetRadioLine(baudIndex, parityIndex);
    if (!rig.OpenAt(0, 0)) {
        row.error = "port did not open";
        return row;
    }
    TForm1& form = rig.Form();
    form.PageControl1->setCurrentIndex(0);
    const QString ok = form.Text(TXT_CONNECT_OK);
    std::optional<BenchClock::time_point> foundAt;
    const QMetaObject::Connection watch =
        QObject::connect(form.Memo1, &QPlainTextEdit::textChanged, &rig, [&] {
            const auto now = BenchClock::now();
            const QStringList lines = form.Memo1->Lines();
            if (!foundAt && !lines.isEmpty() && lines.last() == ok) foundAt = now;
        });
    rig.ClearTraffic();
    const int latency = rig.RadioLatency();
    const auto start = BenchClock::now();
    rig.Click(2);
    const bool found = rig.WaitFor([&] { return bool(foundAt); }, 20000);
    QObject::disconnect(watch);
    // Runs whether or not the radio was found, giving Timer1 up to 3 s to stop before the next
    // figure uses the rig.
    rig.WaitFor([&] { return !form.Timer1->isActive(); }, 3000);
    if (!found) {
        row.error = "no " + ok + ": " + rig.Box().Texts.join(" | ");
        // Emptied once quoted, so that these texts do not turn up in a later row's error.
        rig.Box().Texts.clear();
        return row;
    }
    row.samples = 1;
    row.median = row.worst = MsBetween(start, *foundAt);
    // The 7 and 5 stand in when no frame was recorded, so that the floor can still be worked out.
    const int cmdBytes = rig.Commands().isEmpty() ? 7 : int(rig.Commands().last().bytes.size());
    const int replyBytes = rig.Replies().isEmpty() ? 5 : int(rig.Replies().last().bytes.size());
    const double reply = latency + IdleGapAt(baudIndex);
    // For combo 5 the scan passes five settings at 800 ms, 4000 ms in all, before the reply's own
    // time.
    row.floorNoWire = combo * 800.0 + reply;
    row.floor = row.floorNoWire + WireMs(cmdBytes + replyBytes, parityIndex, baudIndex);
    row.note =
        QString("%1 x 800 ms + one reply (%2 + %3 bytes)").arg(combo).arg(cmdBytes).arg(replyBytes);
    return row;
}

double CpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Shares of one core, so processPercent can pass 100 when several threads are busy.
struct CpuUse {
    double toolPercent, radioPercent, processPercent;
};

// CPU over ms of the event loop running with nothing of the benchmark's own waking it. The
// window and the serial device run on this thread; the radio on its own.
CpuUse CpuOver(BenchRig& rig, int ms) {
    // The counters are read before and after, with the wall clock innermost, and divided by the
    // time that really passed, as Run may take longer than ms. Two ms of CPU in 2000 ms make 0.1
    // %.
    const double radio0 = rig.RadioThreadCpuMs();
    const double tool0 = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const auto wall0 = BenchClock::now();
    rig.Run(ms);
    const double wall = MsBetween(wall0, BenchClock::now());
    const double tool = CpuMs(CLOCK_THREAD_CPUTIME_ID) - tool0;
    const double process = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - process0;
    const double radio = rig.RadioThreadCpuMs() - radio0;
    return {100 * tool / wall, 100 * radio / wall, 100 * process / wall};
}

// The same in slices, one sample each, so a figure has a median and a worst.
constexpr int kCpuSlices = 5;

QList<CpuUse> CpuSlices(BenchRig& rig, int ms) {
    QList<CpuUse> slices;
    for (int i = 0; i < kCpuSlices; ++i) slices << CpuOver(rig, ms / kCpuSlices);
    return slices;
}

// The four figures depend on their order: idle needs the focus the Open click left, the caret rows
// need Edit1 focused, first within and then past the blink timeout, and the repeat comes last
// because it sends traffic.
QList<Row> CpuAt(BenchRig& rig, int baudIndex, int seconds) {
    const QString line = LineText(baudIndex, 0);
    Row idle = Row::Of("CPU idle, port open", line, "% core");
    Row blinking = Row::Of("CPU, caret blinking after input", line, "% core");
    Row caretIdle = Row::Of("CPU idle, caret in an edit", line, "% core");
    Row repeat = Row::Of("CPU over-the-air repeat", line, "% core");
    const QList<Row*> all{&idle, &blinking, &caretIdle, &repeat};
    for (Row* r : all) r->floor = 0;
    for (Row* r : {&idle, &caretIdle}) {
        r->target = 0.1;
        r->targetText = "< 0.1";
    }
    auto rows = [&] { return QList<Row>{idle, blinking, caretIdle, repeat}; };
    rig.SetRadioLine(baudIndex, 0);
    if (!rig.OpenAt(baudIndex, 0)) {
        for (Row* r : all) r->error = "port did not open";
        return rows();
    }
    TForm1& form = rig.Form();
    form.PageControl1->setCurrentIndex(0);
    rig.Run(1000);  // let the open settle
    auto fill = [&](Row& row, const QList<CpuUse>& slices, const QString& more) {
        QList<double> tool, radio, process;
        for (const CpuUse& use : slices) {
            tool << use.toolPercent;
            radio << use.radioPercent;
            process << use.processPercent;
        }
        row.samples = int(slices.size());
        row.median = Median(tool);
        row.worst = Worst(tool);
        row.note = QString("window thread, median of %1 slices; radio thread %2, whole process %3")
                       .arg(slices.size())
                       .arg(Median(radio), 0, 'f', 3)
                       .arg(Median(process), 0, 'f', 3) +
                   more;
    };

    // The focus stays on Button1, where the click that opened the port put it.
    fill(idle, CpuSlices(rig, seconds * 1000), "; focus on Button1 after the Open click");

    // The user clicks into the channel edit: the caret blinks until the window has had no
    // input for the blink timeout, then stays shown.
    form.Edit1->setFocus(Qt::MouseFocusReason);
    const int flashTime = QApplication::cursorFlashTime();  // 0 again once the blink stops
    const int blinkMs = CaretBlinkTimeout::kDefaultTimeoutMs;
    fill(blinking, CpuSlices(rig, blinkMs),
         QString("; the first %1 s after input, %2 ms a blink cycle")
             .arg(blinkMs / 1000)
             .arg(flashTime));
    // Half a second of margin past the timeout, so that a caret still blinking here is a real
    // failure and not just a late timer.
    rig.Run(500);
    const bool stopped = QApplication::cursorFlashTime() == 0;
    fill(caretIdle, CpuSlices(rig, seconds * 1000), "; focus in Edit1, blink stopped");
    if (!stopped) caretIdle.error = "the caret still blinks after the timeout";

    rig.ClearTraffic();
    rig.Click(29);  // starts the repeat
    const QList<CpuUse> busy = CpuSlices(rig, seconds * 1000);
    rig.Click(29);  // stops it: a channel read and the stop burst follow
    // The stop takes a while; waiting here keeps its frames out of the next bit rate's idle
    // figure.
    rig.WaitFor([&] { return form.Button(1)->isEnabled(); }, 5000);
    rig.Run(300);
    const int frames = CountCode(rig.Commands(), CMD_AIR_SET_CHANNEL);
    fill(repeat, busy, QString("; %1 frames heard by the radio").arg(frames));
    if (frames == 0) repeat.error = "the radio heard no over-the-air frame";
    return rows();
}

}  // namespace

QList<Row> MeasureReplyLatency(BenchRig& rig, const BenchOptions& options) {
    QList<Row> rows;
    for (int b : options.rates) {
        Progress(QString("reply latency at %1, %2 reads").arg(LineText(b, 0)).arg(options.reads));
        rows << LatencyAt(rig, b, options.reads);
    }
    return rows;
}

QList<Row> MeasureBlocks(BenchRig& rig, const BenchOptions& options) {
    // Each bit rate is read and then written, but the rows are kept apart so that all reads come
    // before the writes in the result.
    QList<Row> reads, writes;
    const QString line = rig.Paced() ? "paced line" : "pseudo-terminal";
    for (int b : options.rates) {
        Progress(QString("block read and write at %1 (%2), %3 each")
                     .arg(LineText(b, 0), line)
                     .arg(options.repeats));
        reads << BlockReadAt(rig, b, options.repeats);
        writes << BlockWriteAt(rig, b, options.repeats);
    }
    return reads + writes;
}

QList<Row> MeasureDetection(BenchRig& rig, const BenchOptions& options) {
    QList<Row> rows;
    for (int c : options.detectCombos) {
        Progress(QString("detection scan, radio at %1 (k=%2)").arg(LineText(c / 3, c % 3)).arg(c));
        rows << DetectionAt(rig, c);
    }
    return rows;
}

QList<Row> MeasureCpu(BenchRig& rig, const BenchOptions& options) {
    // One list for each row that CpuAt returns, in its order, so 4 has to change with it. For two
    // bit rates the result holds both idle rows, then both blinking rows, and so on.
    QList<QList<Row>> figures(4);
    for (int b : options.cpuRates) {
        Progress(QString("CPU at %1: %2 s idle, %3 s after a click into an edit, %2 s with the "
                         "caret idle, %2 s repeating")
                     .arg(LineText(b, 0))
                     .arg(options.cpuSeconds)
                     .arg(CaretBlinkTimeout::kDefaultTimeoutMs / 1000));
        const QList<Row> rows = CpuAt(rig, b, options.cpuSeconds);
        for (int i = 0; i < figures.size(); ++i) figures[i] << rows[i];
    }
    QList<Row> all;
    for (const QList<Row>& figure : figures) all += figure;
    return all;
}
