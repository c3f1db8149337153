/*
 * Carries out the radio commands (open, scan, read, set, write, verify) over a serial session and
 * reports how they ended. The steps throw a RadioFailure with its details filled in where it
 * happens; Catch and CatchValue at the public functions turn it into a returned value. RadioSteps
 * does the sending, and the helpers after it build on its Ask, which fails unless the command is
 * answered. Apply strings the steps together: open, settings, table, serial line. The other verbs
 * expect a Radio that is already open.
 */
#include "radio/verbs.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <iterator>

#include "freq/freqcodec.h"
#include "link/codes.h"
#include "link/commands.h"
#include "platform/errors.h"
#include "serial/detectscan.h"
#include "serial/portcontrol.h"

// The table is indexed by the kind's number, so a new kind needs its word at the same position.
// The assertion catches a missing word, not a wrong order. Two kinds share the word echo.
QString ReasonCode(FailureKind kind) {
    // In the order of FailureKind.
    static constexpr const char* kWords[] = {"no-answer",     "mismatch", "port-open", "port-lost",
                                             "interrupted",   "echo",     "no-radio",  "echo",
                                             "bad-frequency", "bad-value"};
    static_assert(std::size(kWords) == size_t(FailureKind::BadValue) + 1);
    return QLatin1String(kWords[size_t(kind)]);
}

// Puts the likeliest lines first, then goes once round the full grid from start. A line is listed
// a single time, whatever the hints are.
QList<LineSettings> ScanOrder(const LineSettings& start, std::optional<LineSettings> first,
                              std::optional<LineSettings> lastFound) {
    constexpr TParity kParities[] = {ptNoParity, ptOddParity, ptEvenParity};
    QList<LineSettings> order;
    auto add = [&](std::optional<LineSettings> line) {
        if (line && !order.contains(*line)) order << *line;
    };
    add(first);
    add(lastFound);
    add(LineSettings{9600, ptNoParity});
    // A line's place in the grid is its rate index times 3 plus its parity. With rate index 5 and
    // parity 2, from is 17; the next step gives 18 % 18 = 0, which is rate index 0 without parity.
    // kParities must keep the order of the TParity numbers, or the round would not begin at start.
    const int from = protocol::BitRateIndex(start.baud) * 3 + int(start.parity);
    for (int step = 0; step < DetectScan::Combinations; ++step) {
        const int k = (from + step) % DetectScan::Combinations;
        add(LineSettings{BaudForIndex(k / 3), kParities[k % 3]});
    }
    return order;
}

QString TimeNow() {
    // Local time in ISO form has no offset; fixing the offset first makes the text end in one,
    // such as +02:00.
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
}

namespace {

constexpr int kCombinations = DetectScan::Combinations;  // six bit rates, three parities
constexpr int kDetectFrameBytes = 8;                     // 55 AA 04 27 00 00 sum
constexpr int kChannels = FrequencyPlan::Channels;

// Where a scan last found a radio, by port, for the later scans of this process (several
// ports may be served at once).
class FoundLines {
  public:
    static std::optional<LineSettings> On(const QString& port) {
        QMutexLocker lock(&Mutex());
        return Lines().value(port);
    }
    static void Remember(const QString& port, const LineSettings& line) {
        QMutexLocker lock(&Mutex());
        Lines().insert(port, line);
    }

  private:
    static QMutex& Mutex() {
        static QMutex mutex;
        return mutex;
    }
    static QHash<QString, std::optional<LineSettings>>& Lines() {
        static QHash<QString, std::optional<LineSettings>> lines;
        return lines;
    }
};

// Inside the verbs a failure is thrown; each verb hands it back as its result.
[[noreturn]] void Fail(RadioFailure failure) {
    throw failure;
}
[[noreturn]] void Fail(FailureKind kind) {
    Fail(RadioFailure{.kind = kind});
}

// Runs the steps and returns the failure they throw, or nothing when they finish. Other exception
// types pass through, so a step must turn them into a RadioFailure, as Open does.
template <class F>
Done Catch(F&& steps) {
    try {
        steps();
    } catch (const RadioFailure& f) {
        return f;
    }
    return std::nullopt;
}

template <class T, class F>
Outcome<T> CatchValue(F&& steps) {
    try {
        return Outcome<T>(steps());
    } catch (const RadioFailure& f) {
        return f;
    }
}

CommandRequest Command(uint8_t code, QByteArray params, QList<uint8_t> answers,
                       std::optional<uint8_t> firstParam = std::nullopt) {
    return {code, std::move(params), std::move(answers), firstParam, 0};
}

CommandRequest DetectRequest(int timeoutMs = 0) {
    return {CMD_DETECT, QByteArray(2, '\0'), {RPL_DETECT}, std::nullopt, timeoutMs};
}

QByteArray Bytes(std::initializer_list<uint8_t> bytes) {
    QByteArray out;
    for (uint8_t b : bytes) out.append(char(b));
    return out;
}

}  // namespace

// The steps of the verbs, each throwing its failure.
class RadioSteps {
  public:
    static void Open(Radio& r, const LineSettings& line) {
        try {
            r.session_.Open(r.port_, line);
        } catch (const ECommError& e) {
            Fail(RadioFailure{.kind = FailureKind::PortOpen, .port = r.port_, .cause = e.Cause()});
        } catch (const Exception& e) {
            Fail(RadioFailure{.kind = FailureKind::PortOpen,
                              .port = r.port_,
                              .cause = PortCause::Other(e.Message())});
        }
        r.radioLine_ = line;
    }

    static void OpenChecked(Radio& r, const LineSettings& line) {
        Open(r, line);
        // Once it is known whether the line echoes, opening is enough: no detect is sent and
        // foundAt_ keeps its value.
        if (r.session_.LineEchoes() != RadioSession::Echo::Unknown) return;
        const CommandRequest detect = DetectRequest();
        const auto result = r.session_.Ask(detect, nullptr);
        // When our own bytes came back but no answer did, the failure is echo, which says more
        // than no-answer. An answered detect passes Require and dates the find.
        if (result == RadioSession::Result::NoAnswer && r.session_.CopySeen())
            Fail(RadioFailure{.kind = FailureKind::Echo, .port = r.port_});
        Require(r, detect, result);
        r.foundAt_ = TimeNow();
    }

    // Sends the command (once more when it gets no answer) and returns its answer, or fails
    // naming the command and what it asked.
    static RadioReply Ask(Radio& r, const CommandRequest& command, int channel = 0,
                          std::optional<LineSettings> at = std::nullopt) {
        RadioReply reply;
        Require(r, command, r.session_.Ask(command, &reply), channel, at);
        return reply;
    }

    // Each line of order once, a step ending on the answer or after waitMs (0: the session's
    // full answer wait) from the detect frame's last byte.
    static std::optional<LineSettings> ScanPass(Radio& r, const QList<LineSettings>& order,
                                                int waitMs, int pass, ProgressScope& progress) {
        const int steps = int(order.size());
        for (int i = 0; i < steps; ++i) {
            const LineSettings& line = order[i];
            Open(r, line);
            // The count runs over both passes: with 18 lines, the first step of the second pass is
            // 1 * 18 + 0 + 1 = 19 of 36.
            progress.Show(Progress::Step::Scanning, pass * steps + i + 1, 2 * steps, line);
            // The short wait runs from the last byte sent, so the frame's own time on the wire is
            // added. At 9600 without parity, 8 bytes of 10 bits take about 8.3 ms. Without this,
            // slower rates would leave the radio less time to answer.
            const int wait =
                waitMs ? WireMs(line.baud, line.parity != ptNoParity, kDetectFrameBytes) + waitMs
                       : 0;
            // An answer may be a slow radio's late one to an earlier step, sent at that step's
            // line (a pseudo-terminal, or a parity bit read as a stop bit, lets it through): the
            // radio must answer once more at this line. Nothing can be late at the first step.
            const bool firstStep = pass == 0 && i == 0;
            if (Answers(r, wait) && (firstStep || Answers(r, wait))) {
                FoundLines::Remember(r.port_, line);
                return line;
            }
        }
        return std::nullopt;
    }

    static std::optional<LineSettings> Scan(Radio& r, const LineSettings& start,
                                            std::optional<LineSettings> first,
                                            const ProgressFn& progressFn) {
        // Fixed before the first pass, so both passes try the same lines in the same order. The
        // first uses a short wait to reach a quick radio soon; the second gives a slow one the
        // full wait, at the cost of going round again.
        const QList<LineSettings> order = ScanOrder(start, first, FoundLines::On(r.port_));
        ProgressScope progress(progressFn);
        if (auto found = ScanPass(r, order, ScanQuickStepMs, 0, progress)) return found;
        return ScanPass(r, order, 0, 1, progress);
    }

    static LineSettings Detect(Radio& r, const LineSettings& start,
                               std::optional<LineSettings> first, const ProgressFn& progress) {
        // A scan that finds nothing is a valid result for Scan but a failure here. If the line was
        // seen to echo, the failure kind says so.
        const auto found = Scan(r, start, first, progress);
        if (found) return *found;
        const bool echoes = r.session_.LineEchoes() == RadioSession::Echo::Echoes;
        Fail(RadioFailure{.kind = echoes ? FailureKind::NoRadioEcho : FailureKind::NoRadio,
                          .port = r.port_});
    }

    static bool Answers(Radio& r, int timeoutMs) {
        // Silence is a normal outcome for a scan step, so it returns false and does not fail. A
        // stop must be thrown, or a scan would go on through the rest of its lines. An answer also
        // renews foundAt_.
        switch (r.session_.Exchange(DetectRequest(timeoutMs), nullptr)) {
            case RadioSession::Result::Answered:
                r.foundAt_ = TimeNow();
                return true;
            case RadioSession::Result::Stopped:
                Fail(FailureKind::Interrupted);
            default:
                return false;
        }
    }

    static void Moved(Radio& r, const LineSettings& line) { r.radioLine_ = line; }
    // The radio switches its line after the OK of a serial change.
    static void HoldForLineSwitch(Radio& r, const LineSettings& to) {
        r.session_.HoldForLineSwitch(to);
    }

  private:
    // Turns a result other than Answered into a failure with the details a message needs: the wait
    // that ran out for NoAnswer, the cause for a lost port. A stop leaves the switch and becomes
    // Interrupted.
    static void Require(Radio& r, const CommandRequest& command, RadioSession::Result result,
                        int channel = 0, std::optional<LineSettings> at = std::nullopt) {
        switch (result) {
            case RadioSession::Result::Answered:
                return;
            case RadioSession::Result::NoAnswer:
                Fail(RadioFailure{.kind = FailureKind::NoAnswer,
                                  .port = r.port_,
                                  .command = command.code,
                                  .channel = channel,
                                  .line = at,
                                  .waitMs = r.session_.TimeoutFor(command)});
            case RadioSession::Result::PortClosed:
                Fail(RadioFailure{.kind = FailureKind::PortLost,
                                  .port = r.port_,
                                  .cause = r.session_.LostCause()});
            case RadioSession::Result::Stopped:
                break;
        }
        Fail(FailureKind::Interrupted);
    }
};

Done Radio::Open(const LineSettings& line) {
    return Catch([&] { RadioSteps::Open(*this, line); });
}

Done Radio::OpenChecked(const LineSettings& line) {
    return Catch([&] { RadioSteps::OpenChecked(*this, line); });
}

Outcome<std::optional<LineSettings>> Radio::Scan(const LineSettings& start,
                                                 const ProgressFn& progress,
                                                 std::optional<LineSettings> first) {
    return CatchValue<std::optional<LineSettings>>(
        [&] { return RadioSteps::Scan(*this, start, first, progress); });
}

Outcome<LineSettings> Radio::Detect(const LineSettings& start, const ProgressFn& progress,
                                    std::optional<LineSettings> first) {
    return CatchValue<LineSettings>(
        [&] { return RadioSteps::Detect(*this, start, first, progress); });
}

Outcome<bool> Radio::Answers(int timeoutMs) {
    return CatchValue<bool>([&] { return RadioSteps::Answers(*this, timeoutMs); });
}

namespace {

// The three values the radio reports.
uint8_t ReadValue(Radio& r, uint8_t command, uint8_t reply) {
    return RadioSteps::Ask(r, Command(command, Bytes({0}), {reply})).Param(0);
}
uint8_t ReadChannel(Radio& r) {
    return ReadValue(r, CMD_READ_CHANNEL, RPL_CHANNEL);
}
uint8_t ReadPower(Radio& r) {
    return ReadValue(r, CMD_READ_POWER, RPL_POWER);
}
uint8_t ReadAirRateCode(Radio& r) {
    return ReadValue(r, CMD_READ_AIR_RATE, RPL_AIR_RATE);
}
// The air rate in bit/s of an air-rate code, 0 for a code outside the table.
int AirRateOf(uint8_t code) {
    const int index = AirRateIndex(code);
    return index < 0 ? 0 : BaudForIndex(index);  // the air rates are the same six rates
}

// Compares what was read with what was wanted as text, so that a failure can show both in the same
// form. Channel 0 means that no table channel is concerned.
void Check(const QString& setting, const QString& read, const QString& expected, int channel = 0) {
    if (read != expected)
        Fail(RadioFailure{.kind = FailureKind::Mismatch,
                          .channel = channel,
                          .setting = setting,
                          .read = read,
                          .expected = expected});
}

[[noreturn]] void BadValue(const QString& setting, uint8_t code) {
    Fail(RadioFailure{.kind = FailureKind::BadValue, .setting = setting, .value = code});
}

// Sends the settings that are present and skips the rest. Channel, power and air rate are read
// back and compared; mode and frame head rest on the radio's OK alone. confirmed belongs to the
// caller and grows step by step, so it still tells what was done when a later step throws.
void SetSettingsSteps(Radio& r, const RadioSettings& s, QList<Setting>& confirmed) {
    auto ask = [&](uint8_t code, QByteArray params) {
        RadioSteps::Ask(r, Command(code, std::move(params), {RPL_OK}));
    };
    if (s.channel) {
        ask(CMD_SET_CHANNEL, Bytes({*s.channel, 0, 0, 0}));
        Check("channel", QString::number(ReadChannel(r)), QString::number(*s.channel));
        confirmed << Setting::Channel;
    }
    if (s.power) {
        ask(CMD_SET_POWER, Bytes({*s.power}));
        Check("power", PowerText(ReadPower(r)), PowerText(*s.power));
        confirmed << Setting::Power;
    }
    if (s.airRate) {
        const uint8_t code = *AirRateCode(protocol::BitRateIndex(*s.airRate));
        ask(CMD_SET_AIR_RATE, Bytes({0x05, code}));
        // Compared in bit/s, not as codes. A code read back from outside the table becomes 0 and
        // so shows as a mismatch with the wanted rate.
        Check("air-rate", QString::number(AirRateOf(ReadAirRateCode(r))),
              QString::number(*s.airRate));
        confirmed << Setting::AirRate;
    }
    if (s.mode) {
        ask(CMD_SET_MODE, Bytes({*s.mode}));
        confirmed << Setting::Mode;
    }
    if (s.frameHead) {
        ask(CMD_SET_FRAME_HEAD, Bytes({*s.frameHead}));
        confirmed << Setting::FrameHead;
    }
}

void SetSerialSteps(Radio& r, const LineSettings& line) {
    const uint8_t value = SerialSettingsByte(protocol::BitRateIndex(line.baud), int(line.parity));
    try {
        RadioSteps::Ask(r, Command(CMD_SET_SERIAL, Bytes({value}), {RPL_OK}));
        RadioSteps::HoldForLineSwitch(r, line);
    } catch (const RadioFailure& f) {
        // The radio may have taken the change and only its OK was lost: the second ask, at the
        // old settings, it no longer hears. Then it answers at the new ones.
        if (f.kind != FailureKind::NoAnswer) throw;
        RadioSteps::Open(r, line);
        // The bare throw sends on the first failure, the missing OK, when the radio is silent at
        // the new line too. If the open above fails, its own failure goes out instead.
        if (!RadioSteps::Answers(r, 0)) throw;
    }
    // Noted before the port is opened again, so Apply reports the new line even when the open or
    // the detect below fails.
    RadioSteps::Moved(r, line);
    RadioSteps::Open(r, line);
    // The change counts once the radio has answered at the new line; passing line puts it in the
    // failure if it does not.
    RadioSteps::Ask(r, DetectRequest(), 0, line);
}

CommandRequest FreqRead(int n) {
    return Command(CMD_READ_FREQ, Bytes({uint8_t(n), 0}), {RPL_FREQ}, uint8_t(n));
}

// The tx bytes go first, then the rx bytes. PairText and PlanOf rely on this order when they take
// the second frequency at offset 4.
QByteArray PairBytes(const PackedPair& pair) {
    QByteArray bytes;
    for (uint8_t b : pair.tx) bytes.append(char(b));
    for (uint8_t b : pair.rx) bytes.append(char(b));
    return bytes;
}

QString PairText(const QByteArray& eight) {
    const auto* b = reinterpret_cast<const uint8_t*>(eight.constData());
    return FrequencyText(b) + u' ' + FrequencyText(b + 4);
}

// Whether both frequencies of a pair are decimal digits (blank memory reads FF FF FF FF).
bool PairIsDecimal(const QByteArray& eight) {
    const auto* b = reinterpret_cast<const uint8_t*>(eight.constData());
    return eight.size() == 8 && UnpackFrequencyUnits(b) && UnpackFrequencyUnits(b + 4);
}

[[noreturn]] void NotDecimal(const QList<int>& channels) {
    Fail(RadioFailure{.kind = FailureKind::BadFrequency, .channels = channels});
}

QList<QByteArray> ReadPairs(Radio& r, const ProgressFn& progressFn) {
    ProgressScope progress(progressFn);
    QList<QByteArray> pairs;
    for (int n = 1; n <= kChannels; ++n) {
        progress.Show(Progress::Step::Reading, n, kChannels);
        // The answer's parameters start with one byte that is not part of the pair; mid(1, 8)
        // takes the eight after it. Channel n lands at index n - 1.
        pairs << RadioSteps::Ask(r, FreqRead(n), n).params.mid(1, 8);
    }
    return pairs;
}

FrequencyPlan PlanOf(const QList<QByteArray>& pairs) {
    // Text that could not be written back is not taken: the channels are named instead.
    QList<int> unreadable;
    // The channels are tested before the plan is built, so one failure names the bad ones
    // together: with 3 and 7 blank it lists 3 and 7, and no partial plan is returned.
    for (int n = 1; n <= kChannels; ++n)
        if (!PairIsDecimal(pairs[n - 1])) unreadable << n;
    if (!unreadable.isEmpty()) NotDecimal(unreadable);
    FrequencyPlan plan;
    for (int n = 1; n <= kChannels; ++n) {
        const auto* b = reinterpret_cast<const uint8_t*>(pairs[n - 1].constData());
        plan.Tx(n) = FrequencyText(b);
        plan.Rx(n) = FrequencyText(b + 4);
    }
    return plan;
}

// Writes the channels in order, so done.written is both a count and the last channel acknowledged.
// pairs needs an entry for each of the kChannels channels.
void WriteSteps(Radio& r, const QList<PackedPair>& pairs, TableProgress& done,
                const ProgressFn& progressFn) {
    ProgressScope progress(progressFn);
    try {
        for (int n = 1; n <= kChannels; ++n) {
            progress.Show(Progress::Step::Writing, n, kChannels);
            RadioSteps::Ask(
                r,
                Command(CMD_WRITE_FREQ, QByteArray(1, char(n)) + PairBytes(pairs[n - 1]),
                        {RPL_OK, RPL_FREQ_WRITTEN}),
                n);
            done.written = n;
        }
    } catch (RadioFailure& f) {
        // Caught by reference, so the bare throw passes on the same failure with the count added.
        // If channel 5 fails, written is 4.
        f.written = done.written;
        throw;
    }
}

void VerifySteps(Radio& r, const QList<PackedPair>& pairs, TableProgress& done,
                 const ProgressFn& progressFn) {
    ProgressScope progress(progressFn);
    for (int n = 1; n <= kChannels; ++n) {
        progress.Show(Progress::Step::Verifying, n, kChannels);
        const QByteArray pair = RadioSteps::Ask(r, FreqRead(n), n).params.mid(1, 8);
        // Tested before the comparison, so blank memory is reported as a bad frequency on this
        // channel and not as a mismatch.
        if (!PairIsDecimal(pair)) NotDecimal({n});
        Check(QString(), PairText(pair), PairText(PairBytes(pairs[n - 1])), n);
        done.verified = n;
    }
}

// Opens the radio for one apply: the line it was found at, else the scan, else the given line
// with the check for an echoing line.
void OpenForApply(Radio& r, const ApplyJob& job, const ProgressFn& progress) {
    if (job.found) {
        RadioSteps::Open(r, *job.found);
    } else if (job.detect) {
        // The serial settings to be applied are passed as the scan's first line, since a radio set
        // up earlier may already listen there.
        RadioSteps::Open(r, RadioSteps::Detect(r, job.line, job.settings.serial, progress));
    } else {
        // OpenChecked may send nothing and so set no time. Dropping the old one lets Apply fall
        // back on its own start time and not report an earlier radio's.
        r.ForgetFound();
        RadioSteps::OpenChecked(r, job.line);
    }
}

}  // namespace

Outcome<int> Get(Radio& radio, Setting setting) {
    return CatchValue<int>([&] {
        switch (setting) {
            case Setting::Power: {
                const uint8_t level = ReadPower(radio);
                if (level < 1 || level > 4) BadValue(QStringLiteral("power"), level);
                return int(level);
            }
            case Setting::AirRate: {
                const uint8_t code = ReadAirRateCode(radio);
                const int rate = AirRateOf(code);
                // AirRateOf returns 0 for an unknown code, so 0 is reported as a bad value and not
                // returned as a rate.
                if (!rate) BadValue(QStringLiteral("air-rate"), code);
                return rate;
            }
            default:
                return int(ReadChannel(radio));
        }
    });
}

SetResult SetSettings(Radio& radio, const RadioSettings& settings) {
    SetResult result;
    result.failure = Catch([&] { SetSettingsSteps(radio, settings, result.confirmed); });
    return result;
}

Done SetSerial(Radio& radio, const LineSettings& line) {
    return Catch([&] { SetSerialSteps(radio, line); });
}

Outcome<FrequencyPlan> ReadTable(Radio& radio, const ProgressFn& progress) {
    return CatchValue<FrequencyPlan>([&] { return PlanOf(ReadPairs(radio, progress)); });
}

Done WriteTable(Radio& radio, const QList<PackedPair>& pairs, TableProgress& done,
                const ProgressFn& progress) {
    return Catch([&] { WriteSteps(radio, pairs, done, progress); });
}

Done VerifyTable(Radio& radio, const QList<PackedPair>& pairs, TableProgress& done,
                 const ProgressFn& progress) {
    return Catch([&] { VerifySteps(radio, pairs, done, progress); });
}

ApplyResult Apply(Radio& radio, const ApplyJob& job, const ProgressFn& progress) {
    ApplyResult a;
    QElapsedTimer clock;
    clock.start();
    const QString started = TimeNow();
    // The session's counter is not reset here, so this radio's share is taken as a difference: 7
    // before and 9 after give 2.
    const int asksBefore = radio.Session().AsksRepeated();
    a.failure = Catch([&] {
        OpenForApply(radio, job, progress);
        SetSettingsSteps(radio, job.settings, a.confirmed);
        if (job.pairs) {
            WriteSteps(radio, *job.pairs, a.table, progress);
            VerifySteps(radio, *job.pairs, a.table, progress);
        }
        // The serial change comes last, because after it the radio no longer listens at the line
        // the other steps use.
        if (job.settings.serial) {
            SetSerialSteps(radio, *job.settings.serial);
            a.confirmed << Setting::Serial;
        }
    });
    a.time = radio.FoundAt().isEmpty() ? started : radio.FoundAt();
    a.line = radio.RadioLine();
    a.asksRepeated = radio.Session().AsksRepeated() - asksBefore;
    a.elapsedMs = clock.elapsed();
    return a;
}

// The furthest stage reached decides the text: with 12 written and none verified it is "12
// written", and with neither it is empty.
QString TableText(const TableProgress& done) {
    constexpr int kChannels = FrequencyPlan::Channels;
    if (done.verified == kChannels) return QStringLiteral("%1 verified").arg(kChannels);
    if (done.verified > 0)
        return QStringLiteral("%1 written, %2 verified").arg(done.written).arg(done.verified);
    if (done.written > 0) return QStringLiteral("%1 written").arg(done.written);
    return {};
}
