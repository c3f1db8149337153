#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "freq/frequencyplan.h"
#include "radio/outcome.h"
#include "radio/session.h"
#include "radio/settings.h"
#include "radio/verbs.h"

// Everything the radio reports: its three values, the line it answers at and its table.
struct RadioReadout {
    uint8_t channel = 0;
    uint8_t power = 1;  // level 1..4
    int airRate = 0;    // bit/s
    LineSettings line;
    FrequencyPlan table;
};

// Where to find the radio for a read-only verb, as for an apply.
struct FindJob {
    std::optional<LineSettings> found;  // the line it was found at, if it was
    bool detect = false;                // else: scan for it from line
    LineSettings line;                  // else: open line and check it for an echo
    std::optional<LineSettings> first;  // where the scan looks first (the profile's line)
};

// Reads what the radio reports, sending no set and no write; the table only when withTable is
// set (it stays empty otherwise).
Outcome<RadioReadout> ReadRadio(Radio& radio, const FindJob& find, bool withTable,
                                const ProgressFn& progress);

// One value that differs: its field ("channel", "power", "air-rate", "serial", "TX5", "RX5")
// and the texts of the profile and of the radio, as they are printed and recorded.
struct Difference {
    QString field;
    QString profile;
    QString radio;
    bool operator==(const Difference&) const = default;
};

// What a check compares: the settings and the table of a profile.
struct CheckJob {
    RadioSettings settings;
    std::optional<QList<PackedPair>> pairs;
    FindJob find;
};
struct CheckResult {
    Done failure;  // the radio could not be read: nothing was compared
    QList<Difference> differences;
    QStringList notChecked;  // the profile's settings the radio cannot report: "mode", ...
    QString time;            // when the radio was found, else when the check started
    std::optional<LineSettings> line;
    int asksRepeated = 0;
    std::optional<RadioReadout> readout;  // what was read, when the radio could be read
    qint64 elapsedMs = 0;                 // from the start of the check to its end
    bool Passed() const { return !failure && differences.isEmpty(); }
};
// What a check got to, in the terms of an apply (its failure, time, line and repeated asks),
// for the code that handles both alike; nothing was set or written.
ApplyResult AsApplied(const CheckResult& c);
// Reads the radio (ReadRadio, the table when the job has one) and compares with the job's
// settings and table; what the profile does not give is not compared.
CheckResult Check(Radio& radio, const CheckJob& job, const ProgressFn& progress);
// The comparison alone.
QList<Difference> Differences(const CheckJob& job, const RadioReadout& state);
// Every value compared, the same ones included, in the order of the profile's fields.
QList<Difference> Comparisons(const CheckJob& job, const RadioReadout& state);
