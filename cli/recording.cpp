#include "cli/recording.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPortInfo>
#include <QSysInfo>

#include "platform/qzcommdevice.h"

namespace {

QString OptionOrEnvironment(const QString& option, const char* variable) {
    return option.isEmpty() ? qEnvironmentVariable(variable).trimmed() : option;
}

QString Now() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// The hook's variables, beside the station's own environment (less RADIOCTL_PORT, the default
// port, which is no part of a result).
QProcessEnvironment HookEnvironment(const RecordRow& row) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("RADIOCTL_PORT"));
    const QMap<QString, QString> cells = RowCells(row);
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        if (it.key() == u"hook" || it.key() == u"reason" || it.key() == u"result") continue;
        const QString name = it.key() == u"time" ? QStringLiteral("start") : it.key();
        env.insert(QStringLiteral("RADIOCTL_RESULT_") + name.toUpper().replace(u'-', u'_'),
                   it.value());
    }
    env.insert(QStringLiteral("RADIOCTL_RESULT"), row.result);
    env.insert(QStringLiteral("RADIOCTL_RESULT_REASON"), row.reasonCode);
    env.insert(QStringLiteral("RADIOCTL_RESULT_REASON_TEXT"), row.reason);
    return env;
}

}  // namespace

RecordingStation StationOf(const QString& operatorOption, const QString& stationOption) {
    RecordingStation s;
    s.operatorName = OptionOrEnvironment(operatorOption, "RADIOCTL_OPERATOR");
    s.station = OptionOrEnvironment(stationOption, "RADIOCTL_STATION");
    if (s.station.isEmpty()) s.station = QSysInfo::machineHostName();
    s.toolVersion = QCoreApplication::applicationVersion();
    return s;
}

AdapterIdentity AdapterOf(const QString& portName) {
    AdapterIdentity adapter;
    const QString device = QFileInfo(TQzCommDevice::DevicePath(portName)).canonicalFilePath();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (QFileInfo(info.systemLocation()).canonicalFilePath() == device)
            adapter.serialNumber = info.serialNumber();
#ifdef Q_OS_LINUX
    const QDir byPath(QStringLiteral("/dev/serial/by-path"));
    for (const QFileInfo& entry :
         byPath.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (!device.isEmpty() && entry.canonicalFilePath() == device)
            adapter.slot = entry.absoluteFilePath();
#endif
    return adapter;
}

RecordRow FinishedRow(const QMap<QString, QString>& values, const QString& unit,
                      const RecordingStation& station, qint64 elapsedMs) {
    RecordRow row = RowFromCells(values);
    row.id = NewRowId();
    row.end = Now();
    row.durationMs = elapsedMs;
    row.unit = unit;
    row.operatorName = station.operatorName;
    row.station = station.station;
    row.toolVersion = station.toolVersion;
    row.profile = station.profile;
    row.profileSha256 = station.profileSha256;
    const AdapterIdentity adapter = AdapterOf(row.port);
    row.adapterSerial = adapter.serialNumber;
    row.slot = adapter.slot;
    return row;
}

QString RunResultHook(const QString& program, const RecordRow& row, int timeoutMs) {
    QProcess hook;
    hook.setProgram(program);
    hook.setArguments({});
    hook.setProcessEnvironment(HookEnvironment(row));
    hook.setStandardInputFile(QProcess::nullDevice());
    hook.setProcessChannelMode(QProcess::ForwardedChannels);
    hook.start();
    if (!hook.waitForStarted(timeoutMs))
        return QStringLiteral("could not be started: %1").arg(hook.errorString());
    if (!hook.waitForFinished(timeoutMs)) {
        hook.kill();
        hook.waitForFinished(5000);
        return QStringLiteral("did not finish within %1 s and was stopped").arg(timeoutMs / 1000);
    }
    if (hook.exitStatus() != QProcess::NormalExit) return QStringLiteral("ended by a signal");
    if (hook.exitCode() != 0) return QStringLiteral("exited with status %1").arg(hook.exitCode());
    return {};
}
