/*
 * Turns a finished radio's row into texts keyed by column name and back, so that a store can loop
 * over column names instead of naming struct fields. One table of member pointers drives both
 * directions, and the two numeric fields are handled beside it in each. It also makes row ids and
 * words the refusal of a previous-version file.
 */
#include "records/row.h"

#include <QUuid>

namespace {

// The text fields by column; the two numbers are handled beside them.
struct TextField {
    const char* column;
    QString RecordRow::*field;
};

// The order here is free, because cells are found by name. The names, together with the two
// numbers, must cover RecordColumns: a column left out here would read back empty.
constexpr TextField kTextFields[] = {
    {"time", &RecordRow::start},
    {"port", &RecordRow::port},
    {"line", &RecordRow::line},
    {"channel", &RecordRow::channel},
    {"power", &RecordRow::power},
    {"air-rate", &RecordRow::airRate},
    {"mode", &RecordRow::mode},
    {"frame-head", &RecordRow::frameHead},
    {"serial", &RecordRow::serial},
    {"table", &RecordRow::table},
    {"result", &RecordRow::result},
    {"reason-code", &RecordRow::reasonCode},
    {"reason", &RecordRow::reason},
    {"unit", &RecordRow::unit},
    {"operator", &RecordRow::operatorName},
    {"station", &RecordRow::station},
    {"tool-version", &RecordRow::toolVersion},
    {"profile", &RecordRow::profile},
    {"profile-sha256", &RecordRow::profileSha256},
    {"adapter-serial", &RecordRow::adapterSerial},
    {"slot", &RecordRow::slot},
    {"end", &RecordRow::end},
    {"hook", &RecordRow::hook},
    {"id", &RecordRow::id},
    {"retry-of", &RecordRow::retryOf},
};

}  // namespace

QMap<QString, QString> RowCells(const RecordRow& row) {
    QMap<QString, QString> cells;
    for (const TextField& f : kTextFields) cells.insert(QLatin1String(f.column), row.*f.field);
    cells.insert(QStringLiteral("asks-repeated"), QString::number(row.asksRepeated));
    cells.insert(QStringLiteral("duration-ms"), QString::number(row.durationMs));
    return cells;
}

// A missing or unreadable number becomes 0 and a missing text stays empty, so a row from a file
// without retry-of still loads.
RecordRow RowFromCells(const QMap<QString, QString>& cells) {
    RecordRow row;
    for (const TextField& f : kTextFields) row.*f.field = cells.value(QLatin1String(f.column));
    row.asksRepeated = cells.value(QStringLiteral("asks-repeated")).toInt();
    row.durationMs = cells.value(QStringLiteral("duration-ms")).toLongLong();
    return row;
}

QString PreviousVersionRefusal(const QString& fileName, bool jsonLines) {
    return QStringLiteral(
               "it is a record of the previous version of radioctl, without the retry-of column "
               "of this one (radioctl records --record %1 --export%2 copies its rows into a new "
               "file of this version)")
        .arg(fileName,
             jsonLines ? QStringLiteral(" --json > new.jsonl") : QStringLiteral(" > new.csv"));
}

QString NewRowId() {
    // WithoutBraces leaves the bare 36-character form of the UUID.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
