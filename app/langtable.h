#pragma once

#include <QString>

// Rows of the interface language table, in table order.
enum TxtId {
    TXT_PORT_GROUP,
    TXT_PORT,
    TXT_BAUD,
    TXT_PARITY,
    TXT_DATA_BITS,
    TXT_STOP_BITS,
    TXT_OPEN,
    TXT_CLOSE,
    TXT_DETECT_RADIO,
    TXT_READ,
    TXT_SET,
    TXT_SERIAL_RATE,
    TXT_AIR_RATE,
    TXT_CHANNEL,
    TXT_POWER,
    TXT_MODE,
    TXT_TAB_PARAMS,
    TXT_TAB_FREQS,
    TXT_TAB_FACTORY,
    TXT_TEST_MODE,
    TXT_CARRIER_TEST,
    TXT_RX_TEST,
    TXT_01_TEST,
    TXT_STOP_TEST,
    TXT_FREQ_ADJUST,
    TXT_STEP_100HZ,
    TXT_STEP_1KHZ,
    TXT_INCREASE,
    TXT_DECREASE,
    TXT_FREQ_GROUP_1,
    TXT_FREQ_GROUP_2,
    TXT_TX_FREQ,
    TXT_RX_FREQ,
    TXT_MODE_0,
    TXT_MODE_1,
    TXT_FREQ_MENU,
    TXT_SAVE_CONFIG,
    TXT_LOAD_CONFIG,
    TXT_ABOUT_ITEM,
    TXT_ABOUT_MENU,
    TXT_LANGUAGE,
    TXT_CONNECT_OK,
    TXT_CONNECT_ERR,
    TXT_CMD_OK,
    TXT_TITLE,
    TXT_PORT_NOT_OPEN,
    TXT_FRAME_HEAD,
    TXT_NO_PORT,
    TXT_AIR_CHANGE,
    TXT_SEND,
    TXT_ROW_COUNT
};

enum LangIndexValue { LANG_SIMPLIFIED = 0, LANG_TRADITIONAL = 1, LANG_ENGLISH = 2 };

// The text of a row in one language (0 Simplified Chinese, 1 Traditional Chinese, 2 English).
QString LangText(TxtId row, int lang);

// The language the system's default language identifier picks.
int LangIndexForLangId(uint16_t langId);
