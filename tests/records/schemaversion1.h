#pragma once

#include <QStringList>

// The schema of version 1 as it was made, and one row in it.
inline const QStringList kSchemaVersion1 = {
    "CREATE TABLE radioctl_schema (version INTEGER NOT NULL)",
    "CREATE TABLE radioctl_records (row_id TEXT PRIMARY KEY, day TEXT NOT NULL, started_utc TEXT "
    "NOT NULL, utc_offset_s INTEGER NOT NULL, unit TEXT NOT NULL, operator_name TEXT NOT NULL, "
    "station TEXT NOT NULL, tool_version TEXT NOT NULL, profile TEXT NOT NULL, profile_sha256 "
    "TEXT NOT NULL, adapter_serial TEXT NOT NULL, slot TEXT NOT NULL, duration_ms BIGINT NOT "
    "NULL, ended TEXT NOT NULL, hook TEXT NOT NULL, started TEXT NOT NULL, port TEXT NOT NULL, "
    "line TEXT NOT NULL, channel TEXT NOT NULL, power TEXT NOT NULL, air_rate TEXT NOT NULL, "
    "mode TEXT NOT NULL, frame_head TEXT NOT NULL, serial TEXT NOT NULL, table_progress TEXT NOT "
    "NULL, asks_repeated BIGINT NOT NULL, result TEXT NOT NULL, reason_code TEXT NOT NULL, "
    "reason TEXT NOT NULL)",
    "CREATE INDEX radioctl_records_unit ON radioctl_records (unit)",
    "CREATE INDEX radioctl_records_day ON radioctl_records (day)",
    "INSERT INTO radioctl_schema (version) VALUES (1)",
    "INSERT INTO radioctl_records VALUES ('old-1', '2026-03-01', '2026-03-01T01:00:00.000Z', "
    "28800, 'SN-1', 'li', 'bench-a', '4.0.0', 'p.ini', '', '', '', 900, "
    "'2026-03-01T09:00:01+08:00', '', '2026-03-01T09:00:00+08:00', 'ttyUSB0', '9600 8N1', '7', "
    "'', '', '', '', '', '', 0, 'fail', 'no-answer', 'silent')"};
