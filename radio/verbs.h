#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "freq/frequencyplan.h"
#include "radio/outcome.h"
#include "radio/session.h"
#include "radio/settings.h"

// The time a radio was found, with its offset from UTC, as records and results carry it.
QString TimeNow();

// A first-pass step of the scan waits this long after the detect frame has left: a radio whose
// answer is in within 150 ms (one that answers within 100 ms, with room for its answer's bytes
// at 9600 bit/s and above and for the system's latency). A slower radio is found by the
// second pass, which waits the full answer wait at each step.
constexpr int ScanQuickStepMs = 150;

// The order the scan tries the 18 combinations in: first (the line the profile will leave the
// radio at), then the line a scan last found a radio at on this port in this process, then
// 9600 8N1, then the rest in the window's order (from start through the parities, then the next
// bit rate, wrapping); each once.
QList<LineSettings> ScanOrder(const LineSettings& start, std::optional<LineSettings> first,
                              std::optional<LineSettings> lastFound);

// One radio on a named port: the session, when it was last found, and where it listens.
class Radio {
  public:
    // timeoutMs 0: each command waits the default for its bit rate; paceMs: the least quiet
    // before each command (RadioSession).
    Radio(const QString& port, int timeoutMs, int paceMs = 0)
        : port_(port), session_(timeoutMs, paceMs) {}

    RadioSession& Session() { return session_; }
    const RadioSession& Session() const { return session_; }
    QString PortName() const { return port_; }
    // When the radio last answered a detect command that found it.
    QString FoundAt() const { return foundAt_; }
    void ForgetFound() { foundAt_.clear(); }
    // The radio's line settings as far as known: where it was opened, then where its serial
    // change sent it (once the radio has confirmed the change).
    std::optional<LineSettings> RadioLine() const { return radioLine_; }

    Done Open(const LineSettings& line);
    // Opens line and, the first time, finds out with the detect command whether the line
    // echoes; fails when nothing but the frame's own copy comes back.
    Done OpenChecked(const LineSettings& line);
    // The detection scan: the detect command at each line of ScanOrder (first: where the
    // profile leaves the radio), a step ending on the answer or ScanQuickStepMs after the frame has
    // left; only when none answered, the same again with the full answer wait, for a slow
    // radio. None when no combination was answered.
    Outcome<std::optional<LineSettings>> Scan(const LineSettings& start, const ProgressFn& progress,
                                              std::optional<LineSettings> first = std::nullopt);
    // The scan, failing when it finds no radio.
    Outcome<LineSettings> Detect(const LineSettings& start, const ProgressFn& progress,
                                 std::optional<LineSettings> first = std::nullopt);
    // One detect command at the line the port is open at, asked once: whether a radio is there.
    Outcome<bool> Answers(int timeoutMs);

  private:
    friend class RadioSteps;
    QString port_;
    RadioSession session_;
    QString foundAt_;
    std::optional<LineSettings> radioLine_;
};

// The values the radio reports.
enum class Setting { Channel, Power, AirRate, Mode, FrameHead, Serial };
// The value of one of Channel, Power, AirRate as the radio reports it: the channel, the power
// level 1..4, the air rate in bit/s; bad-value for a level or code outside the tables.
Outcome<int> Get(Radio& radio, Setting setting);

// What a set got to: the settings the radio confirmed, in the order they were set, and why it
// stopped when it did.
struct SetResult {
    QList<Setting> confirmed;
    Done failure;
};
// Sets every setting but the serial line, each answered by the radio's OK and read back where
// the radio can report it.
SetResult SetSettings(Radio& radio, const RadioSettings& settings);
// The serial settings go last: the radio answers at its old settings and then listens at the
// new ones, so the port follows it there and a detect answer confirms them.
Done SetSerial(Radio& radio, const LineSettings& line);

// The 32 channel pairs; bad-frequency names the channels that are not decimal digits.
Outcome<FrequencyPlan> ReadTable(Radio& radio, const ProgressFn& progress);

// How far a table write got.
struct TableProgress {
    int written = 0;
    int verified = 0;
};
// How far the table got, as the record says it (the same in every language): "32 verified",
// "32 written, 5 verified", "9 written"; empty when nothing was written.
QString TableText(const TableProgress& done);
// Writes the 32 pairs, each answered by OK or "written"; a failure says how many were written.
Done WriteTable(Radio& radio, const QList<PackedPair>& pairs, TableProgress& done,
                const ProgressFn& progress);
// Reads the 32 pairs back and compares them with pairs.
Done VerifyTable(Radio& radio, const QList<PackedPair>& pairs, TableProgress& done,
                 const ProgressFn& progress);

// One radio's apply: where to find it, what to set.
struct ApplyJob {
    RadioSettings settings;
    std::optional<QList<PackedPair>> pairs;  // the table, when there is one
    std::optional<LineSettings> found;       // the line it was found at, if it was
    bool detect = false;                     // else: scan for it from line
    LineSettings line;                       // else: open line and check it for an echo
};
struct ApplyResult {
    Done failure;
    QString time;  // when the radio was found, else when the apply started
    std::optional<LineSettings> line;
    TableProgress table;
    int asksRepeated = 0;
    QList<Setting> confirmed;
    qint64 elapsedMs = 0;  // from the start of the apply to its end
};
// Found (or taken at its line), set, table written and verified, serial settings last.
ApplyResult Apply(Radio& radio, const ApplyJob& job, const ProgressFn& progress);
