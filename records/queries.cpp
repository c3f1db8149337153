/*
 * Orders rows by time, totals them into yields and exports them as CSV. The yield depends on the
 * order: YieldByProfileStationDay walks the rows through InTimeOrder, so the first row it meets
 * for a unit is its first attempt of the day.
 */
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

// By start (whole seconds), then end, then id.
QList<RecordRow> InTimeOrder(QList<RecordRow> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const RecordRow& a, const RecordRow& b) {
        const auto key = [](const RecordRow& row) {
            // Times compare as instants, not text: 10:00+02:00 sorts before 09:00+00:00. The id
            // settles ties.
            return std::make_tuple(Utc(row.start), Utc(row.end), row.id);
        };
        return key(a) < key(b);
    });
    return rows;
}

QList<YieldRow> YieldByProfileStationDay(const QList<RecordRow>& rows) {
    using Key = std::tuple<QString, QString, QString>;
    QMap<Key, YieldRow> groups;
    QHash<QString, bool> seenUnit;  // day + serial: its first row was counted
    for (const RecordRow& row : InTimeOrder(rows)) {
        YieldRow& group = groups[Key{row.Day(), row.profile, row.station}];
        group.day = row.Day();
        group.profile = row.profile;
        group.station = row.station;
        ++group.radios;
        if (row.Passed()) ++group.passed;
        const QString unit = row.Day() + u'\n' + (row.unit.isEmpty() ? u'#' + row.id : row.unit);
        // A repeat counts as a radio but not as a unit: a fail, then a pass of one serial in one
        // group gives radios 2, passed 1, units 1, firstPass 0.
        if (seenUnit.contains(unit)) continue;
        seenUnit.insert(unit, true);
        ++group.units;
        if (row.Passed()) ++group.firstPass;
    }
    return groups.values();
}

QByteArray RecordCsv(const QList<RecordRow>& rows) {
    QByteArray bytes = "\xEF\xBB\xBF" + RecordHeaderLine();
    for (const RecordRow& row : rows) bytes += RecordRowLine(row);
    return bytes;
}
