// radioctl apply of a full profile, the real program as a child process, against the simulated
// radio behind the paced line. Its floor is the frames it exchanges, as the radio heard and
// answered them: per frame the command and the reply on the wire, the radio's latency and the
// idle gap that ends the reply's package.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

#include "bench/benchrig.h"
#include "bench/measures.h"

namespace {

// channel, power, air-rate: set and read back (2 frames each); mode, frame-head: set; the 32
// channel pairs written and read back; the serial settings set, then a detect at them.
constexpr int kChannels = 32;
const QString kFigure = QStringLiteral("radioctl apply (paced line)");
constexpr int kApplyFrames = 3 * 2 + 2 + 2 * kChannels + 2;

}  // namespace

// A table file of the window with the parameter section, in code page 936, that ends at the
// bit rate it starts at (so every sample starts alike).
QString WriteProfile(const QString& path, int baud, int sample) {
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
                .arg(baud);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    QStringEncoder gbk("GBK");
    file.write(gbk.encode(text));
    return path;
}

namespace {

double WireMs(qsizetype bytes, int baudIndex) {
    return 1000.0 * double(bytes) * BitsPerByte(0) / BaudAt(baudIndex);
}

struct ApplyRun {
    double ms = 0;           // from the launch to the program's exit
    double beforeFirst = 0;  // from the launch to the first command's first byte heard
    double afterLast = 0;    // from the last reply written to the exit
    double floor = 0;        // of the frames exchanged
    int frames = 0;
    qsizetype bytes = 0;  // commands and replies
    QString error;
};

ApplyRun ApplyOnce(BenchRig& rig, const BenchOptions& o, const QString& profile, int baudIndex,
                   int latency) {
    ApplyRun run;
    rig.SetRadioLine(baudIndex, 0);
    rig.ClearTraffic();
    QProcess ctl;
    ctl.setProgram(o.radioctlExe);
    ctl.setArguments({"apply", "-p", rig.RadioPortName(), "-b", QString::number(BaudAt(baudIndex)),
                      "--parity", "none", "--json", profile});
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
    run.frames = int(commands.size());
    if (run.frames != kApplyFrames || replies.size() != commands.size()) {
        run.error = QString("the radio heard %1 commands and answered %2; apply sends %3")
                        .arg(commands.size())
                        .arg(replies.size())
                        .arg(kApplyFrames);
        return run;
    }
    for (const QList<SimRecord>* frames : {&commands, &replies})
        for (const SimRecord& r : *frames) run.bytes += r.bytes.size();
    run.floor = WireMs(run.bytes, baudIndex) + run.frames * (latency + IdleGapAt(baudIndex));
    run.beforeFirst = MsBetween(start, commands.first().steady);
    run.afterLast = MsBetween(replies.last().steady, *exitAt);
    return run;
}

Row ApplyAt(BenchRig& rig, const BenchOptions& o, const QString& dir, int baudIndex) {
    Row row = Row::Of(kFigure, LineText(baudIndex, 0), "ms");
    const int latency = rig.RadioLatency();
    QList<double> times, floors, before, after;
    ApplyRun last;
    for (int s = 0; s < o.repeats; ++s) {
        const QString profile =
            WriteProfile(QString("%1/profile%2.ini").arg(dir).arg(s), BaudAt(baudIndex), s);
        last = ApplyOnce(rig, o, profile, baudIndex, latency);
        if (!last.error.isEmpty()) {
            row.error = last.error;
            return row;
        }
        times << last.ms;
        floors << last.floor;
        before << last.beforeFirst;
        after << last.afterLast;
    }
    row.samples = int(times.size());
    row.median = Median(times);
    row.worst = Worst(times);
    row.floor = Median(floors);  // the same frames every time
    row.floorNoWire = last.frames * (latency + IdleGapAt(baudIndex));
    row.target = 1.10 * row.floor;
    row.targetText = "<= 1.10 x floor";
    row.note =
        QString(
            "full profile: %1 frames, %2 bytes both ways; launch to the first command's first "
            "byte %3 ms, last reply written to exit %4 ms (medians)")
            .arg(last.frames)
            .arg(last.bytes)
            .arg(Median(before), 0, 'f', 1)
            .arg(Median(after), 0, 'f', 1);
    return row;
}

}  // namespace

QList<Row> MeasureApply(BenchRig& rig, const BenchOptions& options) {
    QList<Row> rows;
    QTemporaryDir dir;
    for (int baudIndex : {3, 5}) {  // 9600 and 38400 bit/s
        std::fprintf(stderr, "  radioctl apply at %s (paced line), %d runs\n",
                     qPrintable(LineText(baudIndex, 0)), options.repeats);
        if (dir.isValid()) {
            rows << ApplyAt(rig, options, dir.path(), baudIndex);
            continue;
        }
        rows << Row::Of(kFigure, LineText(baudIndex, 0), "ms");
        rows.last().error = "no temporary directory";
    }
    return rows;
}

QString ApplyNote(const BenchOptions& options, int radioLatency) {
    return QString(
               "radioctl apply: the real radioctl started %1 times per bit rate (always 9600 "
               "and 38400 bit/s) with a profile of every parameter (channel, power, air-rate "
               "read back; mode, frame-head; serial last, then a detect) and 32 channel "
               "pairs written and read back, from the launch to its exit; floor: per frame "
               "the radio heard, the command and its reply on the wire (10 bits a byte) + the "
               "radio's latency of %2 ms + the idle gap.")
        .arg(options.repeats)
        .arg(radioLatency);
}
