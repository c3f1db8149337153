#pragma once

// The figures of the benchmark. Each returns rows of the table; progress goes to stderr.

#include <QList>
#include <QString>
#include <QStringList>

#include "report.h"

class BenchRig;

struct BenchOptions {
    bool quick = false;
    QList<int> rates = {0, 1, 2, 3, 4, 5};  // bit-rate indices: 1200 .. 38400
    int reads = 200;                        // channel reads for the reply latency
    int repeats = 5;                        // block reads and writes per bit rate
    QList<int> detectCombos;                // combinations the radio is put at (0..17)
    int startupRuns = 11;
    int cpuSeconds = 10;
    QList<int> cpuRates = {0, 1, 2, 3, 4, 5};
    bool paced = true;  // block figures also on a line paced at the bit rate
    QStringList figures = {"startup", "latency", "block", "detect", "cpu"};
    QString exe;
    QString outDir;

    bool Wants(const QString& figure) const { return figures.contains(figure); }
};

// Start-up of the real program offscreen: to the window painted, and peak resident memory.
QList<Row> MeasureStartup(const BenchOptions& options);
// From the radio's write of a channel reply to the edit showing it, at each bit rate.
QList<Row> MeasureReplyLatency(BenchRig& rig, const BenchOptions& options);
// Block read through Button13 and block write through Button14, at each bit rate.
QList<Row> MeasureBlocks(BenchRig& rig, const BenchOptions& options);
// Detection scan from Button2 to the success line, the radio at each chosen combination.
QList<Row> MeasureDetection(BenchRig& rig, const BenchOptions& options);
// CPU time idle with the port open, and during the over-the-air repeat.
QList<Row> MeasureCpu(BenchRig& rig, const BenchOptions& options);
