#pragma once

#include <QList>

#include "bench/measures.h"
#include "bench/report.h"

// The traffic monitor open, against the same work with it closed: CPU during a flood at 38400
// bit/s, the reply latency of channel reads and of a block read's replies.
QList<Row> MeasureMonitor(BenchRig& rig, const BenchOptions& options);
