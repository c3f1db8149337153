// A station that records finished results without radios, for the tests of many stations on
// one server: records_feeder ADDRESS STATION COUNT [PAUSE_MS [HOLD...]]. Row i of station S is
// unit SN-S-i, started at 2026-03-02T09:00:00+08:00 plus i seconds, a fail when i % 5 == 4 and
// a pass otherwise. Prints one line a row: "i stored", "i later" or "i not: why". Before a row
// whose number is one of the holds it prints "hold i" and waits for a line on its input.
#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

#include "records/store.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    const QString station = args[2];
    const int count = args[3].toInt();
    const int pauseMs = args.value(4).toInt();
    QList<int> holds;
    for (const QString& hold : args.mid(5)) holds << hold.toInt();
    OpenedStore opened = OpenStore(args[1], DefaultSpoolPath());
    if (!opened.store) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error));
        return 2;
    }
    const QDateTime first = QDateTime::fromString("2026-03-02T09:00:00+08:00", Qt::ISODate);
    for (int i = 0; i < count; ++i) {
        if (holds.contains(i)) {
            std::printf("hold %d\n", i);
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
        }
        RecordRow row;
        row.id = NewRowId();
        row.start = first.addSecs(i).toString(Qt::ISODate);
        row.end = first.addSecs(i + 1).toString(Qt::ISODate);
        row.durationMs = 1000;
        row.unit = QString("SN-%1-%2").arg(station).arg(i);
        row.station = station;
        row.operatorName = "feeder";
        row.profile = "line2.ini";
        row.port = "ttyUSB0";
        row.result = i % 5 == 4 ? "fail" : "pass";
        if (i % 5 == 4) row.reasonCode = "no-answer";
        const StoreOutcome outcome = opened.store->Store(row);
        const char* word = outcome.kind == StoreOutcome::Kind::Stored  ? "stored"
                           : outcome.kind == StoreOutcome::Kind::Later ? "later"
                                                                       : "not";
        std::printf("%d %s%s\n", i, word,
                    outcome.error.isEmpty() ? "" : qPrintable(": " + outcome.error));
        std::fflush(stdout);
        if (pauseMs > 0) QThread::msleep(pauseMs);
    }
    return 0;
}
