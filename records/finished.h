#pragma once

#include <QMap>
#include <QString>

#include "records/row.h"

// Who records and with what: the same for every radio of a run.
struct RecordingStation {
    QString operatorName;  // given, else RADIOCTL_OPERATOR
    QString station;       // given, else RADIOCTL_STATION, else the host name
    QString toolVersion;
    QString profile;  // the profile's path as given
    QString profileSha256;
};

// The operator and the station: the one given, else its environment variable, else (the
// station) the host name.
RecordingStation StationOf(const QString& operatorName, const QString& station);

// A finished radio's row: its result columns (values), the unit's serial, the station's
// identity, its adapter and its times; a new id.
RecordRow FinishedRow(const QMap<QString, QString>& values, const QString& unit,
                      const RecordingStation& station, qint64 elapsedMs);
