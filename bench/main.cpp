// radiosetup_bench: how close the window comes to the serial line's own limits. See --help.

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "bench/benchrig.h"
#include "bench/measures.h"
#include "bench/monitor.h"
#include "bench/report.h"

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/utsname.h>
#endif

namespace {

// Takes the first "model name" line and returns what follows its colon, trimmed. A system without
// the file, or a file without such a line, gives the fixed text instead.
QString CpuModel() {
    QFile info("/proc/cpuinfo");
    if (!info.open(QIODevice::ReadOnly)) return "unknown CPU";
    for (const QByteArray& line : info.readAll().split('\n')) {
        if (line.startsWith("model name"))
            return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    }
    return "unknown CPU";
}

// The affinity mask wins over the thread count, as it holds the CPUs this process may run on:
// pinned to 2 of 16, the title says 2. If a system call fails, the CPU count stays as Qt gave it
// or the kernel part stays empty.
QString Machine() {
    int cpus = QThread::idealThreadCount();
    QString kernel;
#ifdef Q_OS_LINUX
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
    utsname name{};
    if (uname(&name) == 0) kernel = QString(", Linux %1").arg(name.release);
#endif
    return QString("%1, %2 CPUs%3").arg(CpuModel()).arg(cpus).arg(kernel);
}

// "1200,9600" -> bit-rate indices; "all" -> every one.
bool ParseRates(const QString& text, QList<int>& out) {
    if (text == "all") {
        out = {0, 1, 2, 3, 4, 5};
        return true;
    }
    // The position in this list is the index the benchmark's options hold, so "1200, 9600" gives 0
    // and 3. Text that is no number becomes 0 in toInt(), which is not in the list and is refused
    // in the same way as an unknown rate.
    static const QList<int> BAUDS = {1200, 2400, 4800, 9600, 19200, 38400};
    out.clear();
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        const int index = int(BAUDS.indexOf(part.trimmed().toInt()));
        if (index < 0) return false;
        out << index;
    }
    // An empty text, or one of commas alone, is refused, so true always comes with at least one
    // rate.
    return !out.isEmpty();
}

// "0,5,17" -> combinations; "all" -> 0..17.
bool ParseCombos(const QString& text, QList<int>& out) {
    out.clear();
    if (text == "all") {
        for (int k = 0; k < 18; ++k) out << k;
        return true;
    }
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        // Here 0 is a valid combination, so toInt() alone cannot tell "0" from bad text and ok has
        // to be asked. After a false return, out may hold the numbers read so far.
        bool ok = false;
        const int k = part.trimmed().toInt(&ok);
        if (!ok || k < 0 || k > 17) return false;
        out << k;
    }
    return !out.isEmpty();
}

// The options count only while error is empty; main stops on anything else before it measures.
struct Parsed {
    BenchOptions options;
    QString error;
};

// Defaults come first, then the --quick presets, then the options given by name, so "--quick
// --reads 80" takes 80 reads and keeps the other presets. Several errors can be found in one pass,
// and the last one found is reported.
Parsed ParseOptions(const QApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Times the window, with the real serial device, against the simulated radio on a "
        "pseudo-terminal at each bit rate, and compares each figure with the serial line's own "
        "limit. Prints a table and writes bench.txt, bench.csv and bench.png.");
    parser.addHelpOption();
    const QCommandLineOption quick("quick",
                                   "A subset: fewer reads and repeats, 3 detection "
                                   "combinations, 3 s of CPU at 9600 bit/s, 90 s of the "
                                   "receive log (floor after 30 s) and a 20 s flood.");
    const QCommandLineOption only(
        "only",
        "Only these figures: startup,latency,block,detect,cpu,bytes,memory,config,dropdown,monitor,"
        "apply,station.",
        "list");
    const QCommandLineOption rates("rates", "Bit rates (e.g. 1200,9600; default all).", "list");
    const QCommandLineOption reads("reads", "Channel reads for the reply latency (200).", "n");
    const QCommandLineOption repeats("repeats", "Block reads and writes per bit rate (5).", "n");
    const QCommandLineOption detect("detect", "Radio combinations k for the scan (0..17, all).",
                                    "list");
    const QCommandLineOption cpuSeconds("cpu-seconds", "Seconds of each CPU figure (10).", "s");
    const QCommandLineOption cpuRates("cpu-rates", "Bit rates of the CPU figures (all).", "list");
    const QCommandLineOption startupRuns("startup-runs", "Launches of the program (11).", "n");
    const QCommandLineOption noPaced("no-paced", "Leave out the block figures on the paced line.");
    const QCommandLineOption exe("exe", "The radiosetup program to start.", "path",
                                 RADIOSETUP_BENCH_EXE);
    const QCommandLineOption radioctl("radioctl", "The radioctl program to start.", "path",
                                      RADIOSETUP_BENCH_RADIOCTL);
    const QCommandLineOption minimal("minimal", "The minimal Qt window program.", "path",
                                     RADIOSETUP_BENCH_MINIMAL);
    const QCommandLineOption out("out", "Directory for bench.txt, bench.csv, bench.png.", "dir",
                                 RADIOSETUP_BENCH_OUT);
    parser.addOptions({quick, only, rates, reads, repeats, detect, cpuSeconds, cpuRates,
                       startupRuns, noPaced, exe, radioctl, minimal, out});
    // Prints the help or a complaint about an unknown option and ends the program there, so what
    // follows sees only known options.
    parser.process(app);

    Parsed p;
    BenchOptions& o = p.options;
    o.quick = parser.isSet(quick);
    if (o.quick) {
        o.reads = 50;
        o.repeats = 3;
        o.detectCombos = {0, 5, 10};
        o.startupRuns = 5;
        o.cpuSeconds = 3;
        // Index 3 in the rates list, which is 9600 bit/s.
        o.cpuRates = {3};
        o.logSeconds = 90;
        o.logFloorSeconds = 30;
        o.floodSeconds = 20;
        o.byteCpuSamples = 3;
        o.byteCpuSeconds = 2;
    } else {
        ParseCombos("all", o.detectCombos);
    }
    // An option not given returns true and leaves the default or preset alone. One given must
    // parse and reach min; a value that fails is still stored, but the error it causes ends the
    // run before it is used.
    auto number = [&](const QCommandLineOption& option, int& value, int min) {
        if (!parser.isSet(option)) return true;
        bool ok = false;
        value = parser.value(option).toInt(&ok);
        return ok && value >= min;
    };
    if (!number(reads, o.reads, 1) || !number(repeats, o.repeats, 1) ||
        !number(cpuSeconds, o.cpuSeconds, 1) || !number(startupRuns, o.startupRuns, 1)) {
        p.error = "a count must be a positive number";
    }
    if (parser.isSet(rates) && !ParseRates(parser.value(rates), o.rates))
        p.error = "bad --rates (use 1200,2400,4800,9600,19200,38400 or all)";
    if (parser.isSet(cpuRates) && !ParseRates(parser.value(cpuRates), o.cpuRates))
        p.error = "bad --cpu-rates";
    if (parser.isSet(detect) && !ParseCombos(parser.value(detect), o.detectCombos))
        p.error = "bad --detect (numbers 0..17 or all)";
    if (parser.isSet(only)) {
        o.figures = parser.value(only).split(',', Qt::SkipEmptyParts);
        // A fresh BenchOptions supplies the known names, its default figures. Names are compared
        // as typed, so a space after a comma makes a name unknown.
        for (const QString& f : o.figures) {
            if (!BenchOptions().figures.contains(f))
                p.error = "unknown figure '" + f + "'";
        }
    }
    o.paced = !parser.isSet(noPaced);
    o.exe = parser.value(exe);
    o.minimalExe = parser.value(minimal);
    o.radioctlExe = parser.value(radioctl);
    o.outDir = parser.value(out);
    return p;
}

// Builds the explanations under the table from the options in force, so the counts and seconds
// quoted match this run, shortened or not. radioLatency is a parameter because main takes it from
// a rig when it opens one for the pseudo-terminal figures.
QStringList Notes(const BenchOptions& o, int radioLatency) {
    return {
        "Reply latency: from the radio's write() of a channel reply (one write, the time after "
        "it) to the paint event of the edit that shows it; floor: the idle gap after which the "
        "window takes a package as complete (100 ms up to 4800 bit/s, 50 ms above).",
        QString("Block floors: 16 x (command and reply bytes on the wire at the bit rate, 10 "
                "bits a byte for 8N1 + the radio's latency of %1 ms + the idle gap). 'pty flr' "
                "is the same without the wire time.")
            .arg(radioLatency),
        "A pseudo-terminal does not pace bytes: whatever bit rate is set on it, a frame arrives "
        "at once. On '(pty)' rows the wire part of the floor is not physically there, so the "
        "ratio against the full floor is optimistic (below 1 at low bit rates); the ratio "
        "against 'pty flr' (no wire time) is pessimistic, since the window's own overhead is "
        "set against a smaller total than a real line would give. '(pty)' rows are judged on "
        "'pty flr'.",
        o.paced ? "'(paced line)' rows: a relay in the benchmark lets each byte through one "
                  "character time after the previous one, in each direction (timerfd, "
                  "microsecond wake-ups), so the wire time is present; judged on the full "
                  "floor. It emulates the line's bit rate only, not a UART or a USB adapter "
                  "(an adapter's latency timer can add milliseconds to every reply)."
                : "The paced line was left out (--no-paced).",
        "Detection: the window starts at 1200 8N1 and the radio sits at combination k "
        "(bit-rate index x 3 + parity index); floor: k x 800 ms + one reply (command and reply "
        "on the wire, radio latency, idle gap).",
        "CPU: CPU time of the window's thread (window, serial device, timers) over wall time; "
        "the simulated radio runs on a thread of its own and is shown apart in the note. "
        "Floor 0.",
        QString("Start-up: %1 launched %2 times with RADIOSETUP_EXIT_AFTER_SHOW=1, from just "
                "before the launch to the end of the window's first paint; peak resident memory "
                "from the kernel (ru_maxrss). 'offscreen' rows: QT_QPA_PLATFORM=offscreen. 'on "
                "X' rows: QT_QPA_PLATFORM=xcb on the session's display, else on an Xvfb the "
                "bench starts, with LANG set (LC_ALL, LC_MESSAGES unset) and beside a minimal "
                "Qt window (a QMainWindow with one label) launched the same way.")
            .arg(QDir::current().relativeFilePath(o.exe))
            .arg(o.startupRuns),
        QString("Received bytes: a sender of the bench's own on a pseudo-terminal paces bytes at "
                "38400 bit/s (10 bits a byte) on an absolute clock; CPU of the window's thread "
                "with the receive log off, %1 samples of %2 s. Stall: the longest gap between "
                "the ticks of a 1 ms timer on the window's thread while a 1000-byte package is "
                "logged (receive log on); floor: the same gap with the window idle.")
            .arg(o.byteCpuSamples)
            .arg(o.byteCpuSeconds),
        QString("Memory: resident set of the bench process (/proc/self/statm; window, serial "
                "device and radio together). Floor: after the first %1 s of the receive log at "
                "a byte per 100 ms; then after %2 s of it, and after %3 s more of 1000-byte "
                "packages back to back at 38400 bit/s (each logged). Target: the floor + 1 MB.")
            .arg(o.logFloorSeconds)
            .arg(o.logSeconds)
            .arg(o.floodSeconds),
    };
}

// Qt's offscreen platform and a missing runtime directory say so on every window; not ours.
QtMessageHandler previousHandler = nullptr;

void QuietKnownNoise(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains("propagateSizeHints") || text.startsWith("QStandardPaths: XDG_RUNTIME_DIR"))
        return;
    // The handler that was installed before this one gets the rest; with none, the text goes to
    // stderr as it is.
    if (previousHandler) {
        previousHandler(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
}

// The text is written as UTF-8 and replaces an old file. False means the file could not be opened.
bool WriteFile(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(text.toUtf8());
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The platform is chosen while QApplication is built, so the variable has to be set before
    // that. A value already in the environment is kept, which lets a run use a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before QApplication so that messages from its construction are filtered too.
    previousHandler = qInstallMessageHandler(QuietKnownNoise);
    QApplication app(argc, argv);
    QApplication::setApplicationName("radiosetup_bench");
    const Parsed parsed = ParseOptions(app);
    // Status 2 is for a bad command line; a rig that does not start or a failed figure ends with
    // 1.
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "radiosetup_bench: %s\n", qPrintable(parsed.error));
        return 2;
    }
    const BenchOptions& o = parsed.options;
    const auto started = BenchClock::now();

    Report report;
    report.title =
        QString("radiosetup benchmark (%1), %2, %3, Qt %4")
            .arg(o.quick ? "--quick" : "full set",
                 QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm"), Machine(), qVersion());
    std::fprintf(stderr, "%s\n", qPrintable(report.title));
    // Runs before a rig exists, as it launches the program in processes of its own and takes no
    // rig.
    if (o.Wants("startup")) report.rows += MeasureStartup(o);

    // The notes quote this figure. The default stands until a pseudo-terminal rig opens and
    // reports its own.
    int radioLatency = RadioSim::DEFAULT_LATENCY_MS;
    bool onPty = false;
    // One rig serves these figures, so it is built once, and only if at least one of them is
    // wanted. A new figure that uses the unpaced rig has to be added to this list too, or asking
    // for it alone would run nothing.
    for (const char* f : {"latency", "block", "detect", "cpu", "bytes", "memory", "config",
                             "dropdown", "monitor"})
        onPty |= o.Wants(f);
    if (onPty) {
        BenchRig rig(false);
        if (!rig.Ready()) {
            std::fprintf(stderr, "radiosetup_bench: %s\n", qPrintable(rig.Error()));
            return 1;
        }
        radioLatency = rig.RadioLatency();
        if (o.Wants("latency")) report.rows += MeasureReplyLatency(rig, o);
        if (o.Wants("block")) report.rows += MeasureBlocks(rig, o);
        if (o.Wants("detect")) report.rows += MeasureDetection(rig, o);
        if (o.Wants("cpu")) report.rows += MeasureCpu(rig, o);
        if (o.Wants("config")) report.rows += MeasureConfigFile(rig, o);
        if (o.Wants("dropdown")) report.rows += MeasureDropDown(rig, o);
        if (o.Wants("cpu") || o.Wants("monitor")) report.rows += MeasureMonitor(rig, o);  // beside the CPU figures
        // The receive log stays on once started: these come last.
        if (o.Wants("bytes")) report.rows += MeasureReceivedBytes(rig, o);
        if (o.Wants("memory")) report.rows += MeasureMemory(rig, o);
    }
    // The block figures run again on a rig with the paced line. The first rig is gone by now, as
    // its scope has ended, so the two never exist together.
    if (o.Wants("block") && o.paced) {
        BenchRig rig(true);
        if (!rig.Ready()) {
            std::fprintf(stderr, "radiosetup_bench: %s\n", qPrintable(rig.Error()));
            return 1;
        }
        report.rows += MeasureBlocks(rig, o);
    }
    // The apply figure gets a paced rig of its own, whether or not --no-paced was given.
    if (o.Wants("apply")) {
        BenchRig rig(true);
        if (!rig.Ready()) {
            std::fprintf(stderr, "radiosetup_bench: %s\n", qPrintable(rig.Error()));
            return 1;
        }
        report.rows += MeasureApply(rig, o);
    }
    if (o.Wants("station")) report.rows += MeasureStation(o);
    report.notes = Notes(o, radioLatency);
    if (o.Wants("apply")) report.notes << ApplyNote(o, radioLatency);
    if (o.Wants("station")) report.notes << StationNote(o);
    // started was taken after the options were read, so this covers the measurements and the
    // building of rigs, but not the writing of the output files.
    report.notes
        << QString("Whole run: %1 s.").arg(MsBetween(started, BenchClock::now()) / 1000, 0, 'f', 0);

    const QString table = report.Table();
    std::fputs(qPrintable("\n" + table), stdout);
    std::fflush(stdout);
    // Creates the directory with any missing parents; without it the files could not be opened on
    // a first run.
    QDir().mkpath(o.outDir);
    const QDir dir(o.outDir);
    // The three are written in order and the first failure skips the rest, which is why the
    // message below speaks of not writing all of them.
    const bool saved = WriteFile(dir.filePath("bench.txt"), table) &&
                       WriteFile(dir.filePath("bench.csv"), report.Csv()) &&
                       report.SaveChart(dir.filePath("bench.png"));
    std::fprintf(stderr, "%s %s/bench.{txt,csv,png}\n", saved ? "Wrote" : "Could not write all of",
                 qPrintable(QDir::current().relativeFilePath(dir.absolutePath())));
    // A figure with an error, or a file not written, makes the exit status 1. Missing a target
    // does not: only the error texts are looked at here.
    bool failed = !saved;
    for (const Row& r : report.rows) failed |= !r.error.isEmpty();
    return failed ? 1 : 0;
}
