// Start-up of the real program: launched offscreen with RADIOSETUP_EXIT_AFTER_SHOW, it prints
// the monotonic clock once its window has been painted and quits. The time runs from just
// before the launch (fork and exec included); peak resident memory is the kernel's figure for
// the finished process.

#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchrig.h"
#include "measures.h"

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

std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) == 0) continue;
        env.emplace_back(*e);
    }
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    env.emplace_back("RADIOSETUP_EXIT_AFTER_SHOW=1");
    return env;
}

Launch LaunchOnce(const QString& exe) {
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
    std::vector<std::string> env = ChildEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};

    pid_t pid = 0;
    const auto start = BenchClock::now();
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, envp.data());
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

}  // namespace

QList<Row> MeasureStartup(const BenchOptions& options) {
    Row time = Row::Of("start-up to the window painted", "offscreen", "ms");
    Row memory = Row::Of("peak resident memory at start-up", "offscreen", "MB");
    time.target = 300;
    time.targetText = "< 300";
    memory.target = 60;
    memory.targetText = "< 60 (10^6 bytes)";
    if (!QFileInfo(options.exe).isExecutable()) {
        time.error = memory.error = options.exe + " is not an executable";
        return {time, memory};
    }
    std::fprintf(stderr, "  start-up of %s, %d runs\n", qPrintable(options.exe),
                 options.startupRuns);
    QList<double> times, sizes;
    for (int i = 0; i < options.startupRuns; ++i) {
        const Launch launch = LaunchOnce(options.exe);
        if (!launch.error.isEmpty()) {
            time.error = memory.error = launch.error;
            return {time, memory};
        }
        times << launch.startupMs;
        sizes << launch.peakRssMb;
    }
    time.samples = memory.samples = int(times.size());
    time.median = Median(times);
    time.worst = Worst(times);
    memory.median = Median(sizes);
    memory.worst = Worst(sizes);
    time.note = QString("first run %1 ms; process start (fork+exec) to the first paint")
                    .arg(times.first(), 0, 'f', 1);
    memory.note = "peak RSS of the process (ru_maxrss)";
    return {time, memory};
}

#else

QList<Row> MeasureStartup(const BenchOptions&) {
    Row time = Row::Of("start-up to the window painted", "offscreen", "ms");
    time.error = "measured on Linux only";
    return {time};
}

#endif
