#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One radio's finished result as the record keeps it: who and what, where and when, and how
// it ended. Every store (CSV, JSON Lines, SQLite, PostgreSQL, the spool) keeps these fields
// under the names of RecordColumns.
struct RecordRow {
    QString id;     // unique, made when the radio is finished; a row sent twice is one
    QString start;  // ISO 8601 with the station's offset from UTC: the local day is in it
    QString end;    // the same form
    qint64 durationMs = 0;
    QString unit;  // the unit's serial from its label; empty when none was given
    QString operatorName;
    QString station;
    QString toolVersion;
    QString profile;  // the profile's path as given
    QString profileSha256;
    QString port;
    QString adapterSerial;  // the USB adapter's serial number, where it reports one
    QString slot;           // the adapter's /dev/serial/by-path name
    QString line;
    QString channel;
    QString power;
    QString airRate;
    QString mode;
    QString frameHead;
    QString serial;
    QString table;
    int asksRepeated = 0;
    QString result;  // pass, fail, check-pass, check-fail
    QString reasonCode;
    QString reason;
    QString hook;  // how the --on-result program ended, when there is one
    QString retryOf;  // the id of the failed row this radio's retry sets up again; empty if none

    bool Passed() const { return result == u"pass" || result == u"check-pass"; }
    QString Day() const { return start.left(10); }  // the station's local day
};

// The previous version's columns, as that version wrote them: a CSV or JSON Lines file of it
// is read, and refused for new rows with words that say how to carry it over.
inline const QStringList PreviousRecordColumns = {"unit",           "operator",
                                                  "station",        "tool-version",
                                                  "profile",        "profile-sha256",
                                                  "adapter-serial", "slot",
                                                  "duration-ms",    "end",
                                                  "hook",           "id",
                                                  "time",           "port",
                                                  "line",           "channel",
                                                  "power",          "air-rate",
                                                  "mode",           "frame-head",
                                                  "serial",         "table",
                                                  "asks-repeated",  "result",
                                                  "reason-code",    "reason"};

// The columns of this version of the record, in their order: the unit, the station and the
// store's columns first, then the fourteen of the first version in their order, then the
// columns each later version added, each at the end.
inline const QStringList RecordColumns = PreviousRecordColumns + QStringList{"retry-of"};

// Why a CSV or JSON Lines file of the previous version takes no new row, and how its rows are
// carried into a new file of this version (of the same kind).
QString PreviousVersionRefusal(const QString& fileName, bool jsonLines);

// The first version's columns: a file with this header is refused with words of its own.
inline const QStringList EarlierRecordColumns = {
    "time",       "port",   "line",  "channel",       "power",  "air-rate",    "mode",
    "frame-head", "serial", "table", "asks-repeated", "result", "reason-code", "reason"};

// The row's fields by column name, as text ("asks-repeated" "2"), and back; a column not
// named stays empty.
QMap<QString, QString> RowCells(const RecordRow& row);
RecordRow RowFromCells(const QMap<QString, QString>& cells);

// A new unique id for a finished radio.
QString NewRowId();
