#pragma once

#include <QMap>
#include <QString>

#include "records/row.h"

// Who records and with what: the same for every radio of a run.
struct RecordingStation {
    QString operatorName;  // --operator, else RADIOCTL_OPERATOR
    QString station;       // --station, else RADIOCTL_STATION, else the host name
    QString toolVersion;
    QString profile;  // the profile's path as given
    QString profileSha256;
};

// The operator and the station: the option, else its environment variable, else (the station)
// the host name.
RecordingStation StationOf(const QString& operatorOption, const QString& stationOption);

// A port's adapter: its USB serial number and its /dev/serial/by-path name, where it has them.
struct AdapterIdentity {
    QString serialNumber;
    QString slot;
};
AdapterIdentity AdapterOf(const QString& portName);

// A finished radio's row: its result columns (values), the unit's serial, the station's
// identity and its times; a new id.
RecordRow FinishedRow(const QMap<QString, QString>& values, const QString& unit,
                      const RecordingStation& station, qint64 elapsedMs);

// The --on-result program, run after a radio without a shell and without arguments, the
// row in its environment (RADIOCTL_RESULT, RADIOCTL_RESULT_PORT, RADIOCTL_RESULT_UNIT,
// RADIOCTL_RESULT_REASON, ...). Empty when it ended with status 0; else how it failed, in
// words for the record ("exited with status 3", "did not finish within 10 s").
QString RunResultHook(const QString& program, const RecordRow& row, int timeoutMs = 10000);
