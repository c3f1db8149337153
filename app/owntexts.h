#pragma once

#include <QString>

// Texts of what this tool shows beyond the original window (link state, traffic monitor, port
// details, a block refused while another runs), in the three interface languages. The original
// captions stay in langtable.h.
enum OwnTxtId {
    OWN_PORT_OPEN,     // tooltip of status panel 0 while the port is open
    OWN_PORT_CLOSED,   // status panel 0 while the port is closed
    OWN_TOOLS_MENU,    // menu after the original ones
    OWN_MONITOR_ITEM,  // its item that opens the traffic monitor
    OWN_MONITOR_TITLE,
    OWN_PAUSE,
    OWN_CLEAR,
    OWN_SAVE,
    OWN_ROW_COUNT,  // %1 rows shown, %2 the bound
    OWN_COL_TIME,
    OWN_COL_DIRECTION,
    OWN_COL_BYTES,
    OWN_COL_MEANING,
    OWN_DIR_SENT,
    OWN_DIR_RECEIVED,
    OWN_NO_FRAME,  // %1: number of bytes
    OWN_LINE_ERROR,
    OWN_DISCARDED,
    OWN_COMMAND_RECEIVED,
    OWN_SAME_AS_SENT,
    OWN_WRITE_REFUSED,
    OWN_SAVE_FILTER,
    OWN_SAVE_FAILED,      // %1: file name
    OWN_SIMULATED_RADIO,  // description of a simulated radio in the port list
    OWN_BLOCK_RUNNING,    // a block read or write is started while another one runs
    OWN_ROW_COUNT_END
};

QString OwnText(OwnTxtId row, int lang);
