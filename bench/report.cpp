/*
 * Reduces benchmark samples to single figures and renders the finished rows three ways: a
 * fixed-width text table, CSV and a PNG bar chart. Measuring code calls Median, Worst or
 * Percentile on its samples and stores the results in a Row; a Report then walks its rows in list
 * order. NaN stands for "no value" from start to end: empty samples produce it and the text
 * outputs print it as "-". Table and chart group rows by comparing each figure only with the one
 * before, so rows of one figure have to be adjacent.
 */
#include "bench/report.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Comparing with kNone by == would be false even for kNone itself, because NaN equals nothing.
bool IsSet(double v) {
    return !std::isnan(v);
}

QString Number(double v, int decimals) {
    return IsSet(v) ? QString::number(v, 'f', decimals) : QStringLiteral("-");
}

// Units not named here, such as ms and MB, get one decimal. Csv adds two to whatever this returns.
int DecimalsFor(const QString& unit) {
    if (unit == "x bare") return 2;
    return unit == "% core" ? 3 : 1;
}

// Pads but never cuts: text longer than width comes back whole and pushes the rest of its line to
// the right.
QString Pad(const QString& s, int width, bool right = false) {
    return right ? s.rightJustified(width) : s.leftJustified(width);
}

// Quotes only where a comma, quote or newline would break the record, and doubles inner quotes: a
// "b", c becomes "a ""b"", c". The copy is needed because replace() edits in place.
QString CsvField(const QString& s) {
    if (!s.contains(',') && !s.contains('"') && !s.contains('\n')) return s;
    return '"' + QString(s).replace("\"", "\"\"") + '"';
}

// The floor a row is judged against: the line's own, or the one without wire time.
double Basis(const Row& r) {
    // Either floor may be NaN or 0, so callers test the result before dividing by it.
    return r.judgedWithoutWire ? r.floorNoWire : r.floor;
}

}  // namespace

// An error outranks any target. A row with a target but a NaN median reads MISSED, since NaN <=
// target is false.
QString Row::Verdict() const {
    if (!error.isEmpty()) return QStringLiteral("FAILED");
    if (!HasTarget()) return QStringLiteral("-");
    return Met() ? QStringLiteral("met") : QStringLiteral("MISSED");
}

// Sorts its own copy, so the caller's list keeps its order; the start-up note still reads the
// first run from it afterwards. An even count averages the middle two: 1, 2, 3, 10 gives 2.5.
double Median(QList<double> samples) {
    if (samples.isEmpty()) return kNone;
    std::sort(samples.begin(), samples.end());
    const qsizetype n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// The empty check must come first: max_element would return end(), which cannot be dereferenced.
double Worst(const QList<double>& samples) {
    if (samples.isEmpty()) return kNone;
    return *std::max_element(samples.begin(), samples.end());
}

// The rank counts from 1: fraction 0.5 of 5 samples gives ceil(2.5) = 3, so index 2. The clamp
// keeps fraction 0 (index -1) on the smallest sample and fractions above 1 on the largest.
double Percentile(QList<double> samples, double fraction) {
    if (samples.isEmpty()) return kNone;
    std::sort(samples.begin(), samples.end());
    const auto rank = qsizetype(std::ceil(fraction * double(samples.size())));
    return samples[std::clamp<qsizetype>(rank - 1, 0, samples.size() - 1)];
}

QString Report::Table() const {
    const int fw = 36, sw = 27, nw = 9, rw = 9;
    QString out = title + "\n\n";
    out += Pad("figure", fw) + Pad("line", sw) + Pad("unit", 7) + Pad("median", nw, true) +
           Pad("worst", nw, true) + Pad("floor", nw, true) + Pad("ratio", rw, true) +
           Pad("pty flr", nw, true) + Pad("ratio", rw, true) + "  " + Pad("target", 20) +
           Pad("verdict", 8) + Pad("n", 5, true) + "\n";
    out += QString(fw + sw + 7 + 5 * nw + 2 * rw + 2 + 20 + 8 + 5, '-') + "\n";
    QString lastFigure;
    for (const Row& r : rows) {
        const int d = DecimalsFor(r.unit);
        // Blank when the figure repeats. lastFigure is updated before the error check below, so a
        // failed row still heads its group.
        const QString figure = r.figure == lastFigure ? QString() : r.figure;
        lastFigure = r.figure;
        out += Pad(figure, fw) + Pad(r.setting, sw) + Pad(r.unit, 7);
        // The reason replaces the numeric columns, the verdict and the note.
        if (!r.error.isEmpty()) {
            out += "  could not be measured: " + r.error + "\n";
            continue;
        }
        out += Pad(Number(r.median, d), nw, true) + Pad(Number(r.worst, d), nw, true) +
               Pad(Number(r.floor, d), nw, true) + Pad(Number(r.Ratio(), 3), rw, true) +
               Pad(Number(r.floorNoWire, d), nw, true) + Pad(Number(r.RatioNoWire(), 3), rw, true) +
               "  " + Pad(r.targetText.isEmpty() ? "-" : r.targetText, 20) + Pad(r.Verdict(), 8) +
               Pad(QString::number(r.samples), 5, true);
        // The note goes last because its length is free and nothing after it has to line up.
        if (!r.note.isEmpty()) out += "  " + r.note;
        out += "\n";
    }
    if (!notes.isEmpty()) out += "\n";
    for (const QString& n : notes) out += n + "\n";
    return out;
}

QString Report::Csv() const {
    QString out =
        "figure,line,unit,median,worst,samples,floor,ratio,pty_floor,pty_ratio,target,"
        "target_text,verdict,note\n";
    for (const Row& r : rows) {
        const int d = DecimalsFor(r.unit) + 2;
        // The order must match the header line above. The figure is repeated in every record, and
        // an error takes the note's column, told apart by the FAILED verdict.
        const QStringList fields = {r.figure,
                                    r.setting,
                                    r.unit,
                                    Number(r.median, d),
                                    Number(r.worst, d),
                                    QString::number(r.samples),
                                    Number(r.floor, d),
                                    Number(r.Ratio(), 4),
                                    Number(r.floorNoWire, d),
                                    Number(r.RatioNoWire(), 4),
                                    Number(r.target, d),
                                    r.targetText,
                                    r.Verdict(),
                                    r.error.isEmpty() ? r.note : r.error};
        QStringList quoted;
        for (const QString& f : fields) quoted << CsvField(f);
        out += quoted.join(',') + "\n";
    }
    return out;
}

// Works in two passes, because the image needs its height and scale before painting starts. Both
// passes must add the same head and row heights, or the rows would run into the axis labels and
// notes. Text layout needs a running QGuiApplication. Returns false when the PNG cannot be
// written.
bool Report::SaveChart(const QString& path) const {
    constexpr int width = 1300, labelWidth = 300, plotLeft = labelWidth + 10,
                  plotRight = width - 250;
    constexpr int barHeight = 14, rowHeight = 20, headHeight = 24, top = 70;
    // Bars: median over the floor the row is judged by, else over its target.
    double maxRatio = 1.5;
    int height = top;
    QString lastFigure;
    for (const Row& r : rows) {
        if (r.figure != lastFigure) height += headHeight;
        lastFigure = r.figure;
        height += rowHeight;
        const double basis = IsSet(Basis(r)) && Basis(r) > 0 ? Basis(r) : r.target;
        if (r.error.isEmpty() && IsSet(basis) && basis > 0) {
            maxRatio = std::max(maxRatio, std::max(r.median, IsSet(r.worst) ? r.worst : 0) / basis);
        }
    }
    // Rounds up to a quarter so the plot ends on a grid line, at most 4: 2.1 becomes 2.25, while 7
    // becomes 4.
    maxRatio = std::min(std::ceil(maxRatio * 4) / 4, 4.0);
    const int notesTop = height + 40;
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    QList<int> noteHeights;
    for (const QString& n : notes) {
        // Measured with the same font and width the notes are later drawn with, so the wrapping
        // agrees.
        noteHeights
            << metrics.boundingRect(QRect(0, 0, width - 20, 1000), Qt::TextWordWrap, n).height() +
                   6;
    }
    height = notesTop + std::accumulate(noteHeights.begin(), noteHeights.end(), 0) + 30;

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font);
    QFont bold = font;
    bold.setBold(true);

    // Maps a ratio to a pixel column and holds anything beyond the scale at the right edge. With
    // maxRatio 2, ratio 1.0 lands at 310 + 370 = 680.
    auto xOf = [&](double ratio) {
        return plotLeft + int(std::min(ratio, maxRatio) / maxRatio * (plotRight - plotLeft));
    };
    p.setFont(bold);
    p.drawText(QRect(10, 8, width - 20, 22), Qt::AlignLeft, title);
    p.setFont(font);
    p.drawText(
        QRect(10, 30, width - 20, 36), Qt::AlignLeft | Qt::TextWordWrap,
        "Bar: median / the floor the row is judged on (grey whisker: worst); '(pty)' rows: the "
        "floor without wire time. Rows without a floor: median / target. "
        "Black line: the floor; orange tick: the target. Green: target met, red: missed, "
        "blue: no target.");
    // Grid.
    p.setPen(QColor(225, 225, 225));
    for (double g = 0; g <= maxRatio + 1e-9; g += 0.25)
        p.drawLine(xOf(g), top, xOf(g), notesTop - 30);
    p.setPen(Qt::black);
    for (double g = 0; g <= maxRatio + 1e-9; g += 0.5) {
        p.drawText(QRect(xOf(g) - 20, notesTop - 28, 40, 16), Qt::AlignCenter, QString::number(g));
    }

    int y = top;
    lastFigure.clear();
    for (const Row& r : rows) {
        if (r.figure != lastFigure) {
            p.setFont(bold);
            p.setPen(Qt::black);
            p.drawText(QRect(10, y + 4, width, headHeight), Qt::AlignLeft, r.figure);
            p.setFont(font);
            y += headHeight;
        }
        lastFigure = r.figure;
        p.setPen(Qt::black);
        p.drawText(QRect(24, y, labelWidth - 24, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   r.setting);
        // The same choice of basis as in the scaling pass; a different one here could put bars off
        // the scale.
        const bool onFloor = IsSet(Basis(r)) && Basis(r) > 0;
        const double basis = onFloor ? Basis(r) : r.target;
        const int d = DecimalsFor(r.unit);
        QString value;
        if (!r.error.isEmpty()) {
            value = "could not be measured";
        } else if (IsSet(basis) && basis > 0) {
            const double ratio = r.median / basis;
            // Met() also checks worstTarget, so a bar that ends before its target tick can still
            // be red.
            const QColor colour = !r.HasTarget() ? QColor(70, 110, 180)
                                  : r.Met()      ? QColor(60, 160, 80)
                                                 : QColor(210, 60, 50);
            p.fillRect(QRect(plotLeft, y + 3, xOf(ratio) - plotLeft, barHeight), colour);
            if (IsSet(r.worst)) {
                p.setPen(QPen(QColor(120, 120, 120), 2));
                const int yMid = y + 3 + barHeight / 2;
                p.drawLine(xOf(ratio), yMid, xOf(r.worst / basis), yMid);
            }
            if (r.HasTarget()) {
                p.setPen(QPen(QColor(230, 130, 0), 3));
                // A target of 1.65 x the floor puts the tick at 1.65. Without a floor the basis is
                // the target itself, so the tick falls on 1.0.
                p.drawLine(xOf(r.target / basis), y + 1, xOf(r.target / basis), y + rowHeight - 1);
            }
            value = QString("%1 %2  (%3 of %4)")
                        .arg(Number(r.median, d), r.unit, Number(ratio, 3),
                             !onFloor              ? "target"
                             : r.judgedWithoutWire ? "pty floor"
                                                   : "floor");
        } else {
            // With neither a positive floor nor a positive target there is nothing to scale by, so
            // the row gets its value but no bar.
            value =
                QString("%1 %2  (floor %3)")
                    .arg(Number(r.median, d), r.unit, IsSet(r.floor) ? Number(r.floor, d) : "-");
        }
        p.setPen(Qt::black);
        p.drawText(QRect(plotRight + 6, y, width - plotRight - 6, rowHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, value);
        y += rowHeight;
    }
    p.setPen(QPen(Qt::black, 2));
    // Drawn after the bars so that they do not cover it.
    p.drawLine(xOf(1.0), top, xOf(1.0), notesTop - 30);
    p.setPen(Qt::black);
    int ny = notesTop;
    for (int i = 0; i < int(notes.size()); ++i) {
        p.drawText(QRect(10, ny, width - 20, noteHeights[i]), Qt::AlignLeft | Qt::TextWordWrap,
                   notes[i]);
        ny += noteHeights[i];
    }
    // Ends painting before the image is saved; p would otherwise stay active on it until the
    // function returns.
    p.end();
    return image.save(path, "PNG");
}
