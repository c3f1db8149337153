/*
 * Reads recorded rows back from a store and words them as plain lines, JSON lines or CSV.
 * RunRecords checks the request, opens the store, fetches the rows, puts them in time order and
 * hands them to Answer; text and exit status go back in a RecordsAnswer, and nothing is printed
 * here. RunRecordsStoppable does the same on a worker thread while the calling thread runs an
 * event loop. The two threads share an atomic flag, which the query reads through request.stopped,
 * and the answer, which is read only after the worker has ended.
 */
#include "cli/records.h"

#include <QDate>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <atomic>

#include "cli/radioctl.h"
#include "radio/session.h"
#include "records/jsonlines.h"
#include "records/queries.h"
#include "records/spool.h"
#include "records/store.h"

namespace {

QString JsonLine(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n';
}

// One row of a unit's history: when, how it ended, where, by whom, with what.
QString HistoryLine(const RecordRow& row) {
    // One arg call with all the values fills the placeholders in a single pass, so a percent sign
    // and digit inside an operator or profile name stay as they are.
    QString line =
        QStringLiteral("%1 %2 station=%3 operator=%4 profile=%5 sha256=%6 tool=%7 port=%8")
            .arg(row.start, row.result, row.station, row.operatorName, row.profile,
                 row.profileSha256.left(12), row.toolVersion, row.port);
    if (!row.reasonCode.isEmpty())
        line += QStringLiteral(" %1: %2").arg(row.reasonCode, row.reason);
    return line + u'\n';
}

QString YieldLine(const YieldRow& y) {
    // After the three names, each arg call fills the lowest number still open, so the calls must
    // keep this order. The last percent sign is literal: 97.46 prints as yield=97.5%.
    return QStringLiteral("%1 %2 station=%3 radios=%4 passed=%5 units=%6 first-pass=%7 yield=%8%\n")
        .arg(y.day, y.profile, y.station)
        .arg(y.radios)
        .arg(y.passed)
        .arg(y.units)
        .arg(y.firstPass)
        .arg(y.Yield(), 0, 'f', 1);
}

QJsonObject YieldJson(const YieldRow& y) {
    return {{"day", y.day},
            {"profile", y.profile},
            {"station", y.station},
            {"radios", y.radios},
            {"passed", y.passed},
            {"units", y.units},
            {"first-pass", y.firstPass},
            {"yield", y.Yield()}};
}

// An empty text passes, as the day may be left out; 2023-02-29 is refused because that date does
// not exist.
bool IsDay(const QString& text) {
    return text.isEmpty() || QDate::fromString(text, Qt::ISODate).isValid();
}

RecordsAnswer Refused(const QString& message) {
    RecordsAnswer answer;
    answer.status = ExitUsage;
    answer.err = message;
    return answer;
}

RecordsAnswer Interrupted(bool abandoned = false) {
    RecordsAnswer answer;
    answer.status = ExitInterrupted;
    answer.abandoned = abandoned;
    return answer;
}

QString Answer(const RecordsRequest& request, const QList<RecordRow>& rows) {
    QString out;
    // With json an export skips this line and ends in the last loop, one object per row, as --unit
    // does.
    if (request.exportCsv && !request.json) return QString::fromUtf8(RecordCsv(rows));
    if (request.yield) {
        for (const YieldRow& y : YieldByProfileStationDay(rows))
            out += request.json ? JsonLine(YieldJson(y)) : YieldLine(y);
        return out;
    }
    for (const RecordRow& row : rows)
        out += request.json ? JsonLine(RowJson(row)) : HistoryLine(row);
    return out;
}

// --flush without --record: every store the spool keeps rows for, each reached (which sends its
// rows first) in turn.
RecordsAnswer FlushEveryStore(const RecordsRequest& request) {
    RecordsAnswer answer;
    QString error;
    const std::unique_ptr<Spool> spool = Spool::Open(request.spoolPath, &error);
    if (!spool) return Refused(error);
    QStringList notices;
    for (const QString& store : spool->Stores()) {
        const OpenedStore opened = OpenStore(store, request.spoolPath);
        if (!opened.store || opened.outage) answer.status = ExitFailed;
        notices << (opened.store ? opened.notice : opened.error);
    }
    notices.removeAll(QString());
    // Messages are handed back without their prefix, so each one after the first gets it here:
    // notices a and b become "a" and, on the next line, "radioctl: b".
    answer.err = notices.join(QStringLiteral("\nradioctl: "));
    return answer;
}

}  // namespace

RecordsAnswer RunRecords(const RecordsRequest& request) {
    if (request.flush && request.store.isEmpty()) return FlushEveryStore(request);
    if (request.store.isEmpty()) return Refused(QStringLiteral("--record is required"));
    if (int(!request.unit.isEmpty()) + int(request.yield) + int(request.exportCsv) +
            int(request.flush) !=
        1)
        return Refused(QStringLiteral("one of --unit, --yield, --export and --flush is needed"));
    if (!IsDay(request.fromDay) || !IsDay(request.toDay))
        return Refused(QStringLiteral("a day is written YYYY-MM-DD: %1 %2")
                           .arg(request.fromDay, request.toDay)
                           .trimmed());
    // A query makes no file: a record that is not there is named as such.
    if (!request.store.contains(QLatin1String("://")) && !QFileInfo::exists(request.store))
        return Refused(QStringLiteral("no record at %1").arg(request.store));
    OpenedStore opened = OpenStore(request.store, request.spoolPath, true);
    if (!opened.store) return Refused(opened.error);
    RecordsAnswer answer;
    if (!opened.notice.isEmpty()) answer.err = opened.notice;
    if (opened.outage) answer.status = ExitFailed;  // nothing to read, nothing sent
    // Opening the store has already sent the spooled rows, so a flush has nothing more to do.
    if (request.flush || opened.outage) return answer;
    QString error;
    opened.store->StopWhen(request.stopped);
    const std::optional<QList<RecordRow>> rows =
        opened.store->Rows({request.unit, request.fromDay, request.toDay}, &error);
    // Asked before rows is looked at, so a stopped query ends as interrupted, whatever it
    // returned.
    if (request.stopped && request.stopped()) return Interrupted();
    if (!rows) {
        answer.status = ExitUsage;
        answer.err = error;
        return answer;
    }
    answer.out = Answer(request, InTimeOrder(*rows));
    if (request.stopped && request.stopped()) return Interrupted();
    return answer;
}

RecordsAnswer RunRecordsStoppable(RecordsRequest request) {
    constexpr int kGraceMs = 1000;
    StopRequest& stop = StopRequest::Instance();
    // Shared with the worker, which may outlive this call.
    const auto stopping = std::make_shared<std::atomic<bool>>(false);
    request.stopped = [stopping] { return stopping->load(); };
    const auto answer = std::make_shared<RecordsAnswer>();
    // The lambda holds copies of the request and the shared pointers, so the worker can go on
    // after this call has returned.
    QThread* worker = QThread::create([request, answer] { *answer = RunRecords(request); });
    QEventLoop loop;
    // The signal comes from the worker's thread and is queued to this one, so a query that ends
    // before exec starts still ends the loop.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(&stop, &StopRequest::Requested_, &loop, &QEventLoop::quit);
    worker->start();
    // A stop made before the connection above would not wake the loop, so it is asked for
    // directly.
    if (!stop.Requested()) loop.exec();
    *stopping = stop.Requested();
    if (!worker->wait(*stopping ? QDeadlineTimer(kGraceMs)
                                : QDeadlineTimer(QDeadlineTimer::Forever)))
        return Interrupted(true);  // left running, never deleted: the process ends
    delete worker;
    if (*stopping) return Interrupted();
    return *answer;
}
