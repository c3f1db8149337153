/*
 * Turns the outcome of one radio's apply or check into a row of texts keyed by column name. The
 * confirmed settings go in first, then the run's own facts, and last the result with its reason.
 * Most columns without a value are left out of the map rather than set to an empty text.
 */
#include "app/stationrecord.h"

#include <QStringList>

#include "freq/frequencyplan.h"
#include "radio/failurewords.h"

namespace {
constexpr int kChannels = FrequencyPlan::Channels;

// A confirmed setting's column and value text.
std::pair<QString, QString> Cell(const RadioSettings& s, Setting setting) {
    // Each value is read without a test, so a setting may be passed only when s holds it.
    switch (setting) {
        case Setting::Channel:
            return {"channel", QString::number(*s.channel)};
        case Setting::Power:
            return {"power", PowerText(*s.power)};
        case Setting::AirRate:
            return {"air-rate", QString::number(*s.airRate)};
        case Setting::Mode:
            return {"mode", ModeText(*s.mode)};
        case Setting::FrameHead:
            return {"frame-head", FrameHeadText(*s.frameHead)};
        case Setting::Serial:
            break;
    }
    return {"serial", SerialText(*s.serial)};
}

// Gives one text per difference, joined by "; ". The three values go in by a single arg call, so a
// percent sign inside one is not taken for a placeholder.
QString Differences(const CheckResult& c) {
    QStringList lines;
    for (const Difference& d : c.differences)
        lines << QString::fromUtf8(failure_words::kDiffers).arg(d.field, d.profile, d.radio);
    return lines.join(QStringLiteral("; "));
}
}  // namespace

QMap<QString, QString> StationRecordRow(const SlotResult& r, const RadioSettings& settings,
                                        bool hasTable) {
    const bool check = r.verb == StationJob::Verb::Check;
    const ApplyResult& a = r.applied;
    QMap<QString, QString> row;
    // After a run that broke off, only the settings confirmed by then get a column.
    for (Setting setting : a.confirmed) {
        const auto [column, text] = Cell(settings, setting);
        row[column] = text;
    }
    row["time"] = a.time;
    row["port"] = r.port;
    if (a.line) row["line"] = a.line->Text();
    // A check names the full channel count only when there was a table and no failure cut it
    // short; differences found do not blank it.
    row["table"] =
        check ? (hasTable && !a.failure ? QStringLiteral("%1 checked").arg(kChannels) : QString())
              : TableText(a.table);
    row["asks-repeated"] = QString::number(a.asksRepeated);
    if (check)
        row["result"] = r.Passed() ? QStringLiteral("check-pass") : QStringLiteral("check-fail");
    else
        row["result"] = r.Passed() ? QStringLiteral("pass") : QStringLiteral("fail");
    // A failure takes precedence. A run without one that still did not pass is recorded as a
    // mismatch, with the differences as its reason. A passed row has neither reason column.
    if (a.failure) {
        row["reason-code"] = ReasonCode(a.failure->kind);
        row["reason"] =
            FailureEnglish(*a.failure, check ? QStringLiteral("check") : QStringLiteral("apply"));
    } else if (!r.Passed()) {
        row["reason-code"] = ReasonCode(FailureKind::Mismatch);
        row["reason"] = Differences(r.checked);
    }
    return row;
}
