#pragma once

#include <QString>

#include "records/finished.h"
#include "records/row.h"

// The --on-result program, run after a radio without a shell and without arguments, the
// row in its environment (RADIOCTL_RESULT, RADIOCTL_RESULT_PORT, RADIOCTL_RESULT_UNIT,
// RADIOCTL_RESULT_REASON, ...). Empty when it ended with status 0; else how it failed, in
// words for the record ("exited with status 3", "did not finish within 10 s").
QString RunResultHook(const QString& program, const RecordRow& row, int timeoutMs = 10000);
