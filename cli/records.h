#pragma once

#include <QString>
#include <functional>

// radioctl records: what a store holds, read back. Exactly one of unit, yield, exportCsv and
// flush is asked.
struct RecordsRequest {
    QString store;
    QString unit;  // a unit's history
    bool yield = false;
    bool exportCsv = false;  // with json: a JSON Lines record
    bool flush = false;
    QString fromDay, toDay;
    bool json = false;
    QString spoolPath;
    std::function<bool()> stopped;  // asked between rows (from the query's thread): Ctrl+C
};

struct RecordsAnswer {
    int status = 0;          // ExitInterrupted once stopped said so, with nothing to show
    QString out;             // for the standard output
    QString err;             // messages, without "radioctl: "
    bool abandoned = false;  // stopped while a database held the query up: it still runs
};

RecordsAnswer RunRecords(const RecordsRequest& request);

// RunRecords on a thread of its own, so that a stop request (Ctrl+C, SIGTERM), which comes
// through this thread's event loop, reaches the query between its rows. A query that a
// database holds up (a lock another process holds, a server's long sort) and that has not
// ended a second after the stop is abandoned: the caller ends the process.
RecordsAnswer RunRecordsStoppable(RecordsRequest request);
