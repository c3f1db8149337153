#pragma once

#include <QString>

#include "radio/outcome.h"

// The station window's texts in the three interface languages: its controls, the tiles'
// states, the reasons a radio failed and the window's messages.
enum StationTxtId {
    ST_MENU_ITEM,  // the Tools item that opens the window
    ST_TITLE,
    ST_PROFILE,         // label of the profile's edit
    ST_CHOOSE_PROFILE,  // its button
    ST_PROFILE_FILTER,
    ST_PORTS,    // the group of the port list
    ST_PATTERN,  // label of the pattern's edit
    ST_APPLY,
    ST_CHECK,
    ST_LINE,    // label of the radios' line settings
    ST_DETECT,  // find the radio's line settings first
    ST_ASK,     // the operator confirms each radio
    ST_RECORD,  // label of the record's edit
    ST_CHOOSE_RECORD,
    ST_RECORD_FILTER,
    ST_OPERATOR,      // label of the operator's edit
    ST_STATION_NAME,  // label of the station's name edit
    ST_START,
    ST_STOP,
    // The tiles.
    ST_WAITING,
    ST_ASKING,  // waiting for the operator's confirmation
    ST_WORKING,
    ST_SCANNING,   // %1 the line settings tried
    ST_READING,    // %1 n, %2 of
    ST_WRITING,    // %1 n, %2 of
    ST_VERIFYING,  // %1 n, %2 of
    ST_PASS,
    ST_FAIL,
    ST_STOPPED,
    ST_COUNTS,  // %1 passed, %2 failed
    ST_ASK_HINT,
    ST_ASK_NAME,        // accessible name of a tile's confirmation field: %1 the port
    ST_UNIT_HINT,       // the field without confirmation: the next unit's serial
    ST_UNIT_NAME,       // its accessible name: %1 the port
    ST_UNIT,            // the unit worked on or last finished: %1 its serial
    ST_RECORDED_LATER,  // the row waits for the record's server
    ST_TOTALS,          // %1 radios, %2 passed, %3 failed
    ST_DAY,  // today's record: %1 station, %2 radios, %3 passed, %4 units, %5 first-pass yield
    ST_DAY_UNREAD,  // today's record cannot be read: %1 why
    // Why a radio failed.
    ST_WHY_NO_ANSWER,
    ST_WHY_MISMATCH,   // %1 what, %2 read back, %3 expected
    ST_WHY_PORT_OPEN,  // %1 the cause
    ST_WHY_PORT_LOST,  // %1 the cause
    ST_WHY_INTERRUPTED,
    ST_WHY_ECHO,
    ST_WHY_NO_RADIO,
    ST_WHY_NO_RADIO_ECHO,
    ST_WHY_BAD_FREQUENCY,  // %1 the channels
    ST_WHY_BAD_VALUE,      // %1 what
    ST_WHY_DIFFERENCES,    // check: %1 how many
    ST_WHY_WRITTEN,        // a table write that stopped: %1 channels written
    ST_RETRY,              // a failed tile's button: set the same radio up again
    ST_PROFILE_REFUSED,    // %1 the file, %2 its line (0: none), %3 what was refused
    // Messages.
    ST_NO_PROFILE,
    ST_NO_PORTS,
    ST_NO_MATCH,         // %1 the pattern
    ST_PORT_IN_MAIN,     // %1 the port
    ST_PORT_IN_STATION,  // the main window's open refused: %1 the port
    ST_ROW_COUNT_END
};

QString StationText(StationTxtId row, int lang);
// Why a radio failed, in words.
QString FailureText(const RadioFailure& failure, int lang);
