#include "app/owntexts.h"

#include <array>

namespace {
struct Row {
    const char* text[3];  // UTF-8: Simplified Chinese, Traditional Chinese, English
};

constexpr std::array<Row, OWN_ROW_COUNT_END> kRows = {{
    {{"已打开", "已打開", "open"}},
    {{"已关闭", "已關閉", "closed"}},
    {{"工具", "工具", "Tools"}},
    {{"通信监视...", "通訊監視...", "Traffic monitor..."}},
    {{"通信监视", "通訊監視", "Traffic monitor"}},
    {{"暂停", "暫停", "Pause"}},
    {{"清除", "清除", "Clear"}},
    {{"保存...", "保存...", "Save..."}},
    {{"%1 行（最多 %2 行，超出时删除最早的行）", "%1 行（最多 %2 行，超出時刪除最早的行）",
      "%1 rows (at most %2; the oldest are dropped)"}},
    {{"时间", "時間", "Time"}},
    {{"方向", "方向", "Direction"}},
    {{"字节（十六进制）", "位元組（十六進位）", "Bytes (hex)"}},
    {{"含义", "含義", "Meaning"}},
    {{"发送", "發送", "sent"}},
    {{"接收", "接收", "received"}},
    {{"非帧字节（%1 个）", "非幀位元組（%1 個）", "no frame (bytes: %1)"}},
    {{"线路错误", "線路錯誤", "line error"}},
    {{"已丢弃（线路错误后）", "已丟棄（線路錯誤後）", "discarded (after a line error)"}},
    {{"收到的是命令码：回波？", "收到的是命令碼：回波？", "a command code received: an echo?"}},
    {{"与最后发送的帧相同：回波？", "與最後發送的幀相同：回波？",
      "same bytes as the last frame sent: an echo?"}},
    {{"设备拒绝写入", "裝置拒絕寫入", "refused by the device"}},
    {{"文本文件|*.txt|CSV 文件|*.csv", "文字檔|*.txt|CSV 檔|*.csv",
      "Text file|*.txt|CSV file|*.csv"}},
    {{"无法写入 %1", "無法寫入 %1", "Cannot write %1"}},
    {{"模拟电台", "模擬電臺", "simulated radio"}},
    {{"频率读写尚未完成，请稍候", "頻率讀寫尚未完成，請稍候",
      "A frequency read or write is still running, please wait"}},
}};
}  // namespace

QString OwnText(OwnTxtId row, int lang) {
    if (row < 0 || row >= OWN_ROW_COUNT_END || lang < 0 || lang > 2) return {};
    return QString::fromUtf8(kRows[row].text[lang]);
}
