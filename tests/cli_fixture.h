#pragma once

// radioctl and radiosim as the user runs them: each a child process, the radio on a real
// pseudo-terminal, its traffic read back from its --log.

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

// A radiosim process. Its log lines: "  1234.567 RX 55 AA 03 24 00 00 27  READ_CHANNEL".
class SimProcess {
  public:
    ~SimProcess() { Stop(); }

    bool Start(const QString& name, const QStringList& args = {}) {
        name_ = name;
        process_.start(RADIOSIM_PATH,
                       QStringList{"--name", name, "--log", "--strict-parity"} + args);
        if (!process_.waitForStarted(5000)) return false;
        if (!process_.waitForReadyRead(5000)) return false;
        return QTest::qWaitFor([&] { return Log().join('\n').contains("radiosim: port " + name); },
                               5000);
    }
    void Stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
        Log();
    }
    QString Name() const { return name_; }
    qint64 ProcessId() const { return process_.processId(); }
    // A control line on the radio's standard input ("swap 300 channel=3").
    void Control(const QString& line) {
        process_.write((line + '\n').toUtf8());
        process_.waitForBytesWritten(1000);
    }

    QStringList Log() {
        // Takes in what the pipe holds: the test may have been blocked in another wait. A radio
        // polled without a pause never goes quiet for long, so the taking in is bounded.
        const QDeadlineTimer enough(1000);
        while (process_.state() == QProcess::Running && !enough.hasExpired() &&
               process_.waitForReadyRead(30)) {
        }
        output_ += QString::fromUtf8(process_.readAllStandardOutput());
        return output_.split('\n', Qt::SkipEmptyParts);
    }
    // The command frames the radio heard, as hex ("55 AA 03 24 00 00 27"), oldest first.
    QStringList Heard() { return Frames("RX", true); }
    // Frames that reached the radio at settings it does not listen at.
    QStringList Unheard() { return Frames("RX", false); }
    QStringList Answers() { return Frames("TX", true); }

  private:
    QStringList Frames(const char* dir, bool heard) {
        static const QRegularExpression line(
            R"(^ +\d+\.\d{3} (RX|TX) ((?:[0-9A-F]{2} ?)+)  (.*)$)");
        QStringList frames;
        for (const QString& text : Log()) {
            const auto m = line.match(text);
            if (!m.hasMatch() || m.captured(1) != QLatin1String(dir)) continue;
            if (m.captured(3).contains("unheard") == heard) continue;
            if (m.captured(3).contains("(dropped")) continue;
            frames << m.captured(2).trimmed();
        }
        return frames;
    }

    QProcess process_;
    QString name_;
    QString output_;
};

struct CtlResult {
    int status = -1;
    QString out;
    QString err;
    qint64 ms = 0;
};

// A table file's sections, channel n at TX 450 + n * 0.025 MHz and RX 460 + n * 0.025 MHz, as
// the window saves them and read-table prints them.
inline QString TableText() {
    QString text = "[TX]\r\n";
    for (int n = 1; n <= 32; ++n)
        text += QString("TX%1=%2\r\n").arg(n).arg(450.0 + n * 0.025, 0, 'f', 5);
    text += "[RX]\r\n";
    for (int n = 1; n <= 32; ++n)
        text += QString("RX%1=%2\r\n").arg(n).arg(460.0 + n * 0.025, 0, 'f', 5);
    return text;
}

// Runs radioctl to its end. env adds variables (LANG=...) to the test's own environment.
inline CtlResult RunCtl(const QStringList& args, const QStringList& env = {}, int waitMs = 60000) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(e);
    QElapsedTimer clock;
    clock.start();
    p.start(RADIOCTL_PATH, args);
    CtlResult r;
    if (!p.waitForFinished(waitMs)) {
        p.kill();
        p.waitForFinished();
        r.err = "radioctl did not finish";
        return r;
    }
    r.ms = clock.elapsed();
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline QString Hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
