#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "records/row.h"

// Totals of one profile at one station on one local day, and its first-pass yield: a unit
// passes first time when the first row of that day for its serial is a pass (across every
// station); it counts where that first row was made. A row without a serial is a unit of its
// own. A retry (a row with retry-of) is the unit of the row it names, never a unit or a first
// try of its own; its row counts among the radios, and among those passed when it passed.
struct YieldRow {
    QString day;
    QString profile;
    QString station;
    int radios = 0;  // rows
    int passed = 0;
    int units = 0;
    int firstPass = 0;
    double Yield() const { return units == 0 ? 0.0 : 100.0 * firstPass / units; }
};

// The rows in the order they were made (by their start in UTC, then their id).
QList<RecordRow> InTimeOrder(QList<RecordRow> rows);

// By day, then profile, then station.
QList<YieldRow> YieldByProfileStationDay(const QList<RecordRow>& rows);

// The rows as a CSV record of this version (the UTF-8 mark, the header, a line each).
QByteArray RecordCsv(const QList<RecordRow>& rows);
