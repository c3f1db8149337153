// Start-up of the real program: launched with RADIOSETUP_EXIT_AFTER_SHOW, it prints the
// monotonic clock once its window has been painted and quits. The time runs from just before
// the launch (fork and exec included); peak resident memory is the kernel's figure for the
// finished process. Offscreen, and on an X server (the session's, else an Xvfb started here)
// in each interface language beside a minimal Qt window built by the benchmark.

#include <QFileInfo>
#include <QThread>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchrig.h"
#include "bench/measures.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Launch {
    double startupMs = 0;
    double peakRssMb = 0;
    QString error;
};

// The bench's own environment with the platform, the display and the language replaced.
// LC_ALL and LC_MESSAGES go, so LANG alone decides the language (the program reads them in
// that order); the locale need not be installed for that.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const char* name :
             {"QT_QPA_PLATFORM=", "DISPLAY=", "LANG=", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="})
            replaced |= std::strncmp(*e, name, std::strlen(name)) == 0;
        if (!replaced) env.emplace_back(*e);
    }
    for (const std::string& e : set) env.push_back(e);
    env.emplace_back("RADIOSETUP_EXIT_AFTER_SHOW=1");
    return env;
}

Launch LaunchOnce(const QString& exe, const std::vector<std::string>& set,
                  const std::vector<std::string>& args) {
    Launch result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        result.error = "pipe failed";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray path = exe.toLocal8Bit();
    std::vector<std::string> env = ChildEnvironment(set);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> extra = args;
    std::vector<char*> argv = {const_cast<char*>(path.constData())};
    for (std::string& e : extra) argv.push_back(e.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const auto start = BenchClock::now();
    const int spawned =
        posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        result.error = QString("cannot start %1: %2").arg(exe, strerror(spawned));
        return result;
    }
    QByteArray printed;
    char buf[256];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) printed.append(buf, int(n));
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);

    const QList<QByteArray> words = printed.trimmed().split(' ');
    if (words.size() != 2 || words[0] != "shown") {
        result.error =
            "the program printed no start-up time (is RADIOSETUP_EXIT_AFTER_SHOW handled?)";
        return result;
    }
    const BenchClock::time_point shown{std::chrono::nanoseconds(words[1].toLongLong())};
    result.startupMs = MsBetween(start, shown);
    result.peakRssMb = double(usage.ru_maxrss) * 1024 / 1e6;  // ru_maxrss is in KiB
    return result;
}

// An X server for the launches: the session's, else an Xvfb of our own for the bench's run.
class XServer {
  public:
    XServer() {
        const QByteArray session = qgetenv("DISPLAY");
        if (!session.isEmpty()) {
            display_ = session.toStdString();
            what_ = "the session's X server " + QString::fromStdString(display_);
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        char* argv[] = {const_cast<char*>("Xvfb"),
                        const_cast<char*>("-displayfd"),
                        const_cast<char*>(fd.c_str()),
                        const_cast<char*>("-nolisten"),
                        const_cast<char*>("tcp"),
                        const_cast<char*>("-screen"),
                        const_cast<char*>("0"),
                        const_cast<char*>("1280x1024x24"),
                        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            ::close(fds[0]);
            pid_ = 0;
            return;
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        what_ = "Xvfb " + QString::fromStdString(display_) + " started by the bench";
    }
    ~XServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool Ready() const { return !display_.empty(); }
    std::string Display() const { return display_; }
    QString What() const { return what_; }

  private:
    pid_t pid_ = 0;
    std::string display_;
    QString what_;
};

struct Series {
    QList<double> times, sizes;
    QString error;
};

Series LaunchSeries(const QString& exe, const std::vector<std::string>& set, int runs,
                    const std::vector<std::string>& args = {}) {
    Series s;
    for (int i = 0; i < runs; ++i) {
        const Launch launch = LaunchOnce(exe, set, args);
        if (!launch.error.isEmpty()) {
            s.error = launch.error;
            break;
        }
        s.times << launch.startupMs;
        s.sizes << launch.peakRssMb;
    }
    return s;
}

void Fill(Row& time, Row& memory, const Series& s) {
    if (!s.error.isEmpty() || s.times.isEmpty()) {
        time.error = memory.error = s.error.isEmpty() ? "no launch" : s.error;
        return;
    }
    time.samples = memory.samples = int(s.times.size());
    time.median = Median(s.times);
    time.worst = Worst(s.times);
    memory.median = Median(s.sizes);
    memory.worst = Worst(s.sizes);
    time.note = QString("first run %1 ms; process start (fork+exec) to the first paint")
                    .arg(s.times.first(), 0, 'f', 1);
    memory.note = "peak RSS of the process (ru_maxrss)";
}

QList<Row> OffscreenStartup(const BenchOptions& options) {
    Row time = Row::Of("start-up to the window painted", "offscreen", "ms");
    Row memory = Row::Of("peak resident memory at start-up", "offscreen", "MB");
    time.target = 300;
    time.targetText = "< 300";
    memory.target = 60;
    memory.targetText = "< 60 (10^6 bytes)";
    std::fprintf(stderr, "  start-up of %s offscreen, %d runs\n", qPrintable(options.exe),
                 options.startupRuns);
    Fill(time, memory,
         LaunchSeries(options.exe, {"QT_QPA_PLATFORM=offscreen", "LANG=zh_CN.UTF-8"},
                      options.startupRuns));
    time.note += "; LANG=zh_CN.UTF-8";
    return {time, memory};
}

// On an X server, in each language, against the minimal window's figures of the same run.
QList<Row> DisplayStartup(const BenchOptions& options) {
    const QString figureTime = "start-up to first paint on X";
    const QString figureMemory = "peak memory at start-up on X";
    XServer x;
    if (!x.Ready()) {
        Row time = Row::Of(figureTime, "-", "ms");
        time.error = "no X server: DISPLAY is not set and Xvfb did not start (scripts/setup.sh)";
        return {time};
    }
    std::fprintf(stderr, "  start-up on %s, %d runs each of 5 programs\n", qPrintable(x.What()),
                 options.startupRuns);
    struct Case {
        QString setting, exe, lang;
        std::vector<std::string> args;
    };
    // The floor is the second case, the minimal window with a Chinese caption (a face for
    // Chinese found and loaded); the first shows the toolkit without it.
    const QList<Case> cases = {
        {"minimal Qt window", options.minimalExe, "en_US.UTF-8", {}},
        {"minimal, Chinese label", options.minimalExe, "zh_CN.UTF-8", {"--chinese"}},
        {"zh_CN (Simplified)", options.exe, "zh_CN.UTF-8", {}},
        {"zh_TW (Traditional)", options.exe, "zh_TW.UTF-8", {}},
        {"en_US (English)", options.exe, "en_US.UTF-8", {}},
    };
    constexpr int kChineseMinimal = 1;
    QList<Row> times, sizes;
    for (const Case& c : cases) {
        Row time = Row::Of(figureTime, c.setting, "ms");
        Row memory = Row::Of(figureMemory, c.setting, "MB");
        if (!QFileInfo(c.exe).isExecutable()) {
            time.error = memory.error = c.exe + " is not an executable";
        } else {
            // Launches of the cases interleave in time only across runs, so the X server's
            // warm-up counts in the first run of the first case; its worst shows it.
            Fill(time, memory,
                 LaunchSeries(c.exe,
                              {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.Display(),
                               "LANG=" + c.lang.toStdString()},
                              options.startupRuns, c.args));
            time.note += "; " + x.What() + ", LANG=" + c.lang;
        }
        times << time;
        sizes << memory;
    }
    // The guard against regressions: every language against the minimal window with a Chinese
    // label (the toolkit's own price of a face for Chinese), at most 1.65 x its time and 1.3 x
    // its memory; the plain minimal window is shown beside it.
    const double floorTime = times[kChineseMinimal].median;
    const double floorMemory = sizes[kChineseMinimal].median;
    const double plainTime = times.first().median, plainMemory = sizes.first().median;
    for (int i = kChineseMinimal + 1; i < times.size(); ++i) {
        if (plainTime > 0 && plainMemory > 0) {
            times[i].note += QString("; %1 x the plain minimal window")
                                 .arg(times[i].median / plainTime, 0, 'f', 2);
            sizes[i].note += QString("; %1 x the plain minimal window")
                                 .arg(sizes[i].median / plainMemory, 0, 'f', 2);
        }
        times[i].floor = floorTime;
        times[i].target = 1.65 * floorTime;
        times[i].targetText = "<= 1.65 x Chinese minimal";
        sizes[i].floor = floorMemory;
        sizes[i].target = 1.3 * floorMemory;
        sizes[i].targetText = "<= 1.3 x Chinese minimal";
    }
    return times + sizes;
}

}  // namespace

QList<Row> MeasureStartup(const BenchOptions& options) {
    if (!QFileInfo(options.exe).isExecutable()) {
        Row time = Row::Of("start-up to the window painted", "offscreen", "ms");
        time.error = options.exe + " is not an executable";
        return {time};
    }
    return OffscreenStartup(options) + DisplayStartup(options);
}

#else

QList<Row> MeasureStartup(const BenchOptions&) {
    Row time = Row::Of("start-up to the window painted", "offscreen", "ms");
    time.error = "measured on Linux only";
    return {time};
}

#endif
