#pragma once

// One line of the benchmark's table, and the table as text, CSV and a bar chart.

#include <QList>
#include <QString>
#include <QStringList>
#include <limits>

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct Row {
    QString figure;   // "block read of 16 channels"
    QString setting;  // "9600 8N1", "19200 8E1, k=14"
    QString unit;     // "ms", "MB", "% core"
    double median = kNone;
    double worst = kNone;
    int samples = 0;
    // The serial line's own limit for the figure, and the same without the bytes' time on the
    // wire (what a pseudo-terminal, which does not pace bytes, can deliver at best).
    double floor = kNone;
    double floorNoWire = kNone;
    bool judgedWithoutWire = false;  // the target is set on floorNoWire (no pacing on the line)
    double target = kNone;           // the median must not exceed it
    double worstTarget = kNone;      // when set, nor the worst this
    QString targetText;
    QString note;
    QString error;  // the figure could not be measured

    static Row Of(const QString& figure, const QString& setting, const QString& unit) {
        Row r;
        r.figure = figure;
        r.setting = setting;
        r.unit = unit;
        return r;
    }
    // Against a floor of 0 (CPU time) there is no ratio.
    double Ratio() const { return floor > 0 ? median / floor : kNone; }
    double RatioNoWire() const { return floorNoWire > 0 ? median / floorNoWire : kNone; }
    bool HasTarget() const { return target == target; }
    bool Met() const {
        return error.isEmpty() && HasTarget() && median <= target &&
               !(worstTarget == worstTarget && worst > worstTarget);
    }
    QString Verdict() const;
};

// Median and worst (largest) of samples, in place order does not matter.
double Median(QList<double> samples);
double Worst(const QList<double>& samples);
double Percentile(QList<double> samples, double fraction);  // nearest rank

struct Report {
    QString title;      // what ran, where
    QStringList notes;  // printed under the table
    QList<Row> rows;

    QString Table() const;
    QString Csv() const;
    // Bars of each figure against its floor (or its target where there is no floor).
    bool SaveChart(const QString& path) const;
};
