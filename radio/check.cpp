/*
 * Reads a radio's settings and, when the profile has one, its frequency table, then sets them
 * against the profile as pairs of display texts. Check drives it: ReadRadio opens the line and
 * asks for the values, Comparisons pairs them with what the profile gives, and Differences keeps
 * the pairs that disagree. A failed read ends the comparison but still yields a result with its
 * time, line and repeated asks, which AsApplied can hand on in the form of an apply.
 */
#include "radio/check.h"

#include <QElapsedTimer>

#include "freq/freqcodec.h"

namespace {

// The sources have an order: a line already found wins over a scan, and a scan wins over a plain
// open. With found set, detect and line are not looked at.
Done OpenToRead(Radio& radio, const FindJob& find, const ProgressFn& progress) {
    if (find.found) return radio.Open(*find.found);
    if (find.detect) {
        const auto found = radio.Detect(find.line, progress, find.first);
        if (!found.Ok()) return found.Failure();
        return radio.Open(found.Value());
    }
    // Comes before the open because Check prefers radio.FoundAt() to its own start time, and a
    // find from an earlier verb would date this one wrongly.
    radio.ForgetFound();
    return radio.OpenChecked(find.line);
}

QString PackedText(const PackedFrequency& f) {
    return FrequencyText(f.data());
}

void Compare(QList<Difference>& out, const QString& field, const QString& profile,
             const QString& radio) {
    out << Difference{field, profile, radio};
}

}  // namespace

Outcome<RadioReadout> ReadRadio(Radio& radio, const FindJob& find, bool withTable,
                                const ProgressFn& progress) {
    // Done holds a failure, so a true condition here means the open did not succeed. The first
    // failure returns at once and no partly filled readout gets out.
    if (const Done opened = OpenToRead(radio, find, progress)) return *opened;
    RadioReadout state;
    state.line = radio.Session().Line();
    const auto channel = Get(radio, Setting::Channel);
    if (!channel.Ok()) return channel.Failure();
    const auto power = Get(radio, Setting::Power);
    if (!power.Ok()) return power.Failure();
    const auto airRate = Get(radio, Setting::AirRate);
    if (!airRate.Ok()) return airRate.Failure();
    state.channel = uint8_t(channel.Value());
    state.power = uint8_t(power.Value());
    state.airRate = airRate.Value();
    if (!withTable) return state;
    const auto table = ReadTable(radio, progress);
    if (!table.Ok()) return table.Failure();
    state.table = table.Value();
    return state;
}

// When the job has pairs, the list must hold FrequencyPlan::Channels of them and state must have
// been read with its table; otherwise the profile is compared with an empty table.
QList<Difference> Comparisons(const CheckJob& job, const RadioReadout& state) {
    QList<Difference> out;
    const RadioSettings& s = job.settings;
    if (s.channel)
        Compare(out, "channel", QString::number(*s.channel), QString::number(state.channel));
    if (s.power) Compare(out, "power", PowerText(*s.power), PowerText(state.power));
    if (s.airRate)
        Compare(out, "air-rate", QString::number(*s.airRate), QString::number(state.airRate));
    if (s.serial) Compare(out, "serial", SerialText(*s.serial), SerialText(state.line));
    if (job.pairs) {
        for (int n = 1; n <= FrequencyPlan::Channels; ++n) {
            const PackedPair& pair = (*job.pairs)[n - 1];
            Compare(out, QStringLiteral("TX%1").arg(n), PackedText(pair.tx), state.table.Tx(n));
            Compare(out, QStringLiteral("RX%1").arg(n), PackedText(pair.rx), state.table.Rx(n));
        }
    }
    return out;
}

QList<Difference> Differences(const CheckJob& job, const RadioReadout& state) {
    QList<Difference> out = Comparisons(job, state);
    // Equality is that of the texts, so both sides must be formatted alike. Channel 5 against 7
    // stays as "5" and "7", while 5 against 5 is dropped.
    out.removeIf([](const Difference& d) { return d.profile == d.radio; });
    return out;
}

CheckResult Check(Radio& radio, const CheckJob& job, const ProgressFn& progress) {
    CheckResult c;
    QElapsedTimer clock;
    clock.start();
    const QString started = TimeNow();
    // The session's counter runs on across verbs, so only the growth belongs to this check: 3
    // before and 5 after gives 2.
    const int asksBefore = radio.Session().AsksRepeated();
    const Outcome<RadioReadout> state = ReadRadio(radio, job.find, job.pairs.has_value(), progress);
    if (state.Ok()) {
        c.differences = Differences(job, state.Value());
        c.readout = state.Value();
    } else
        c.failure = state.Failure();
    // The radio has no read command for these.
    if (job.settings.mode) c.notChecked << QStringLiteral("mode");
    // Filled even when the read failed, and without effect on Passed().
    if (job.settings.frameHead) c.notChecked << QStringLiteral("frame-head");
    c.time = radio.FoundAt().isEmpty() ? started : radio.FoundAt();
    c.line = radio.RadioLine();
    c.asksRepeated = radio.Session().AsksRepeated() - asksBefore;
    c.elapsedMs = clock.elapsed();
    return c;
}

// Differences are not carried over, so a radio that was read but differs looks like a success
// here; ask CheckResult::Passed() for the verdict.
ApplyResult AsApplied(const CheckResult& c) {
    ApplyResult a;
    a.failure = c.failure;
    a.time = c.time;
    a.line = c.line;
    a.asksRepeated = c.asksRepeated;
    a.elapsedMs = c.elapsedMs;
    return a;
}
