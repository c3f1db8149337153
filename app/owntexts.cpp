#include "app/owntexts.h"

#include <array>

#include "app/texttable.h"

namespace {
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
}};
static_assert(RowsInIdOrder(kRows), "kRows must list the rows in the order of OwnTxtId");
}  // namespace

QString OwnText(OwnTxtId row, int lang) {
    if (row < 0 || row >= OWN_ROW_COUNT_END || lang < 0 || lang > 2) return {};
    return QString::fromUtf8(kRows[row].text[lang]);
}
