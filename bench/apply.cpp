// radioctl apply of a full profile, the real program as a child process, against the simulated
// radio behind the paced line; and apply --detect with the radio at each of the 18 line
// settings. The apply's floor is the exchanges it makes, as the radio heard and answered them:
// per exchange the command and the reply on the wire, the radio's latency and the quiet before
// the next command. The scan's floor adds, per line tried before the radio's, the detect frame
// on the wire and the first pass's step wait.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "bench/benchrig.h"
#include "bench/measures.h"

namespace {

// The detect that checks the line (or that finds the radio); channel, power, air-rate: set and
// read back (2 exchanges each); mode, frame-head: set; the 32 channel pairs written and read
// back; the serial settings set, then a detect at them.
constexpr int kChannels = 32;
const QString kFigure = QStringLiteral("radioctl apply (paced line)");
const QString kDetectFigure = QStringLiteral("radioctl apply --detect (paced line), mean");
constexpr int kApplyFrames = 1 + 3 * 2 + 2 + 2 * kChannels + 2;
constexpr uint8_t kSetSerial = 0x28;  // the command after which the radio listens at the end line
constexpr int kDetectFrameBytes = 8;  // 55 AA 04 27 00 00 00 2B
constexpr double kStepWaitMs = 150;   // a first-pass step's wait after the detect frame
constexpr int kBaud9600 = 3;          // bit-rate index
constexpr double kLineSwitchMs = 50;  // the least wait after the serial change's OK

struct Line {
    int baudIndex = kBaud9600;
    int parityIndex = 0;
    bool operator==(const Line&) const = default;
};

}  // namespace

// A table file of the window with the parameter section, in code page 936, that leaves the
// radio at endBaud without parity.
QString WriteProfile(const QString& path, int endBaud, int sample) {
    QString text = "[公司]\r\n名称=Zantrovel\r\n[TX]\r\n";
    for (int n = 1; n <= kChannels; ++n)
        text += QString("TX%1=%2\r\n").arg(n).arg(430.0 + n * 0.125 + sample * 0.025, 0, 'f', 5);
    text += "[RX]\r\n";
    for (int n = 1; n <= kChannels; ++n)
        text += QString("RX%1=%2\r\n").arg(n).arg(440.0 + n * 0.125 + sample * 0.025, 0, 'f', 5);
    text += QString(
                "[参数]\r\nchannel=%1\r\npower=3\r\nair-rate=4800\r\nmode=frame-head\r\n"
                "frame-head=A5\r\nserial=%2,none\r\n")
                .arg(1 + sample % 100)
                .arg(endBaud);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    QStringEncoder gbk("GBK");
    file.write(gbk.encode(text));
    return path;
}

namespace {

double WireMs(qsizetype bytes, const Line& line) {
    return 1000.0 * double(bytes) * BitsPerByte(line.parityIndex) / BaudAt(line.baudIndex);
}

// The quiet radioctl keeps before each command: 3.5 character times, at least 2 ms, in whole
// milliseconds.
double QuietMs(const Line& line) {
    return std::max(2.0, std::ceil(3.5 * WireMs(1, line) - 1e-9));
}

// The scan's order for a profile that leaves the radio at profileLine, from 9600 8N1 (radioctl's
// default start): the profile's line, 9600 8N1, then from the start through the parities and
// the bit rates, wrapping.
QList<Line> ScanOrder(const Line& profileLine) {
    QList<Line> order{profileLine};
    const int start = kBaud9600 * 3;
    for (int step = 0; step < 18; ++step) {
        const Line line{(start + step) % 18 / 3, (start + step) % 3};
        if (!order.contains(line)) order << line;
    }
    return order;
}

// Positions from 1.
int ScanPosition(const Line& radio, const Line& profileLine) {
    return int(ScanOrder(profileLine).indexOf(radio)) + 1;
}

// The scan's steps before the radio's position: each the detect frame and the step wait.
double ScanFloorMs(const Line& radio, const Line& profileLine) {
    double ms = 0;
    for (const Line& line : ScanOrder(profileLine)) {
        if (line == radio) break;
        ms += WireMs(kDetectFrameBytes, line) + kStepWaitMs;
    }
    return ms;
}

struct ApplyRun {
    double ms = 0;           // from the launch to the program's exit
    double beforeFirst = 0;  // from the launch to the first command's first byte heard
    double afterLast = 0;    // from the last reply written to the exit
    double floor = 0;        // of the exchanges
    int frames = 0;
    qsizetype bytes = 0;  // commands and replies
    QString error;
};

// The wait after the serial change's OK: the radio switches its line.
double LineSwitchMs(const Line& from, const Line& to) {
    return std::max({QuietMs(from), QuietMs(to), kLineSwitchMs});
}

// The floor of the exchanges the radio heard and answered: those up to the serial change at
// the radio's line, the rest at the end line; skip is an exchange left out (-1: none).
double ExchangesFloor(const QList<SimRecord>& commands, const QList<SimRecord>& replies,
                      const Line& radio, const Line& end, int latency, int skip, qsizetype* bytes) {
    double floor = 0;
    bool moved = false;
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const Line& line = moved ? end : radio;
        const bool serial = commands[i].code == kSetSerial;
        if (serial) moved = true;
        if (i == skip) continue;
        const qsizetype n = commands[i].bytes.size() + replies[i].bytes.size();
        *bytes += n;
        floor += WireMs(n, line) + latency + (serial ? LineSwitchMs(radio, end) : QuietMs(line));
    }
    return floor;
}

ApplyRun ApplyOnce(BenchRig& rig, const BenchOptions& o, const QString& profile, const Line& radio,
                   const Line& end, bool detect, int latency) {
    ApplyRun run;
    rig.SetRadioLine(radio.baudIndex, radio.parityIndex);
    rig.ClearTraffic();
    QProcess ctl;
    ctl.setProgram(o.radioctlExe);
    QStringList args{"apply", "-p", rig.RadioPortName(), "--json", profile};
    if (detect)
        args << "--detect";
    else
        args << "-b" << QString::number(BaudAt(radio.baudIndex)) << "--parity"
             << "none";
    ctl.setArguments(args);
    bool finished = false;
    std::optional<BenchClock::time_point> exitAt;
    QObject::connect(&ctl, &QProcess::finished, &rig, [&] {
        exitAt = BenchClock::now();
        finished = true;
    });
    QObject::connect(&ctl, &QProcess::errorOccurred, &rig, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) finished = true;
    });
    const auto start = BenchClock::now();
    ctl.start();
    if (!rig.WaitFor([&] { return finished; }, 120000)) {
        ctl.kill();
        ctl.waitForFinished(5000);
        run.error = "radioctl did not finish within 120 s";
        return run;
    }
    if (!exitAt) {
        run.error = "cannot start " + o.radioctlExe + ": " + ctl.errorString();
        return run;
    }
    run.ms = MsBetween(start, *exitAt);
    const QString out = QString::fromUtf8(ctl.readAllStandardOutput()).trimmed();
    if (ctl.exitStatus() != QProcess::NormalExit || ctl.exitCode() != 0 ||
        !out.contains("\"result\":\"pass\"")) {
        run.error = QString("radioctl exit %1: %2 %3")
                        .arg(ctl.exitCode())
                        .arg(out, QString::fromUtf8(ctl.readAllStandardError()).trimmed());
        return run;
    }
    QCoreApplication::processEvents();  // the radio's records still queued from its thread
    const QList<SimRecord>& commands = rig.Commands();
    const QList<SimRecord>& replies = rig.Replies();
    // A scan that found the radio after its first step asks it once more at its line.
    const int position = detect ? ScanPosition(radio, end) : 1;
    const int expected = kApplyFrames + (position > 1 ? 1 : 0);
    run.frames = int(commands.size());
    if (run.frames != expected || replies.size() != commands.size()) {
        run.error = QString("the radio heard %1 commands and answered %2; apply sends %3")
                        .arg(commands.size())
                        .arg(replies.size())
                        .arg(expected);
        return run;
    }
    const int confirm = position > 1 ? 1 : -1;
    run.floor = ExchangesFloor(commands, replies, radio, end, latency, confirm, &run.bytes);
    if (detect) run.floor += ScanFloorMs(radio, end);
    run.beforeFirst = MsBetween(start, commands.first().steady);
    run.afterLast = MsBetween(replies.last().steady, *exitAt);
    return run;
}

struct Samples {
    QList<double> times, floors, before, after;
    ApplyRun last;
};

Samples RunSamples(BenchRig& rig, const BenchOptions& o, const QString& dir, const Line& radio,
                   const Line& end, bool detect) {
    Samples s;
    const int latency = rig.RadioLatency();
    for (int i = 0; i < o.repeats; ++i) {
        const QString profile =
            WriteProfile(QString("%1/profile%2.ini").arg(dir).arg(i), BaudAt(end.baudIndex), i);
        s.last = ApplyOnce(rig, o, profile, radio, end, detect, latency);
        if (!s.last.error.isEmpty()) return s;
        s.times << s.last.ms;
        s.floors << s.last.floor;
        s.before << s.last.beforeFirst;
        s.after << s.last.afterLast;
    }
    return s;
}

double Mean(const QList<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return values.isEmpty() ? kNone : sum / double(values.size());
}

// The row's figures from the samples, middle the median or the mean; false after an error.
bool Fill(Row& row, const Samples& s, double middle) {
    row.error = s.last.error;
    if (!row.error.isEmpty()) return false;
    row.samples = int(s.times.size());
    row.median = middle;
    row.worst = Worst(s.times);
    row.floor = Median(s.floors);  // the same frames every time
    return true;
}

Row ApplyAt(BenchRig& rig, const BenchOptions& o, const QString& dir, int baudIndex) {
    Row row = Row::Of(kFigure, LineText(baudIndex, 0), "ms");
    const Line line{baudIndex, 0};
    const Samples s = RunSamples(rig, o, dir, line, line, false);
    if (!Fill(row, s, Median(s.times))) return row;
    row.floorNoWire = s.last.frames * (rig.RadioLatency() + QuietMs(line)) +
                      LineSwitchMs(line, line) - QuietMs(line);
    row.target = 1.05 * row.floor;
    row.targetText = "<= 1.05 x floor";
    row.note = QString(
                   "full profile: %1 exchanges, %2 bytes both ways, quiet %3 ms (%4 ms after the "
                   "serial change); launch to the first command's first byte %5 ms, last reply "
                   "written to exit %6 ms (medians)")
                   .arg(s.last.frames)
                   .arg(s.last.bytes)
                   .arg(QuietMs(line))
                   .arg(LineSwitchMs(line, line))
                   .arg(Median(s.before), 0, 'f', 1)
                   .arg(Median(s.after), 0, 'f', 1);
    return row;
}

// The radio at combination k (bit-rate index x 3 + parity index); the profile leaves it at
// 9600 8N1.
Row DetectApplyAt(BenchRig& rig, const BenchOptions& o, const QString& dir, int combination) {
    const Line radio{combination / 3, combination % 3};
    const Line end{kBaud9600, 0};
    const int position = ScanPosition(radio, end);
    Row row = Row::Of(
        kDetectFigure,
        QString("%1, k=%2").arg(LineText(radio.baudIndex, radio.parityIndex)).arg(position), "ms");
    const Samples s = RunSamples(rig, o, dir, radio, end, true);
    if (!Fill(row, s, Mean(s.times))) return row;
    row.target = row.worstTarget = 1.2 * row.floor;
    row.targetText = "mean, worst <= 1.2 x";
    row.note =
        QString(
            "scan part of the floor %1 ms; launch to the first command heard %2 ms "
            "(median)%3")
            .arg(ScanFloorMs(radio, end), 0, 'f', 1)
            .arg(Median(s.before), 0, 'f', 1)
            .arg(position > 1 ? "; the find asked once more, one exchange above the floor" : "");
    return row;
}

}  // namespace

QList<Row> MeasureApply(BenchRig& rig, const BenchOptions& options) {
    QList<Row> rows;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        rows << Row::Of(kFigure, "-", "ms");
        rows.last().error = "no temporary directory";
        return rows;
    }
    for (int baudIndex : {3, 5}) {  // 9600 and 38400 bit/s
        std::fprintf(stderr, "  radioctl apply at %s (paced line), %d runs\n",
                     qPrintable(LineText(baudIndex, 0)), options.repeats);
        rows << ApplyAt(rig, options, dir.path(), baudIndex);
    }
    for (int combination : options.detectCombos) {
        std::fprintf(stderr, "  radioctl apply --detect, the radio at %s (paced line), %d runs\n",
                     qPrintable(LineText(combination / 3, combination % 3)), options.repeats);
        rows << DetectApplyAt(rig, options, dir.path(), combination);
    }
    return rows;
}

QString ApplyNote(const BenchOptions& options, int radioLatency) {
    return QString(
               "radioctl apply: the real radioctl started %1 times per bit rate (always 9600 "
               "and 38400 bit/s) with a profile of every parameter (channel, power, air-rate "
               "read back; mode, frame-head; serial last, then a detect) and 32 channel "
               "pairs written and read back, from the launch to its exit; floor: per exchange "
               "the radio heard, the command and its reply on the wire (10 bits a byte, 11 with "
               "parity) + the radio's latency of %2 ms + the quiet before the next command "
               "(3.5 character times, at least 2 ms; after the serial change's OK 50 ms, for "
               "the radio to switch its line). apply --detect: the radio at each "
               "chosen combination (--detect), the profile leaving it at 9600 8N1, %1 runs "
               "each, judged on their mean and worst; the floor adds (k - 1) x (the detect "
               "frame on the wire at each line tried + the 150 ms step wait) for the radio at "
               "position k of the scan's order (the profile's line, 9600 8N1, then from 9600 "
               "8N1 through the parities and bit rates).")
        .arg(options.repeats)
        .arg(radioLatency);
}
