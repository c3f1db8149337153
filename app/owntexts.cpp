/*
 * Looks up a text by row id and language number in a constant table built at compile time. OwnText
 * checks both numbers, uses them directly as indexes and converts the UTF-8 literal to a new
 * QString. Placeholders such as %1 come back unfilled, for the caller to replace. Nothing here
 * changes at run time, so calls need no set-up or order.
 */
#include "app/owntexts.h"

#include <array>

#include "app/texttable.h"

namespace {
// The three texts of a row stand in the order lang counts: 0 simplified Chinese, 1 traditional
// Chinese, 2 English. Keep the same placeholders in all three, since chained QString::arg calls
// fill the lowest number left: without %1, the first value would land in %2. OWN_ROW_COUNT is an
// ordinary text row; OWN_ROW_COUNT_END is the bound that sizes the array.
constexpr std::array<TextRow<OwnTxtId>, OWN_ROW_COUNT_END> kRows = {{
    {OWN_PORT_OPEN, {"已打开", "已打開", "open"}},
    {OWN_PORT_CLOSED, {"已关闭", "已關閉", "closed"}},
    {OWN_TOOLS_MENU, {"工具", "工具", "Tools"}},
    {OWN_MONITOR_ITEM, {"通信监视...", "通訊監視...", "Traffic monitor..."}},
    {OWN_MONITOR_TITLE, {"通信监视", "通訊監視", "Traffic monitor"}},
    {OWN_PAUSE, {"暂停", "暫停", "Pause"}},
    {OWN_CLEAR, {"清除", "清除", "Clear"}},
    {OWN_SAVE, {"保存...", "保存...", "Save..."}},
    {OWN_ROW_COUNT,
     {"%1 行（最多 %2 行，超出时删除最早的行）", "%1 行（最多 %2 行，超出時刪除最早的行）",
      "%1 rows (at most %2; the oldest are dropped)"}},
    {OWN_COL_TIME, {"时间", "時間", "Time"}},
    {OWN_COL_DIRECTION, {"方向", "方向", "Direction"}},
    {OWN_COL_BYTES, {"字节（十六进制）", "位元組（十六進位）", "Bytes (hex)"}},
    {OWN_COL_MEANING, {"含义", "含義", "Meaning"}},
    {OWN_DIR_SENT, {"发送", "發送", "sent"}},
    {OWN_DIR_RECEIVED, {"接收", "接收", "received"}},
    {OWN_NO_FRAME, {"非帧字节（%1 个）", "非幀位元組（%1 個）", "no frame (bytes: %1)"}},
    {OWN_LINE_ERROR, {"线路错误", "線路錯誤", "line error"}},
    {OWN_DISCARDED,
     {"已丢弃（线路错误后）", "已丟棄（線路錯誤後）", "discarded (after a line error)"}},
    {OWN_COMMAND_RECEIVED,
     {"收到的是命令码：回波？", "收到的是命令碼：回波？", "a command code received: an echo?"}},
    {OWN_SAME_AS_SENT,
     {"与最后发送的帧相同：回波？", "與最後發送的幀相同：回波？",
      "same bytes as the last frame sent: an echo?"}},
    {OWN_WRITE_REFUSED, {"设备拒绝写入", "裝置拒絕寫入", "refused by the device"}},
    {OWN_SAVE_FILTER,
     {"文本文件|*.txt|CSV 文件|*.csv", "文字檔|*.txt|CSV 檔|*.csv",
      "Text file|*.txt|CSV file|*.csv"}},
    {OWN_SAVE_FAILED, {"无法写入 %1", "無法寫入 %1", "Cannot write %1"}},
    {OWN_SIMULATED_RADIO, {"模拟电台", "模擬電臺", "simulated radio"}},
    {OWN_BLOCK_RUNNING,
     {"频率读写尚未完成，请稍候", "頻率讀寫尚未完成，請稍候",
      "A frequency read or write is still running, please wait"}},
    {OWN_NO_ANSWER, {"%1：无应答 (%2)", "%1：無應答 (%2)", "%1: no answer (%2)"}},
    {OWN_NO_ANSWER_TIP,
     {"“%1”在 %2 ms 内没有应答 (%3)。电台的串口速率或校验可能不同，请检测电台。",
      "「%1」在 %2 ms 內沒有應答 (%3)。電臺的串口速率或校驗可能不同，請檢測電臺。",
      "No answer to \"%1\" within %2 ms (%3). The radio may use another bit rate or parity: "
      "try Detect Radio."}},
    {OWN_RADIO_MOVED, {"电台已改为 %1", "電臺已改為 %1", "Radio now at %1"}},
    {OWN_RADIO_MOVED_TIP,
     {"电台已接受串口设置 %1，此后按 %1 收发；本机串口仍为 %2。",
      "電臺已接受串口設置 %1，此後按 %1 收發；本機串口仍為 %2。",
      "The radio accepted the serial settings %1 and now listens at them; this port is still "
      "at %2."}},
    {OWN_USE_SETTINGS, {"改用 %1", "改用 %1", "Use %1"}},
    {OWN_BLOCK_READ, {"读取频率 %1–%2", "讀取頻率 %1–%2", "Frequency read %1–%2"}},
    {OWN_BLOCK_WRITE, {"设置频率 %1–%2", "設置頻率 %1–%2", "Frequency write %1–%2"}},
    {OWN_BLOCK_AT, {"第 %1 信道", "第 %1 信道", "channel %1"}},
    {OWN_BLOCK_DONE, {"完成", "完成", "done"}},
    {OWN_BLOCK_STOPPED, {"停在%1", "停在%1", "stop %1"}},
    {OWN_BLOCK_STOPPED_TIP, {"停在第 %1 信道", "停在第 %1 信道", "stopped at channel %1"}},
    {OWN_BLOCK_TIP_SEPARATOR, {"：", "：", ": "}},
    {OWN_BLOCK_NO_ANSWER,
     {"第 %1 信道无应答，频率读写已停止", "第 %1 信道無應答，頻率讀寫已停止",
      "No answer for channel %1: the frequency read or write stopped"}},
    {OWN_CMD_READ_AIR_RATE, {"读取空中速率", "讀取空中速率", "Read RF baud"}},
    {OWN_CMD_READ_CHANNEL, {"读取工作信道", "讀取工作信道", "Read channel"}},
    {OWN_CMD_READ_POWER, {"读取功率等级", "讀取功率等級", "Read power"}},
    {OWN_CMD_SET_CHANNEL, {"设置工作信道", "設置工作信道", "Set channel"}},
    {OWN_CMD_SET_AIR_RATE, {"设置空中速率", "設置空中速率", "Set RF baud"}},
    {OWN_CMD_SET_POWER, {"设置功率等级", "設置功率等級", "Set power"}},
    {OWN_CMD_SET_MODE, {"设置工作模式", "設置工作模式", "Set mode"}},
    {OWN_CMD_SET_SERIAL, {"设置串口速率", "設置串口速率", "Set Com baud"}},
    {OWN_BYTE_RANGE,
     {"“%1”超出 0–255 的范围，未发送", "「%1」超出 0–255 的範圍，未發送",
      "'%1' is outside 0–255: nothing was sent"}},
}};
// The order matters because the lookup goes by position and never compares the id stored in the
// row. OWN_PORT_CLOSED is 1, so its texts must be the second row; one row out of place would show
// wrong texts without any error.
static_assert(RowsInIdOrder(kRows), "kRows must list the rows in the order of OwnTxtId");
}  // namespace

// For example, OWN_PAUSE is 5, so OwnText(OWN_PAUSE, 2) reads the sixth row's third text, "Pause".
// The result is a separate string, so a control already showing it keeps the old language until
// its text is set again.
QString OwnText(OwnTxtId row, int lang) {
    // An enum parameter can carry a number that is no row, so both ends are checked.
    // OWN_ROW_COUNT_END itself or a lang of 3 gives a null QString instead of a read past the
    // array.
    if (row < 0 || row >= OWN_ROW_COUNT_END || lang < 0 || lang > 2) return {};
    return QString::fromUtf8(kRows[row].text[lang]);
}
