#pragma once

#include <QString>

#include "platform/openerror.h"

// Texts of what this tool shows beyond the original window (link state, traffic monitor, port
// details, a block refused while another runs, no answer, the radio's new line settings, block
// progress, a typed number too large for its byte), in the three interface languages. The original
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
    OWN_NO_ANSWER,        // status panel 1: %1 the command, %2 the line settings
    OWN_NO_ANSWER_TIP,    // its tooltip: %1 the command, %2 the wait in ms, %3 the settings
    OWN_RADIO_MOVED,      // status panel 1 after the radio's OK to new serial settings (%1)
    OWN_RADIO_MOVED_TIP,  // its tooltip: %1 the radio's settings, %2 the port's
    OWN_USE_SETTINGS,     // the button that sets the port to them
    OWN_BLOCK_READ,       // status panel 3's tooltip: %1..%2 the block's channels
    OWN_BLOCK_WRITE,
    OWN_BLOCK_AT,       // the channel asked
    OWN_BLOCK_DONE,     // panel 3 after the block's last channel
    OWN_BLOCK_STOPPED,  // panel 3, short: stopped at channel %1
    OWN_BLOCK_STOPPED_TIP,
    OWN_BLOCK_TIP_SEPARATOR,
    OWN_BLOCK_NO_ANSWER,  // message: channel %1 not answered twice, the block stopped
    // The commands the radio answers, named in status panel 1.
    OWN_CMD_READ_AIR_RATE,
    OWN_CMD_READ_CHANNEL,
    OWN_CMD_READ_POWER,
    OWN_CMD_SET_CHANNEL,
    OWN_CMD_SET_AIR_RATE,
    OWN_CMD_SET_POWER,
    OWN_CMD_SET_MODE,
    OWN_CMD_SET_SERIAL,
    OWN_BYTE_RANGE,    // message: the typed number %1 does not fit 0..255, nothing was sent
    OWN_REOPEN_ITEM,   // Tools item: reopen the port when its device comes back
    OWN_REOPENED,      // status panel 0 after the port was reopened so
    OWN_REOPENED_TIP,  // its tooltip: %1 the port, %2 its line settings
    // Accessible names where no label stands beside the control: %1 the group's title, or
    // the channel number.
    OWN_ACC_BIT_RATE,
    OWN_ACC_PARITY,
    OWN_ACC_TX_CHANNEL,
    OWN_ACC_RX_CHANNEL,
    // The profile window.
    // Tools item: the profile window
    OWN_PROFILE_ITEM,
    OWN_PROFILE_TITLE,
    OWN_PROFILE_OPEN,
    OWN_PROFILE_FROM_RADIO,
    OWN_PROFILE_APPLY,
    OWN_PROFILE_CHECK,
    OWN_PROFILE_SAVE,
    OWN_PROFILE_CANCEL,
    // the profile shown: none yet
    OWN_PROFILE_NONE,
    // the profile shown: read from the radio on port %1
    OWN_PROFILE_OF_RADIO,
    OWN_PROFILE_COL_SETTING,
    OWN_PROFILE_COL_VALUE,
    OWN_PROFILE_COL_CHANNEL,
    OWN_PROFILE_COL_TX,
    OWN_PROFILE_COL_RX,
    OWN_CHECK_COL_FIELD,
    OWN_CHECK_COL_PROFILE,
    OWN_CHECK_COL_RADIO,
    OWN_CHECK_COL_MARK,
    // a row of the check: the same
    OWN_CHECK_SAME,
    OWN_CHECK_DIFFERS,
    OWN_CHECK_NOT_CHECKED,
    // the step: %1 the line settings tried
    OWN_STEP_SCANNING,
    // %1 the channel, %2 how many
    OWN_STEP_READING,
    OWN_STEP_WRITING,
    OWN_STEP_VERIFYING,
    OWN_STEP_SETTINGS,
    OWN_STEP_STOPPING,
    OWN_RESULT_APPLIED,
    // %1 values compared
    OWN_RESULT_CHECK_PASS,
    // %1 differences
    OWN_RESULT_CHECK_FAIL,
    OWN_RESULT_READ,
    // %1 the file
    OWN_RESULT_SAVED,
    OWN_RESULT_STOPPED,
    // %1 why
    OWN_RESULT_FAILED,
    // after a table write that stopped: %1 written, %2 of
    OWN_RESULT_WRITTEN,
    // after an apply that stopped in the verify: %1 the settings set
    OWN_RESULT_SETTINGS_SET,
    // %1 channels written (all), %2 verified
    OWN_RESULT_VERIFY_STOPPED,
    OWN_RESULT_SERIAL_NOT_SET,
    OWN_RESULT_SEPARATOR,
    OWN_PROFILE_PORT_CLOSED,
    OWN_PROFILE_AIR_BUSY,
    OWN_PROFILE_NOTHING,
    // the main window's close waits for the profile window
    OWN_PROFILE_RUNNING,
    OWN_FAIL_NO_ANSWER,
    // %1 what, %2 read back, %3 set
    OWN_FAIL_MISMATCH,
    OWN_FAIL_ECHO,
    OWN_FAIL_NO_RADIO,
    // %1 the channels
    OWN_FAIL_BAD_FREQUENCY,
    // %1 what, %2 the code
    OWN_FAIL_BAD_VALUE,
    // status panel 0 after the port followed the radio's new line settings
    OWN_LINE_FOLLOWED,
    // %1 the port, %2 its line settings
    OWN_LINE_FOLLOWED_TIP,
    // %1 file, %2 line, %3 what
    OWN_PF_LINE,
    // %1 key=value
    OWN_PF_BAD_SETTING,
    // %1 channel, %2 transmit/receive word, %3 text
    OWN_PF_CHANNEL_BAD,
    // %1 file
    OWN_PF_FILE_UNREADABLE,
    // %1 file, %2 the cause
    OWN_PF_FILE_REFUSED,
    // %1 key, %2 the settings
    OWN_PF_UNKNOWN_SETTING,
    // %1 key, %2 meant
    OWN_PF_MISSPELT,
    // %1 section
    OWN_PF_UNKNOWN_SECTION,
    // %1 key, %2 section, %3 first, %4 last
    OWN_PF_UNKNOWN_KEY,
    // %1 key, %2 first line
    OWN_PF_KEY_TWICE,
    // %1 section, %2 first line
    OWN_PF_SECTION_TWICE,
    // %1 line text
    OWN_PF_NOT_ENTRY,
    // %1 line text
    OWN_PF_OUTSIDE_SECTION,
    // %1 file
    OWN_PF_NOTHING,
    OWN_PF_TRANSMIT,
    OWN_PF_RECEIVE,
    // The signal window.
    OWN_SIGNAL_ITEM,  // its Tools item
    OWN_SIGNAL_TITLE,
    OWN_SIGNAL_LEVEL_AXIS,
    OWN_SIGNAL_TIME_AXIS,
    OWN_SIGNAL_STATS,  // %1 values, %2 minimum, %3 mean, %4 maximum
    OWN_SIGNAL_NO_LEVELS,
    OWN_SIGNAL_TESTING,      // %1 the port
    OWN_SIGNAL_PORT_CLOSED,  // the test starts when the port opens
    OWN_SIGNAL_MAY_TEST,     // the port closed while the radio was testing
    OWN_SAVE_CSV,
    OWN_SAVE_PICTURE,
    OWN_CSV_FILTER,
    OWN_PNG_FILTER,
    OWN_MODULE_MISSING,  // message: the window %1 cannot open, %2 the loader's words
    OWN_ROW_COUNT_END
};

QString OwnText(OwnTxtId row, int lang);

// A port's cause (why it could not be opened or went away) in the window's language lang, for
// after the fixed "错误类型: ".
QString PortCauseText(const PortCause& cause, int lang);
