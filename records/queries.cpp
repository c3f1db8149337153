#include "records/queries.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <algorithm>
#include <tuple>

#include "records/record.h"

namespace {

QDateTime Utc(const QString& time) {
    return QDateTime::fromString(time, Qt::ISODateWithMs).toUTC();
}

}  // namespace

// By start (whole seconds), then end, then id; each time read once, not at every comparison.
QList<RecordRow> InTimeOrder(QList<RecordRow> rows) {
    using Key = std::tuple<QDateTime, QDateTime, QString>;
    QList<std::pair<Key, qsizetype>> keys;
    keys.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        keys.append({Key{Utc(rows[i].start), Utc(rows[i].end), rows[i].id}, i});
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<RecordRow> ordered;
    ordered.reserve(rows.size());
    for (const auto& key : keys) ordered.append(std::move(rows[key.second]));
    return ordered;
}

// A unit is its day and serial (a row without a serial, its id); a retry is the unit of the
// row it sets up again, whose key was made before it, as that row is older.
QList<YieldRow> YieldByProfileStationDay(const QList<RecordRow>& rows) {
    using Key = std::tuple<QString, QString, QString>;
    QMap<Key, YieldRow> groups;
    QHash<QString, QString> unitOfRow;  // a row's id: its unit
    QHash<QString, bool> seenUnit;      // its first row was counted
    for (const RecordRow& row : InTimeOrder(rows)) {
        YieldRow& group = groups[Key{row.Day(), row.profile, row.station}];
        group.day = row.Day();
        group.profile = row.profile;
        group.station = row.station;
        ++group.radios;
        if (row.Passed()) ++group.passed;
        const bool retry = !row.retryOf.isEmpty();
        const QString own = row.Day() + u'\n' + (row.unit.isEmpty() ? u'#' + row.id : row.unit);
        const QString unit =
            retry ? unitOfRow.value(row.retryOf, row.Day() + QStringLiteral("\n#") + row.retryOf)
                  : own;
        unitOfRow.insert(row.id, unit);
        if (seenUnit.contains(unit)) continue;
        seenUnit.insert(unit, true);
        ++group.units;
        if (row.Passed() && !retry) ++group.firstPass;  // a retry is never a first try
    }
    return groups.values();
}

QByteArray RecordCsv(const QList<RecordRow>& rows) {
    QByteArray bytes = "\xEF\xBB\xBF" + RecordHeaderLine();
    for (const RecordRow& row : rows) bytes += RecordRowLine(row);
    return bytes;
}
