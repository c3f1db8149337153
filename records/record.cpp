/*
 * Keeps record rows as a CSV file that starts with the UTF-8 mark and a header line. Writing goes
 * from a row to its named values, then to escaped cells in the order of RecordColumns; reading
 * goes back through RecordCells, with the names taken from the file's own header. Open must
 * succeed before Append or Rows, as both use its file. Each of the three takes the file's lock and
 * runs CheckHeader before relying on the layout, and writes to error only on a failure.
 */
#include "records/record.h"

#include "platform/checkedfile.h"

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr qint64 kHeaderBytes = 4096;  // more than any header of this tool

QString Unwritable(const QString& fileName, const QString& cause) {
    return QStringLiteral("Unable to write to %1: %2").arg(fileName, cause);
}

// A spreadsheet runs a cell that begins with one of these as a formula. A text that already
// begins with an apostrophe before one of them gets another, so reading back stays exact.
bool NeedsApostrophe(QStringView text) {
    // Ends the recursion: a text of apostrophes alone, or an empty one, needs no mark.
    if (text.isEmpty()) return false;
    if (QStringView(u"=+-@\t\r").contains(text.front())) return true;
    return text.front() == u'\'' && NeedsApostrophe(text.sliced(1));
}

QString Unreadable(const QString& fileName, const QString& cause) {
    return QStringLiteral("Unable to read %1: %2").arg(fileName, cause);
}

}  // namespace

QByteArray RecordHeaderLine() {
    return RecordColumns.join(u',').toUtf8() + "\r\n";
}

QByteArray RecordRowLine(const RecordRow& row) {
    const QMap<QString, QString> values = RowCells(row);
    QStringList cells;
    // Goes by RecordColumns and not by the map's own order, which is alphabetical. A value that is
    // absent gives an empty cell, so the later cells keep their places.
    for (const QString& column : RecordColumns) cells << RecordCell(values.value(column));
    return cells.join(u',').toUtf8() + "\r\n";
}

QString RecordCell(const QString& text) {
    // The apostrophe goes in before the quoting, so it ends up inside the quotes: =A1,B1 becomes
    // '=A1,B1 and is then quoted for its comma. A text '=1 becomes ''=1.
    const QString cell = NeedsApostrophe(text) ? u'\'' + text : text;
    if (!cell.contains(u'"') && !cell.contains(u',') && !cell.contains(u'\r') &&
        !cell.contains(u'\n'))
        return cell;
    // Quotes within the cell are doubled before the outer pair is added: a"b is written as "a""b".
    return u'"' + QString(cell).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QStringList RecordCells(const QString& line) {
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // Must come before the plain quote case, which would end the quoted part. In "a""b" the
        // third and fourth quotes below the surface are one pair: one quote is kept, i skips the
        // other, and the cell reads a"b.
        if (quoted && c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
            cell += c;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    // No comma follows the last cell, so it is added here; an empty line gives one empty cell.
    cells << cell;
    // Takes off one apostrophe, and only where RecordCell would have put it: '=1 reads as =1 and
    // ''=1 as '=1, while 'abc stays as it is.
    for (QString& text : cells)
        if (text.startsWith(u'\'') && NeedsApostrophe(QStringView(text).sliced(1)))
            text.remove(0, 1);
    return cells;
}

Record::Record() = default;
Record::~Record() = default;

bool Record::Open(const QString& fileName, QString* error, bool forReading) {
    fileName_ = fileName;
    forReading_ = forReading;
    QString cause;
    file_ = AppendFile::Open(fileName, &cause);
    if (!file_) {
        *error = Unwritable(fileName, cause);
        return false;
    }
    if (!file_->Lock()) {
        *error = Unwritable(fileName, file_->ErrorString());
        return false;
    }
    const qint64 size = file_->Size();
    cause = size < 0 ? file_->ErrorString() : CheckHeader(size);
    file_->Unlock();
    if (!cause.isEmpty()) *error = Unwritable(fileName, cause);
    return cause.isEmpty();
}

// The first line, after the mark, must name this version's columns in their order: rows of
// another version would land under the wrong headings.
QString Record::CheckHeader(qint64 size, QStringList* columns) {
    // Set before the first return, so the caller has names even for an empty file. Only a previous
    // version's header, accepted for reading, replaces them.
    if (columns) *columns = RecordColumns;
    // An empty file has no header to check yet; Append writes it with the first row.
    if (size == 0) return {};
    QByteArray head = file_->ReadAt(0, std::min(size, kHeaderBytes));
    // The array's size counts its closing zero byte, so one less gives the 3 bytes of the mark.
    // Left in place, they would make the first column's name differ.
    if (head.startsWith(kByteOrderMark)) head.remove(0, qsizetype(sizeof kByteOrderMark) - 1);
    const qsizetype end = head.indexOf('\n');
    QString line = QString::fromUtf8(end < 0 ? head : head.left(end));
    if (line.endsWith(u'\r')) line.chop(1);
    const QStringList found = line.split(u',');
    if (found == PreviousRecordColumns && forReading_) {
        if (columns) *columns = found;
        return {};
    }
    if (found == PreviousRecordColumns) return PreviousVersionRefusal(fileName_, false);
    if (found == EarlierRecordColumns)
        return QStringLiteral(
            "it is a record of an earlier version of radioctl, without the unit, operator, "
            "station and profile columns of this one (a new file starts the new format)");
    // Runs to the longer of the two lists, so a header that stops early is reported as well, its
    // next column shown as missing. The message counts columns from 1.
    for (qsizetype i = 0; i < std::max(found.size(), RecordColumns.size()); ++i) {
        if (found.value(i) == RecordColumns.value(i) && i < found.size()) continue;
        const QString was = i < found.size() ? u'\'' + found[i] + u'\'' : QStringLiteral("missing");
        const QString expected = i < RecordColumns.size() ? u'\'' + RecordColumns[i] + u'\''
                                                          : QStringLiteral("no column");
        return QStringLiteral(
                   "it is not a record of this version: column %1 of its header is %2 "
                   "where this version has %3 (a new file starts the new format)")
            .arg(i + 1)
            .arg(was, expected);
    }
    return {};
}

bool Record::Append(const RecordRow& row, QString* error) {
    if (!file_->Lock()) {
        *error = Unwritable(fileName_, file_->ErrorString());
        return false;
    }
    QByteArray bytes;
    const qint64 size = file_->Size();
    // Checked again under this lock, as another process may have started the file since Open.
    QString cause = size < 0 ? file_->ErrorString() : CheckHeader(size);
    if (size == 0) {
        // The mark and the header go out in one Append with the first row, under the lock, so a
        // second Record waiting to write finds the file no longer empty and adds no header of its
        // own.
        bytes = kByteOrderMark + RecordHeaderLine();
    } else if (size > 0 && file_->ReadAt(size - 1, 1) != "\n") {
        // After a final \r only the \n is lacking; after any other byte both are. Without this the
        // new row would run on from an unfinished one.
        bytes = file_->ReadAt(size - 1, 1) == "\r" ? "\n" : "\r\n";  // the last line ends first
    }
    bytes += RecordRowLine(row);
    if (cause.isEmpty() && !file_->Append(bytes)) cause = file_->ErrorString();
    file_->Unlock();
    if (!cause.isEmpty()) *error = Unwritable(fileName_, cause);
    return cause.isEmpty();
}

std::optional<QList<RecordRow>> Record::Rows(const std::function<bool()>& stopped, QString* error) {
    if (!file_->Lock()) {
        *error = Unreadable(fileName_, file_->ErrorString());
        return std::nullopt;
    }
    const qint64 size = file_->Size();
    QStringList columns;
    QString cause = size < 0 ? file_->ErrorString() : CheckHeader(size, &columns);
    const QByteArray bytes = cause.isEmpty() ? file_->ReadAt(0, size) : QByteArray();
    // The bytes are copied by now, so writers need not wait for the parsing.
    file_->Unlock();
    if (!cause.isEmpty()) {
        *error = Unreadable(fileName_, cause);
        return std::nullopt;
    }
    QList<RecordRow> rows;
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype n = 1; n < lines.size(); ++n) {  // after the header
        // Asks only at every 256th line, to keep the cost low; a stop returns no rows and leaves
        // error untouched.
        if (stopped && n % 256 == 0 && stopped()) return std::nullopt;
        QString line = lines[n];
        if (line.endsWith(u'\r')) line.chop(1);
        const QStringList cells = RecordCells(line);
        QMap<QString, QString> values;
        // Cells are matched to the names of the file's own header. A line with too few cells gets
        // empty values for the rest, and surplus cells are ignored.
        for (qsizetype i = 0; i < columns.size(); ++i) values.insert(columns[i], cells.value(i));
        rows << RowFromCells(values);
    }
    return rows;
}
