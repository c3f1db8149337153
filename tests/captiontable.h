/*
 * Holds expected interface texts for tests and looks them up by row id and language index.
 * WrittenText scans kWrittenLanguageTable from the top, picks one of the row's three texts and
 * decodes it from UTF-8 into a QString. The data is constant and the lookup keeps no state, so
 * calls can come in any order. Only the TxtId values come from the program's header, so a changed
 * caption there does not change what is expected here.
 */
#pragma once

// The interface language table written out as the window must show it, byte for byte (the
// English texts of TXT_TX_FREQ, TXT_RX_FREQ and TXT_MODE_0 end in a space). Tests take their
// expected captions and messages from here, never from the program's own table.

#include <QString>

#include "app/langtable.h"

struct WrittenRow {
    // The key of the lookup: each row carries its own id, so the table need not follow the order
    // of TxtId.
    TxtId row;
    const char* texts[3];  // Simplified Chinese, Traditional Chinese, English (UTF-8)
};

// Give each row all three texts: with only two it still compiles, but the third pointer is null
// and the lookup returns an empty string for English.
inline constexpr WrittenRow kWrittenLanguageTable[] = {
    {TXT_PORT_GROUP, {"端口设置", "端口設置", "COM Port Setting"}},
    {TXT_PORT, {"端口:", "端口:", "COM Port:"}},
    {TXT_BAUD, {"波特率:", "波特率:", "Baud Rate:"}},
    {TXT_PARITY, {"校验位:", "校驗位:", "Parity:"}},
    {TXT_DATA_BITS, {"数据位:", "數據位:", "Data Bit:"}},
    {TXT_STOP_BITS, {"停止位:", "停止位:", "Stop Bits;"}},
    {TXT_OPEN, {"打开", "打開", "Open"}},
    {TXT_CLOSE, {"关闭", "關閉", "Closed"}},
    {TXT_DETECT_RADIO, {"检测电台", "檢測電臺", "Detect Radio"}},
    {TXT_READ, {"读取", "讀取", "Read"}},
    {TXT_SET, {"设置", "設置", "Set"}},
    {TXT_SERIAL_RATE, {"串口速率", "串口速率", "Com Baud Rate"}},
    {TXT_AIR_RATE, {"空中速率", "空中速率", "RF baud"}},
    {TXT_CHANNEL, {"工作信道", "工作信道", "RF channel"}},
    {TXT_POWER, {"功率等级", "功率等級", "Power level"}},
    {TXT_MODE, {"工作模式", "工作模式", "Working Mode"}},
    {TXT_TAB_PARAMS, {"参数设置", "參數設置", "Parameter Setting"}},
    {TXT_TAB_FREQS, {"频点设置", "頻點設置", "Frequency Setting"}},
    {TXT_TAB_FACTORY, {"出厂测试", "出廠測試", "Factory test"}},
    {TXT_TEST_MODE, {"测试模式", "測試模式", "Texst mode"}},
    {TXT_CARRIER_TEST, {"载波测试", "載波測試", "carrier test"}},
    {TXT_RX_TEST, {"接收测试", "接收測試", "RX test"}},
    {TXT_01_TEST, {"01码测试", "01碼測試", "0 1 test"}},
    {TXT_STOP_TEST, {"停止测试", "停止測試", "Stop test"}},
    {TXT_FREQ_ADJUST, {"频率调整", "頻率調整", "Frequency adjust"}},
    {TXT_STEP_100HZ, {"0.1KHZ步进调整", "0.1KHZ步進調整", "0.1KHZ step adjust"}},
    {TXT_STEP_1KHZ, {"1KHZ步进调整", "1KHZ步進調整", "1KHZ step adjust"}},
    {TXT_INCREASE, {"增加", "增加", "Add"}},
    {TXT_DECREASE, {"减小", "減小", "Subtraction"}},
    {TXT_FREQ_GROUP_1, {"1-16频点设置（单位：1MHZ）", "1-16頻點設置（單位：1MHZ）", "1-16CH frequency (unit:1MHZ)"}},
    {TXT_FREQ_GROUP_2, {"17-32频点设置（单位：1MHZ）", "17-32頻點設置（單位：1MHZ）", "17-32CH frequency (unit:1MHZ)"}},
    {TXT_TX_FREQ, {"发射频点", "發射頻點", "TX frequency "}},
    {TXT_RX_FREQ, {"接收频点", "接收頻點", "RX frequency "}},
    {TXT_MODE_0, {"主模式", "透明傳輸模式", "Transparent Forward Mode "}},
    {TXT_MODE_1, {"从模式", "幀頭檢測模式", "Frame Head Detection Mode"}},
    {TXT_FREQ_MENU, {"频率参数", "頻率參數", "Frequency parameter"}},
    {TXT_SAVE_CONFIG, {"保存配置...", "保存配置...", "Save config..."}},
    {TXT_LOAD_CONFIG, {"读取配置...", "讀取配置...", "Read config..."}},
    {TXT_ABOUT_ITEM, {"关于...", "關於...", "About..."}},
    {TXT_ABOUT_MENU, {"关于", "關於", "About"}},
    {TXT_LANGUAGE, {"语言", "語言", "Language"}},
    {TXT_CONNECT_OK, {"检测到电台", "檢測到電臺", "Connect ok"}},
    {TXT_CONNECT_ERR, {"检测失败", "檢測失敗", "Connect err"}},
    {TXT_CMD_OK, {"命令响应成功", "命令響應成功", "Cmd succeed"}},
    {TXT_TITLE, {"电台设置软件", "電臺設置軟件", "Data Radio Setting Software"}},
    {TXT_PORT_NOT_OPEN, {"请打开串口", "請打開串口", "COM Err"}},
    {TXT_FRAME_HEAD, {"帧头", "幀頭", "Frame Header:"}},
    {TXT_NO_PORT, {"无串口", "無串口", "NO COM"}},
    {TXT_AIR_CHANGE, {"空中改信道", "空中改信道", "Chang channel with RF"}},
    {TXT_SEND, {"发送", "發送", "Send"}},
};

// The written-out text of row in language lang (0, 1 or 2).
inline QString WrittenText(TxtId row, int lang) {
    // The first match wins, so a second row with the same id would never be read. lang indexes
    // texts directly with no range check: TXT_OPEN with 2 gives "Open", while a language id such
    // as 1033 would read past the array.
    for (const WrittenRow& r : kWrittenLanguageTable)
        if (r.row == row) return QString::fromUtf8(r.texts[lang]);
    // A row absent from the table yields this marker with its numeric id, so a failed comparison
    // shows which row to add.
    return QStringLiteral("<row %1 not written out>").arg(int(row));
}
