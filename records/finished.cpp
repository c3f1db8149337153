/*
 * Completes the record row of a finished radio and remembers, for one slot, the failed row a later
 * attempt names. FinishedRow joins the result cells with the station's fields, which start from
 * StationOf. SlotFailure::Finished must see each row of the slot, so that RetryOf can answer for
 * the next.
 */
#include "records/finished.h"

#include <QDateTime>
#include <QSysInfo>

#include "platform/portinfo.h"

namespace {

QString GivenOrEnvironment(const QString& given, const char* variable) {
    return given.isEmpty() ? qEnvironmentVariable(variable).trimmed() : given;
}

QString Now() {
    const QDateTime now = QDateTime::currentDateTime();
    // A local time prints without its offset; a fixed offset makes the text end in, say, +02:00.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

}  // namespace

RecordingStation StationOf(const QString& operatorName, const QString& station) {
    RecordingStation s;
    s.operatorName = GivenOrEnvironment(operatorName, "RADIOCTL_OPERATOR");
    s.station = GivenOrEnvironment(station, "RADIOCTL_STATION");
    if (s.station.isEmpty()) s.station = QSysInfo::machineHostName();
    s.toolVersion = QStringLiteral(RADIOSETUP_VERSION);  // the build's, in either front end
    return s;
}

RecordRow FinishedRow(const QMap<QString, QString>& values, const QString& unit,
                      const RecordingStation& station, qint64 elapsedMs,
                      const QString& retryOf) {
    // Goes first, as it makes the whole row; the adapter lookup below needs its port.
    RecordRow row = RowFromCells(values);
    row.retryOf = retryOf;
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

QString SlotFailure::RetryOf(bool retried, const QString& unit) const {
    // An empty unit matches nothing, else two radios without a label would count as one. After a
    // pass id_ is empty, so a retry names no row.
    if (retried || (!unit.isEmpty() && unit == unit_)) return id_;
    return {};
}

void SlotFailure::Finished(const RecordRow& row) {
    id_ = row.Passed() ? QString() : row.id;
    unit_ = row.Passed() ? QString() : row.unit;
}
