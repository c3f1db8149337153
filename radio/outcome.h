#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "platform/openerror.h"
#include "radio/session.h"

// Why a verb could not go on. The kinds are the reasons a front end tells apart; ReasonCode
// gives each its fixed word (records, JSON values).
enum class FailureKind {
    NoAnswer,      // the radio did not answer a command asked twice
    Mismatch,      // a value read back is not the one set
    PortOpen,      // the port could not be opened
    PortLost,      // the port went away
    Interrupted,   // a stop request
    Echo,          // only the frame's own copy came back: the line echoes
    NoRadio,       // the detection scan found no radio
    NoRadioEcho,   // the scan found no radio, and the line echoes
    BadFrequency,  // a channel pair that is not decimal digits
    BadValue,      // a value the radio could never have been set to
};
QString ReasonCode(FailureKind kind);  // "no-answer", "mismatch", ...

// A failure with what a front end needs to word it.
struct RadioFailure {
    FailureKind kind = FailureKind::NoAnswer;
    QString port{};
    PortCause cause{};    // port-open, port-lost: the device's cause
    uint8_t command = 0;  // no-answer: the command asked
    int channel = 0;      // its channel (frequency read or write); mismatch of a table pair
    std::optional<LineSettings> line{};  // no-answer of the detect command at a new line
    int waitMs = 0;                      // no-answer: the wait of each ask
    QString setting{};                   // mismatch, bad-value: "channel", "power", "air-rate"
    QString read{}, expected{};          // mismatch: the texts compared
    uint8_t value = 0;                   // bad-value: the byte read
    QList<int> channels{};               // bad-frequency
    std::optional<int> written{};        // a table write that stopped: the channels written
};

// A verb's result: its value, or why there is none.
template <class T>
class Outcome {
  public:
    Outcome(T value) : value_(std::move(value)) {}
    Outcome(RadioFailure failure) : failure_(std::move(failure)) {}
    bool Ok() const { return !failure_.has_value(); }
    const T& Value() const { return *value_; }
    const RadioFailure& Failure() const { return *failure_; }

  private:
    std::optional<T> value_;
    std::optional<RadioFailure> failure_;
};
// The result of a verb that has no value: none when it went through.
using Done = std::optional<RadioFailure>;

// Where a verb is, for a progress line: step n of m of what it does.
struct Progress {
    enum class Step {
        Idle,  // the steps of one activity are over (the progress line can go)
        Scanning,
        Reading,
        Writing,
        Verifying,
    };
    Step step = Step::Idle;
    int n = 0;
    int of = 0;
    LineSettings line;  // Scanning: the line settings tried
};
using ProgressFn = std::function<void(const Progress&)>;

// Shows the steps of one activity, and says when it is over, however it ends.
class ProgressScope {
  public:
    explicit ProgressScope(const ProgressFn& progress) : progress_(progress) {}
    ~ProgressScope() {
        if (progress_) progress_(Progress{});
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    void Show(Progress::Step step, int n, int of, const LineSettings& line = {}) {
        if (progress_) progress_(Progress{step, n, of, line});
    }

  private:
    const ProgressFn& progress_;
};
