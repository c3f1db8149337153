#include "texts.h"

#include <array>

#include "langid.h"

namespace {

struct Row {
    Msg id;
    const char* simplified;
    const char* traditional;
    const char* english;
};

// Keyed by Msg, checked below to be complete and in order.
constexpr Row kRows[] = {
    {Msg::Usage, "请用 'radioctl %1 --help' 查看用法。", "請用 'radioctl %1 --help' 查看用法。",
     "Try 'radioctl %1 --help'."},
    {Msg::UnknownCommand, "未知命令: %1", "未知命令: %1", "unknown command: %1"},
    {Msg::PortOpenFailed, "无法打开端口 %1: %2", "無法打開端口 %1: %2", "cannot open port %1: %2"},
    {Msg::PortLost, "端口 %1 已断开: %2", "端口 %1 已斷開: %2", "port %1 went away: %2"},
    {Msg::NoAnswer, "%1: %2 在 %3 ms 内电台无应答", "%1: %2 在 %3 ms 內電臺無應答",
     "%1: no answer from the radio to %2 within %3 ms"},
    {Msg::NoRadio, "%1 上检测失败: 18 种组合均无电台应答",
     "%1 上檢測失敗: 18 種組合均無電臺應答", "no radio answered on %1 at any of the 18 combinations"},
    {Msg::Mismatch, "%1: 读回 %2, 应为 %3", "%1: 讀回 %2, 應為 %3", "%1: read back %2, expected %3"},
    {Msg::Interrupted, "已中断", "已中斷", "interrupted"},
    {Msg::HalfWritten, "频点表只写了一半: 已写 %1 个信道, 第 %2 信道未确认",
     "頻點表只寫了一半: 已寫 %1 個信道, 第 %2 信道未確認",
     "table half-written: %1 channels written, channel %2 not confirmed"},
    {Msg::ChannelBad, "第 %1 信道%2频率 '%3' 无效或超出允许范围",
     "第 %1 信道%2頻率 '%3' 無效或超出允許範圍",
     "channel %1: %2 frequency '%3' is not a valid frequency in range"},
    {Msg::TransmitWord, "发射", "發射", "transmit"},
    {Msg::ReceiveWord, "接收", "接收", "receive"},
    {Msg::FileUnreadable, "无法读取文件 %1", "無法讀取文件 %1", "cannot read file %1"},
    {Msg::Pass, "通过", "通過", "pass"},
    {Msg::Fail, "失败", "失敗", "fail"},
    {Msg::WaitingForRadio, "等待 %1 上的下一台电台 (Ctrl+C 结束)",
     "等待 %1 上的下一臺電臺 (Ctrl+C 結束)", "waiting for the next radio on %1 (Ctrl+C ends)"},
    {Msg::Reading, "读取信道 %1/%2", "讀取信道 %1/%2", "reading channel %1/%2"},
    {Msg::Writing, "写入信道 %1/%2", "寫入信道 %1/%2", "writing channel %1/%2"},
    {Msg::Verifying, "校验信道 %1/%2", "校驗信道 %1/%2", "verifying channel %1/%2"},
    {Msg::Scanning, "检测电台 %1", "檢測電臺 %1", "detecting at %1"},
    {Msg::Saved, "已保存 %1", "已保存 %1", "saved %1"},
};

constexpr bool RowsInOrder() {
    if (std::size(kRows) != size_t(Msg::Count)) return false;
    for (size_t i = 0; i < std::size(kRows); ++i)
        if (size_t(kRows[i].id) != i) return false;
    return true;
}
static_assert(RowsInOrder(), "one row per message, in the order of Msg");

Language current = Language::English;

}  // namespace

Language LanguageForLangId(uint16_t langId) {
    switch (langId) {
        case 1028:
        case 3076:
            return Language::Traditional;
        case 2052:
        case 4100:
        case 5124:
            return Language::Simplified;
        default:
            return Language::English;
    }
}

Language SystemLanguage() { return LanguageForLangId(SystemDefaultLangId()); }

void SetLanguage(Language language) { current = language; }

QString Text(Msg id) {
    const Row& row = kRows[size_t(id)];
    switch (current) {
        case Language::Simplified:
            return QString::fromUtf8(row.simplified);
        case Language::Traditional:
            return QString::fromUtf8(row.traditional);
        case Language::English:
            break;
    }
    return QString::fromUtf8(row.english);
}
