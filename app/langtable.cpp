/*
 * Looks up the interface texts in three languages and picks the language from a system language
 * identifier. LangText uses the TxtId value as the row and the language number as the column, so
 * kRows must keep the order of the enum in the header; a row out of place shows the wrong caption
 * without any error. LangIndexForLangId gives a number that can be passed straight on to LangText.
 */
#include "app/langtable.h"

#include <array>

namespace {

struct Row {
    // A row left out of kRows still compiles and leaves null pointers in the last row, while one
    // row too many does not compile.
    const char* text[3];  // UTF-8: Simplified Chinese, Traditional Chinese, English
};

// The English texts of TXT_TX_FREQ, TXT_RX_FREQ and TXT_MODE_0 end in a blank on purpose.
constexpr std::array<Row, TXT_ROW_COUNT> kRows = {{
    {{"端口设置", "端口設置", "COM Port Setting"}},
    {{"端口:", "端口:", "COM Port:"}},
    {{"波特率:", "波特率:", "Baud Rate:"}},
    {{"校验位:", "校驗位:", "Parity:"}},
    {{"数据位:", "數據位:", "Data Bit:"}},
    {{"停止位:", "停止位:", "Stop Bits;"}},
    {{"打开", "打開", "Open"}},
    {{"关闭", "關閉", "Closed"}},
    {{"检测电台", "檢測電臺", "Detect Radio"}},
    {{"读取", "讀取", "Read"}},
    {{"设置", "設置", "Set"}},
    {{"串口速率", "串口速率", "Com Baud Rate"}},
    {{"空中速率", "空中速率", "RF baud"}},
    {{"工作信道", "工作信道", "RF channel"}},
    {{"功率等级", "功率等級", "Power level"}},
    {{"工作模式", "工作模式", "Working Mode"}},
    {{"参数设置", "參數設置", "Parameter Setting"}},
    {{"频点设置", "頻點設置", "Frequency Setting"}},
    {{"出厂测试", "出廠測試", "Factory test"}},
    {{"测试模式", "測試模式", "Texst mode"}},
    {{"载波测试", "載波測試", "carrier test"}},
    {{"接收测试", "接收測試", "RX test"}},
    {{"01码测试", "01碼測試", "0 1 test"}},
    {{"停止测试", "停止測試", "Stop test"}},
    {{"频率调整", "頻率調整", "Frequency adjust"}},
    {{"0.1KHZ步进调整", "0.1KHZ步進調整", "0.1KHZ step adjust"}},
    {{"1KHZ步进调整", "1KHZ步進調整", "1KHZ step adjust"}},
    {{"增加", "增加", "Add"}},
    {{"减小", "減小", "Subtraction"}},
    {{"1-16频点设置（单位：1MHZ）", "1-16頻點設置（單位：1MHZ）", "1-16CH frequency (unit:1MHZ)"}},
    {{"17-32频点设置（单位：1MHZ）", "17-32頻點設置（單位：1MHZ）", "17-32CH frequency (unit:1MHZ)"}},
    {{"发射频点", "發射頻點", "TX frequency "}},
    {{"接收频点", "接收頻點", "RX frequency "}},
    {{"主模式", "透明傳輸模式", "Transparent Forward Mode "}},
    {{"从模式", "幀頭檢測模式", "Frame Head Detection Mode"}},
    {{"频率参数", "頻率參數", "Frequency parameter"}},
    {{"保存配置...", "保存配置...", "Save config..."}},
    {{"读取配置...", "讀取配置...", "Read config..."}},
    {{"关于...", "關於...", "About..."}},
    {{"关于", "關於", "About"}},
    {{"语言", "語言", "Language"}},
    {{"检测到电台", "檢測到電臺", "Connect ok"}},
    {{"检测失败", "檢測失敗", "Connect err"}},
    {{"命令响应成功", "命令響應成功", "Cmd succeed"}},
    {{"电台设置软件", "電臺設置軟件", "Data Radio Setting Software"}},
    {{"请打开串口", "請打開串口", "COM Err"}},
    {{"帧头", "幀頭", "Frame Header:"}},
    {{"无串口", "無串口", "NO COM"}},
    {{"空中改信道", "空中改信道", "Chang channel with RF"}},
    {{"发送", "發送", "Send"}},
}};

}  // namespace

// A lang outside 0 to 2 falls back to Simplified Chinese, and a row outside the table makes at()
// throw std::out_of_range. For example TXT_OPEN is 6, so with lang 1 the seventh row gives "打開".
QString LangText(TxtId row, int lang) {
    return QString::fromUtf8(kRows.at(row).text[lang < 0 || lang > 2 ? 0 : lang]);
}

// Whole identifiers are compared, not just their language part; a value not listed, 0 included,
// gives English.
int LangIndexForLangId(uint16_t langId) {
    switch (langId) {
        case 1028:
        case 3076:
            return LANG_TRADITIONAL;
        case 2052:
        case 4100:
        case 5124:
            return LANG_SIMPLIFIED;
        default:
            return LANG_ENGLISH;
    }
}
