/*
 * Turns a text id or a radio's failure into words in one of three languages: 0 is simplified
 * Chinese, 1 traditional Chinese, 2 English. StationText looks a caption up in a constant table by
 * its id. FailureText picks the row for the failure's kind, fills its placeholders with the
 * setting, the channels or the port's cause, and adds how many channels were written when that is
 * known. No text is kept between calls, so a caller changes language by asking again with another
 * lang.
 */
#include "app/stationtexts.h"

#include <QStringList>
#include <array>

#include "app/owntexts.h"
#include "app/texttable.h"

namespace {
// The letters after & are access keys. Those of the window's and the tiles' controls differ from
// one another and are the same in all three languages (P, W, R, T, A, H, N, L, B, C, E, I, M, S,
// O, Y), so a new caption needs a free letter. A translation must keep every %n of its row, since
// the callers fill them by number. The 18 in ST_WHY_NO_RADIO is plain text and does not follow the
// line settings tried.
constexpr std::array<TextRow<StationTxtId>, ST_ROW_COUNT_END> kRows = {{
    {ST_MENU_ITEM, {"生产工位(&S)...", "生產工位(&S)...", "Production &station..."}},
    {ST_TITLE, {"生产工位", "生產工位", "Production station"}},
    {ST_PROFILE, {"配置文件(&P):", "配置文件(&P):", "&Profile:"}},
    {ST_CHOOSE_PROFILE, {"浏览(&W)...", "瀏覽(&W)...", "Bro&wse..."}},
    {ST_PROFILE_FILTER,
     {"配置文件|*.ini|所有文件|*", "配置文件|*.ini|所有檔案|*", "Profile|*.ini|All files|*"}},
    {ST_PORTS, {"端口(&R)", "端口(&R)", "Po&rts"}},
    {ST_PATTERN, {"或通配(&T):", "或通配(&T):", "or pa&ttern:"}},
    {ST_APPLY, {"设置(&A)", "設置(&A)", "&Apply"}},
    {ST_CHECK, {"检查(&H)", "檢查(&H)", "C&heck"}},
    {ST_LINE, {"电台串口(&N):", "電臺串口(&N):", "Radio li&ne:"}},
    {ST_DETECT,
     {"先检测电台的波特率和校验位(&L)", "先檢測電臺的波特率和校驗位(&L)",
      "Find the radio's &line settings first"}},
    {ST_ASK,
     {"每台电台之前等待确认(&B)", "每臺電臺之前等待確認(&B)", "Confirm &before each radio"}},
    {ST_RECORD, {"记录文件(&C):", "記錄檔(&C):", "Re&cord:"}},
    {ST_CHOOSE_RECORD, {"浏览(&E)...", "瀏覽(&E)...", "Brows&e..."}},
    {ST_RECORD_FILTER, {"CSV 文件|*.csv", "CSV 檔|*.csv", "CSV file|*.csv"}},
    {ST_OPERATOR, {"操作员(&I):", "操作員(&I):", "Operator &ID:"}},
    {ST_STATION_NAME, {"工位名称(&M):", "工位名稱(&M):", "Station na&me:"}},
    {ST_START, {"开始(&S)", "開始(&S)", "&Start"}},
    {ST_STOP, {"停止(&O)", "停止(&O)", "St&op"}},
    {ST_WAITING, {"等待电台", "等待電臺", "waiting"}},
    {ST_ASKING, {"放上电台后确认", "放上電臺後確認", "put a radio on, confirm"}},
    {ST_WORKING, {"进行中", "進行中", "working"}},
    {ST_SCANNING, {"检测 %1", "檢測 %1", "detecting %1"}},
    {ST_READING, {"读取 %1/%2", "讀取 %1/%2", "reading %1/%2"}},
    {ST_WRITING, {"写入 %1/%2", "寫入 %1/%2", "writing %1/%2"}},
    {ST_VERIFYING, {"校验 %1/%2", "校驗 %1/%2", "verifying %1/%2"}},
    {ST_PASS, {"通过", "通過", "PASS"}},
    {ST_FAIL, {"失败", "失敗", "FAIL"}},
    {ST_STOPPED, {"已停止", "已停止", "stopped"}},
    {ST_COUNTS, {"通过 %1   失败 %2", "通過 %1   失敗 %2", "passed %1   failed %2"}},
    {ST_ASK_HINT, {"扫描标签或按回车", "掃描標籤或按回車", "scan the label or press Enter"}},
    {ST_ASK_NAME, {"%1 确认", "%1 確認", "%1: confirm"}},
    {ST_UNIT_HINT, {"扫描标签: 产品序列号", "掃描標籤: 產品序號", "scan the unit's label"}},
    {ST_UNIT_NAME, {"%1 产品序列号", "%1 產品序號", "%1: unit serial"}},
    {ST_UNIT, {"产品 %1", "產品 %1", "unit %1"}},
    {ST_RECORDED_LATER, {"稍后记录", "稍後記錄", "recorded later"}},
    {ST_TOTALS,
     {"共 %1 台: %2 台通过, %3 台失败", "共 %1 臺: %2 臺通過, %3 臺失敗",
      "%1 radios: %2 passed, %3 failed"}},
    {ST_DAY,
     {"今日 %1: 共 %2 台, %3 台通过, %4 个产品, 一次通过率 %5%",
      "今日 %1: 共 %2 臺, %3 臺通過, %4 個產品, 一次通過率 %5%",
      "today at %1: %2 radios, %3 passed, %4 units, first-pass yield %5%"}},
    {ST_DAY_UNREAD,
     {"无法读取今日记录: %1", "無法讀取今日記錄: %1", "today's record cannot be read: %1"}},
    {ST_WHY_NO_ANSWER, {"电台无应答", "電臺無應答", "no answer from the radio"}},
    {ST_WHY_MISMATCH,
     {"%1 读回 %2, 应为 %3", "%1 讀回 %2, 應為 %3", "%1 read back %2, expected %3"}},
    {ST_WHY_PORT_OPEN, {"端口无法打开: %1", "端口無法打開: %1", "cannot open the port: %1"}},
    {ST_WHY_PORT_LOST, {"端口已断开: %1", "端口已斷開: %1", "the port went away: %1"}},
    {ST_WHY_INTERRUPTED, {"已中断", "已中斷", "interrupted"}},
    {ST_WHY_ECHO, {"线路回显, 没有电台", "線路回顯, 沒有電臺", "the line echoes, no radio"}},
    {ST_WHY_NO_RADIO,
     {"18 种组合均无电台应答", "18 種組合均無電臺應答", "no radio at any of the 18 settings"}},
    {ST_WHY_NO_RADIO_ECHO,
     {"没有电台应答, 线路回显", "沒有電臺應答, 線路回顯", "no radio answered, the line echoes"}},
    {ST_WHY_BAD_FREQUENCY,
     {"第 %1 信道的频点不是十进制数字 (空白存储?)", "第 %1 信道的頻點不是十進制數字 (空白存儲?)",
      "channel %1: frequencies not decimal digits (blank memory?)"}},
    {ST_WHY_BAD_VALUE,
     {"电台报告的%1无效 (空白存储?)", "電臺報告的%1無效 (空白存儲?)",
      "the radio reports no valid %1 (blank memory?)"}},
    {ST_WHY_DIFFERENCES,
     {"与配置文件有 %1 处不同", "與配置文件有 %1 處不同", "%1 differences from the profile"}},
    {ST_WHY_WRITTEN, {"已写入 %1 个信道", "已寫入 %1 個信道", "%1 channels written"}},
    {ST_RETRY, {"重试(&Y)", "重試(&Y)", "Retr&y"}},
    {ST_PROFILE_REFUSED,
     {"配置文件 %1 无法使用 (第 %2 行): %3", "配置文件 %1 無法使用 (第 %2 行): %3",
      "The profile %1 cannot be used (line %2): %3"}},
    {ST_NO_PROFILE, {"请先选择配置文件", "請先選擇配置文件", "Choose a profile first"}},
    {ST_NO_PORTS, {"请至少选择一个端口", "請至少選擇一個端口", "Choose at least one port"}},
    {ST_NO_MATCH, {"没有端口与 %1 匹配", "沒有端口與 %1 匹配", "No port matches %1"}},
    {ST_PORT_IN_MAIN,
     {"%1 已在主窗口中打开: 请先在主窗口关闭它", "%1 已在主視窗中打開: 請先在主視窗關閉它",
      "%1 is open in the main window: close it there first"}},
    {ST_PORT_IN_STATION,
     {"%1 正由生产工位使用: 请先在生产工位停止", "%1 正由生產工位使用: 請先在生產工位停止",
      "%1 is in use by the production station: stop it there first"}},
}};
// StationText indexes kRows by the id itself, so a row out of place would show another row's
// words; this stops the build instead.
static_assert(RowsInIdOrder(kRows), "kRows must list the rows in the order of StationTxtId");

// The settings a failure names, as the window's captions name them.
struct SettingWords {
    // Compared with RadioFailure::setting as it stands, so it must match that spelling exactly.
    const char* key;
    // Indexed by lang, in the same language order as kRows.
    const char* text[3];
};
constexpr SettingWords kSettings[] = {
    {"channel", {"工作信道", "工作信道", "RF channel"}},
    {"power", {"功率等级", "功率等級", "power level"}},
    {"air-rate", {"空中速率", "空中速率", "RF baud"}},
};

// Names what a failure is about, for the %1 of a mismatch or a bad value. A known key gives its
// caption: "air-rate" in English is "RF baud". lang indexes the words directly here and must be 0
// to 2.
QString SettingText(const RadioFailure& f, int lang) {
    for (const SettingWords& s : kSettings)
        if (f.setting == QLatin1String(s.key)) return QString::fromUtf8(s.text[lang]);
    // No setting but a channel number: the fault lies in a channel of the table, so channel 5
    // reads "channel 5". Channel 0 counts as no channel and leaves the name empty.
    if (f.setting.isEmpty() && f.channel > 0)
        return lang == 2 ? QStringLiteral("channel %1").arg(f.channel)
                         : QStringLiteral("第 %1 信道").arg(f.channel);
    // A key that kSettings does not list is shown as it is, so the reason still names something.
    return f.setting;
}

// Joins the channel numbers for one placeholder: 3, 7 and 12 give "3, 7, 12", an empty list gives
// an empty string.
QString Channels(const QList<int>& channels) {
    QStringList numbers;
    for (int c : channels) numbers << QString::number(c);
    return numbers.join(QStringLiteral(", "));
}
}  // namespace

// An id or language out of range gives an empty string rather than a read past the table; the end
// marker ST_ROW_COUNT_END is itself out of range.
QString StationText(StationTxtId row, int lang) {
    if (row < 0 || row >= ST_ROW_COUNT_END || lang < 0 || lang > 2) return {};
    return QString::fromUtf8(kRows[row].text[lang]);
}

namespace {
// The reason alone, without the count of channels written, which FailureText adds for any kind.
QString KindText(const RadioFailure& f, int lang) {
    auto text = [lang](StationTxtId row) { return StationText(row, lang); };
    switch (f.kind) {
        case FailureKind::NoAnswer:
            return text(ST_WHY_NO_ANSWER);
        case FailureKind::Mismatch:
            // All three values go in with one arg call, which replaces them in a single pass: a
            // value that itself held "%2" would not be filled again. Power read as 1 where 3 was
            // due gives "power level read back 1, expected 3".
            return text(ST_WHY_MISMATCH).arg(SettingText(f, lang), f.read, f.expected);
        case FailureKind::PortOpen:
            return text(ST_WHY_PORT_OPEN).arg(PortCauseText(f.cause, lang));
        case FailureKind::PortLost:
            return text(ST_WHY_PORT_LOST).arg(PortCauseText(f.cause, lang));
        case FailureKind::Interrupted:
            return text(ST_WHY_INTERRUPTED);
        case FailureKind::Echo:
            return text(ST_WHY_ECHO);
        case FailureKind::NoRadio:
            return text(ST_WHY_NO_RADIO);
        case FailureKind::NoRadioEcho:
            return text(ST_WHY_NO_RADIO_ECHO);
        case FailureKind::BadFrequency:
            return text(ST_WHY_BAD_FREQUENCY).arg(Channels(f.channels));
        case FailureKind::BadValue:
            return text(ST_WHY_BAD_VALUE).arg(SettingText(f, lang));
    }
    // Reached only by a kind that the switch does not list. Leaving out a default lets the
    // compiler warn when a new kind has no case.
    return text(ST_FAIL);
}
}  // namespace

// The test is whether a count is there, not whether it is above zero, so a write that stopped
// before its first channel still says 0. A radio that fell silent after 5 channels gives "no
// answer from the radio; 5 channels written".
QString FailureText(const RadioFailure& f, int lang) {
    const QString why = KindText(f, lang);
    if (!f.written) return why;
    return why + QStringLiteral("; ") + StationText(ST_WHY_WRITTEN, lang).arg(*f.written);
}
