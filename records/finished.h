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
// identity, its adapter and its times, the failed row it sets up again (retryOf, else empty);
// a new id.
RecordRow FinishedRow(const QMap<QString, QString>& values, const QString& unit,
                      const RecordingStation& station, qint64 elapsedMs,
                      const QString& retryOf = {});

// A slot's last row when it failed: the row a retry of that radio names.
class SlotFailure {
  public:
    // The failed row the slot's next row sets up again: named when the radio was set up again
    // by Retry, or when its unit's label is the failed row's (a radio taken off and put back
    // is a new unit unless its label is scanned); else empty.
    QString RetryOf(bool retried, const QString& unit) const;
    // After each row of the slot: kept when it failed, forgotten when it passed.
    void Finished(const RecordRow& row);

  private:
    QString id_, unit_;
};
