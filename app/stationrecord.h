#pragma once

#include <QMap>
#include <QString>

#include "radio/settings.h"
#include "radio/stationrun.h"

// One radio's row of the record, by column, as radioctl records it: its time, port and line,
// the settings the radio confirmed, how far the table got, the repeated asks, the result and,
// when it failed, the reason's code and the reason in radioctl's English words (a record reads
// the same in every language and from either front end).
QMap<QString, QString> StationRecordRow(const SlotResult& result, const RadioSettings& settings,
                                        bool hasTable);
