// radioctl apply on a station: the real program with one -p per slot, each slot's simulated
// radio behind a paced line of its own, every radio on its line before the launch (the
// programming alone, no swap time). N radios at once must take at most 1/0.9 of the time of
// one, that is at least 0.9 x N x the single port's radios per hour.

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>

#include "bench/benchrig.h"
#include "bench/measures.h"
#include "bench/pacedline.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

const QString kFigure = QStringLiteral("radioctl station (paced line)");
constexpr int kBaudIndex = 3;  // 9600 bit/s
// With a single-port time of 18000 ms, N radios may take 18000 / 0.9 = 20000 ms. The 0.9 is also
// written out in targetText and StationNote, so change them together.
constexpr double kShare = 0.9;

// One slot's radio, a device of its own: the simulated radio and its paced line on a thread
// of their own, so no radio waits for another's work.
class SlotRadio {
  public:
    explicit SlotRadio(const QString& name) {
        thread_.setObjectName(name);
        thread_.start();
        context_.moveToThread(&thread_);
        // The blocking call runs Start on thread_ and returns only when it is done, so name may be
        // captured by reference and port_ and error_ can be read without a lock afterwards.
        QMetaObject::invokeMethod(
            &context_, [&] { Start(name); }, Qt::BlockingQueuedConnection);
    }
    // Both objects are destroyed on the thread that created them, the paced line before the radio
    // whose slave path it was given; only then may the event loop quit, as it has to run this
    // call.
    ~SlotRadio() {
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                paced_.reset();
                radio_.reset();
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    QString Port() const { return port_; }
    QString Error() const { return error_; }

  private:
    // Runs on thread_. The radio comes first because the paced line needs its slave path; on
    // failure error_ is set and port_ stays empty.
    void Start(const QString& name) {
        radio_ = std::make_unique<RadioSim>();
        radio_->SetStrictParity(true);
        radio_->SetSerial(BaudAt(kBaudIndex), SimParity::None);
        if (!radio_->Start(name)) {
            error_ = "simulated radio: " + radio_->ErrorString();
            return;
        }
        paced_ = std::make_unique<PacedLine>();
        if (!paced_->Start(name + "p", radio_->SlavePath())) {
            error_ = "paced line: " + paced_->ErrorString();
            return;
        }
        // The paced line's name, not the radio's, so radioctl's traffic goes through the pacing.
        port_ = name + "p";
    }

    QThread thread_;
    QObject context_;
    std::unique_ptr<RadioSim> radio_;
    std::unique_ptr<PacedLine> paced_;
    QString port_, error_;
};

// CPU time of the children waited for so far (user and system), in ms.
double ChildrenCpuMs() {
#ifdef Q_OS_UNIX
    rusage usage{};
    // RUSAGE_CHILDREN counts a child only once it has ended and been waited for, so a reading
    // taken while radioctl runs leaves it out.
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0) return 0;
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
#else
    return 0;
#endif
}

struct StationSample {
    double ms = 0;     // launch to exit
    double cpuMs = 0;  // radioctl's CPU time
    QString error;
};

StationSample RunOnce(const BenchOptions& o, const QStringList& ports, const QString& profile) {
    StationSample sample;
    QStringList args = {"apply", "--json", "-b", QString::number(BaudAt(kBaudIndex))};
    for (const QString& port : ports) args << "-p" << port;
    QProcess ctl;
    const double cpuBefore = ChildrenCpuMs();
    const auto start = BenchClock::now();
    ctl.start(o.radioctlExe, args << profile);
    // The limit is explicit because QProcess would otherwise give up after 30 s. On a timeout the
    // child is killed and waited for, so that it is gone before ctl is destroyed.
    if (!ctl.waitForFinished(180000)) {
        ctl.kill();
        ctl.waitForFinished(5000);
        sample.error = "radioctl did not finish within 180 s";
        return sample;
    }
    // The clock is read before the output is collected and checked, which keeps that work out of
    // the figure.
    sample.ms = MsBetween(start, BenchClock::now());
    sample.cpuMs = ChildrenCpuMs() - cpuBefore;
    const QString out = QString::fromUtf8(ctl.readAllStandardOutput());
    // A clean exit is not enough: each port must report a pass, so 3 passes on 4 ports fail the
    // run. The match is on exact text, without a space after the colon.
    if (ctl.exitStatus() != QProcess::NormalExit || ctl.exitCode() != 0 ||
        out.count("\"result\":\"pass\"") != ports.size())
        sample.error = QString("radioctl exit %1: %2 %3")
                           .arg(ctl.exitCode())
                           .arg(out.trimmed(), QString::fromUtf8(ctl.readAllStandardError()));
    return sample;
}

struct StationFigure {
    QList<double> times, cpu;
    QString error;
};

// The radios are set up once and serve all the repeats. The first failure ends the figure, and
// StationRow then shows only the error.
StationFigure Measure(const BenchOptions& o, int radios, const QString& dir) {
    StationFigure figure;
    std::vector<std::unique_ptr<SlotRadio>> bench;
    QStringList ports;
    const qint64 pid = QCoreApplication::applicationPid();
    for (int i = 0; i < radios; ++i) {
        // The process id keeps benches running side by side apart, and the x keeps the numbers
        // apart: without it, process 12 slot 13 and process 121 slot 3 would both give 1213.
        bench.push_back(std::make_unique<SlotRadio>(QString("ttySTN%1x%2").arg(pid).arg(i + 1)));
        if (!bench.back()->Error().isEmpty()) {
            figure.error = bench.back()->Error();
            return figure;
        }
        ports << bench.back()->Port();
    }
    for (int s = 0; s < o.repeats; ++s) {
        const QString profile = WriteProfile(
            QString("%1/station%2-%3.ini").arg(dir).arg(radios).arg(s), BaudAt(kBaudIndex), s);
        const StationSample sample = RunOnce(o, ports, profile);
        if (!sample.error.isEmpty()) {
            figure.error = sample.error;
            return figure;
        }
        figure.times << sample.ms;
        figure.cpu << sample.cpuMs;
    }
    return figure;
}

// 8 radios in 20000 ms make 8 x 3600000 / 20000 = 1440 an hour. A zero or NaN time gives 0.
double PerHour(int radios, double ms) {
    return ms > 0 ? radios * 3600000.0 / ms : 0;
}

Row StationRow(int radios, const StationFigure& f, double singleMs) {
    Row row =
        Row::Of(kFigure, QString("%1, %2 radios").arg(LineText(kBaudIndex, 0)).arg(radios), "ms");
    row.error = f.error;
    if (!f.error.isEmpty()) return row;
    row.samples = int(f.times.size());
    row.median = Median(f.times);
    row.worst = Worst(f.times);
    // For one radio this is the row's own median, so its ratio is 1.
    row.floor = singleMs;
    row.target = singleMs / kShare;
    row.targetText = "<= floor / 0.9";
    // CPU time covers the whole station: 400 ms for 8 radios in 20000 ms is 50 ms a radio, or 0.25
    // % of a core.
    const double cpu = Median(f.cpu);
    row.note = QString(
                   "%1 radios/hour (single port %2; target >= %3); CPU per port %4 ms a "
                   "radio, %5 % of a core")
                   .arg(PerHour(radios, row.median), 0, 'f', 0)
                   .arg(PerHour(1, singleMs), 0, 'f', 0)
                   .arg(kShare * radios * PerHour(1, singleMs), 0, 'f', 0)
                   .arg(cpu / radios, 0, 'f', 1)
                   .arg(100.0 * cpu / radios / row.median, 0, 'f', 2);
    return row;
}

}  // namespace

QList<Row> MeasureStation(const BenchOptions& options) {
    QList<Row> rows;
    QTemporaryDir dir;
    double singleMs = kNone;
    // 1 must stay first, since its median is the floor of the later rows.
    for (int radios : {1, 4, 8, 16}) {
        std::fprintf(stderr, "  radioctl apply on a station of %d radios (paced line), %d runs\n",
                     radios, options.repeats);
        StationFigure f;
        if (!dir.isValid())
            f.error = "no temporary directory";
        else
            f = Measure(options, radios, dir.path());
        if (radios == 1) singleMs = f.error.isEmpty() ? Median(f.times) : kNone;
        rows << StationRow(radios, f, singleMs);
        // NaN differs from itself, so this catches a failed single-port run; a row with an error
        // of its own keeps it.
        if (singleMs != singleMs && f.error.isEmpty()) rows.last().error = "no single-port figure";
    }
    return rows;
}

QString StationNote(const BenchOptions& options) {
    return QString(
               "radioctl apply, station: the real radioctl with one -p per slot (1, 4, 8, 16), "
               "%1 runs each, the profile of the apply figure; every slot's simulated radio on "
               "its own thread behind its own paced line at 9600 8N1 and ready before the "
               "launch, so the run is the programming alone, without swap time; from the launch "
               "to the exit. Floor: the single port's time (1 radio); target: N radios at once "
               "in at most floor / 0.9, i.e. at least 0.9 x N x the single port's radios per "
               "hour. CPU per port: radioctl's user and system time (getrusage of the children) "
               "over the radios.")
        .arg(options.repeats);
}
