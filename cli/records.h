#pragma once

#include <QString>

// radioctl records: what a store holds, read back. Exactly one of unit, yield, exportCsv and
// flush is asked.
struct RecordsRequest {
    QString store;
    QString unit;  // a unit's history
    bool yield = false;
    bool exportCsv = false;
    bool flush = false;
    QString fromDay, toDay;
    bool json = false;
    QString spoolPath;
};

struct RecordsAnswer {
    int status = 0;
    QString out;  // for the standard output
    QString err;  // messages, without "radioctl: "
};

RecordsAnswer RunRecords(const RecordsRequest& request);
