#pragma once

// The figures of the benchmark. Each returns rows of the table; progress goes to stderr.

#include <QList>
#include <QString>
#include <QStringList>

#include "bench/report.h"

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
    int logSeconds = 600;        // the receive log at a byte per 100 ms
    int logFloorSeconds = 60;    // memory after this much of it is the floor
    int floodSeconds = 60;       // then packages of 1000 bytes back to back
    int byteCpuSamples = 5;      // samples of CPU per received byte
    int byteCpuSeconds = 4;      // seconds a sample
    QStringList figures = {"startup", "latency", "block", "detect", "cpu",
                           "bytes",   "memory",  "config", "dropdown", "monitor", "apply",
                           "station"};
    QString exe;
    QString radioctlExe;  // the command-line tool, for the apply figure
    QString minimalExe;  // the minimal Qt window: the start-up floor
    QString outDir;

    bool Wants(const QString& figure) const { return figures.contains(figure); }
};

// Start-up of the real program to the window painted, and peak resident memory: offscreen, and
// on an X server in three languages beside a minimal Qt window.
QList<Row> MeasureStartup(const BenchOptions& options);
// From the radio's write of a channel reply to the edit showing it, at each bit rate.
QList<Row> MeasureReplyLatency(BenchRig& rig, const BenchOptions& options);
// Block read through Button13 and block write through Button14, at each bit rate.
QList<Row> MeasureBlocks(BenchRig& rig, const BenchOptions& options);
// Detection scan from Button2 to the success line, the radio at each chosen combination.
QList<Row> MeasureDetection(BenchRig& rig, const BenchOptions& options);
// CPU time idle with the port open, and during the over-the-air repeat.
QList<Row> MeasureCpu(BenchRig& rig, const BenchOptions& options);
// CPU per received byte at 38400 bit/s, a byte and 64 bytes at a time; the longest stall of
// the event loop while a 1000-byte package is logged.
QList<Row> MeasureReceivedBytes(BenchRig& rig, const BenchOptions& options);
// Resident memory over the receive log and a flood of packages, against its first minute.
QList<Row> MeasureMemory(BenchRig& rig, const BenchOptions& options);
// Load and save of a 1 MB configuration file against reading its bytes.
QList<Row> MeasureConfigFile(BenchRig& rig, const BenchOptions& options);
// radioctl apply of a full profile on the paced line at 9600 and 38400 bit/s, against the wire
// floor of the frames it exchanges.
QList<Row> MeasureApply(BenchRig& rig, const BenchOptions& options);
QString ApplyNote(const BenchOptions& options, int radioLatency);
// A full profile (every parameter, serial at baud none, the 32 pairs; sample varies the values)
// in code page 936 at path; empty when it cannot be written.
QString WriteProfile(const QString& path, int baud, int sample);
// radioctl apply on a station of 1, 4, 8 and 16 simulated radios, each behind its own paced
// line at 9600 bit/s, every radio ready at the start: the wall time of the run against the
// single port's, and the CPU per port.
QList<Row> MeasureStation(const BenchOptions& options);
QString StationNote(const BenchOptions& options);
// The port drop-down opened with 1 and 1000 ports, and the enumerations it makes.
QList<Row> MeasureDropDown(BenchRig& rig, const BenchOptions& options);
