/*
 * Runs an outside program after a radio and reports in words how it failed, or nothing when it
 * succeeded. The row reaches the program through environment variables built by HookEnvironment,
 * and the caller is blocked until the program ends or its time is up.
 */
#include "cli/recording.h"

#include <QProcess>

namespace {

// The hook's variables, beside the station's own environment (less RADIOCTL_PORT, the default
// port, which is no part of a result).
QProcessEnvironment HookEnvironment(const RecordRow& row) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("RADIOCTL_PORT"));
    const QMap<QString, QString> cells = RowCells(row);
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        // These three cells are left out of the loop; result and reason are set by hand below,
        // under their own names.
        if (it.key() == u"hook" || it.key() == u"reason" || it.key() == u"result") continue;
        const QString name = it.key() == u"time" ? QStringLiteral("start") : it.key();
        // A key "time" becomes RADIOCTL_RESULT_START, and a hyphen turns into an underscore, which
        // a shell can use in a variable name.
        env.insert(QStringLiteral("RADIOCTL_RESULT_") + name.toUpper().replace(u'-', u'_'),
                   it.value());
    }
    env.insert(QStringLiteral("RADIOCTL_RESULT"), row.result);
    env.insert(QStringLiteral("RADIOCTL_RESULT_REASON"), row.reasonCode);
    env.insert(QStringLiteral("RADIOCTL_RESULT_REASON_TEXT"), row.reason);
    return env;
}

}  // namespace

QString RunResultHook(const QString& program, const RecordRow& row, int timeoutMs) {
    QProcess hook;
    hook.setProgram(program);
    hook.setArguments({});
    hook.setProcessEnvironment(HookEnvironment(row));
    // A program that reads its input meets end of file at once instead of waiting for the
    // terminal.
    hook.setStandardInputFile(QProcess::nullDevice());
    hook.setProcessChannelMode(QProcess::ForwardedChannels);
    hook.start();
    if (!hook.waitForStarted(timeoutMs))
        return QStringLiteral("could not be started: %1").arg(hook.errorString());
    // Starting and finishing have separate limits, so with 10000 ms the call can take about 20 s,
    // plus up to 5 s for the killed process to go.
    if (!hook.waitForFinished(timeoutMs)) {
        hook.kill();
        hook.waitForFinished(5000);
        return QStringLiteral("did not finish within %1 s and was stopped").arg(timeoutMs / 1000);
    }
    // The exit code means something only after a normal exit, so this test comes first.
    if (hook.exitStatus() != QProcess::NormalExit) return QStringLiteral("ended by a signal");
    if (hook.exitCode() != 0) return QStringLiteral("exited with status %1").arg(hook.exitCode());
    return {};
}
