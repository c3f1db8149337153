/*
 * Supplies the program's messages in Simplified Chinese, Traditional Chinese or English. There are
 * two ways in: a message with a Msg id is looked up by position in kRows through Text or Say,
 * while a text already built in English goes through Tr, which recognises it by pattern in
 * kPhrases and carries its values over into the Chinese form. Both follow the one language held in
 * current, which SetLanguage changes; SystemLanguage only suggests a value for it. Texts from
 * kRows come back with their placeholders still open, those from Tr with the values filled in.
 */
#include "cli/texts.h"

#include <QRegularExpression>
#include <array>

#include "platform/langid.h"
#include "platform/openerror.h"
#include "radio/failurewords.h"

namespace {

// One message in its three languages. The id takes no part in the lookup, which goes by position;
// it is there so that RowsInOrder can prove at compile time that each row stands at the place its
// Msg value points to.
struct Row {
    Msg id;
    // A value must keep its number in all three texts, though the numbers may stand in another
    // order: ProfileUnknownKey has %2 before %1 in Chinese and %1 before %2 in English.
    const char* simplified;
    const char* traditional;
    const char* english;
};

// Keyed by Msg, checked below to be complete and in order.
constexpr Row kRows[] = {
    {Msg::Usage, "请用 'radioctl %1 --help' 查看用法。", "請用 'radioctl %1 --help' 查看用法。",
     "Try 'radioctl %1 --help'."},
    {Msg::UnknownCommand, "未知命令: %1", "未知命令: %1", "unknown command: %1"},
    {Msg::PortOpenFailed, "无法打开端口 %1: %2", "無法打開端口 %1: %2", failure_words::kPortOpen},
    {Msg::PortLost, "端口 %1 已断开: %2", "端口 %1 已斷開: %2", failure_words::kPortLost},
    {Msg::NoAnswer, "%1: %2 在 %3 ms 内电台无应答", "%1: %2 在 %3 ms 內電臺無應答",
     failure_words::kNoAnswer},
    {Msg::NoRadio, "%1 上检测失败: 18 种组合均无电台应答", "%1 上檢測失敗: 18 種組合均無電臺應答",
     failure_words::kNoRadio},
    {Msg::Mismatch, "%1: 读回 %2, 应为 %3", "%1: 讀回 %2, 應為 %3", failure_words::kMismatch},
    {Msg::Interrupted, "已中断", "已中斷", failure_words::kInterrupted},
    {Msg::HalfWritten, "频点表只写了一半: 已写 %1 个信道, 第 %2 信道未确认",
     "頻點表只寫了一半: 已寫 %1 個信道, 第 %2 信道未確認", failure_words::kHalfWritten},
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
    {Msg::LineEchoes,
     "%1: %2 上没有电台: 线路把发出的每一帧原样送回, 没有应答 (回环或回显的转换器)",
     "%1: %2 上沒有電臺: 線路把發出的每一幀原樣送回, 沒有應答 (迴環或回顯的轉換器)",
     failure_words::kLineEchoes},
    {Msg::NoRadioEcho, "%1 上检测失败: 18 种组合均无电台应答, 线路把发出的每一帧原样送回",
     "%1 上檢測失敗: 18 種組合均無電臺應答, 線路把發出的每一幀原樣送回",
     failure_words::kNoRadioEcho},
    {Msg::NotDecimal, "%1: 第 %2 信道的频点数据不是十进制数字 (空白存储?)",
     "%1: 第 %2 信道的頻點數據不是十進制數字 (空白存儲?)", failure_words::kNotDecimal},
    {Msg::BadValue, "%1: 电台报告的%2代码 %3 无效 (空白存储?)",
     "%1: 電臺報告的%2代碼 %3 無效 (空白存儲?)", failure_words::kBadValue},
    {Msg::RadioRemoved, "电台已从 %1 取下", "電臺已從 %1 取下", "radio removed from %1"},
    {Msg::RetryHint, "取下 %1 上失败的电台, 或输入 retry 并按回车重新设置它",
     "取下 %1 上失敗的電臺, 或輸入 retry 並按回車重新設置它",
     "take the failed radio off %1, or type retry and press Enter to set it up again"},
    {Msg::AskNext, "把下一台电台接到 %1 后按回车 (或扫描标签)",
     "把下一臺電臺接到 %1 後按回車 (或掃描標籤)",
     "put the next radio on %1, then press Enter (or scan its label)"},
    {Msg::Totals, "共 %1 台: %2 台通过, %3 台失败", "共 %1 臺: %2 臺通過, %3 臺失敗",
     "%1 radios: %2 passed, %3 failed"},
    {Msg::BadSetting, "参数无效: %1 (%2)", "參數無效: %1 (%2)", "bad setting: %1 (%2)"},
    {Msg::TakesChannel, "channel 为十进制数 0..255", "channel 為十進制數 0..255",
     "channel takes a decimal number 0..255"},
    {Msg::TakesPower, "power 为 1..4, 或 0DB、5DB、10DB、15DB",
     "power 為 1..4, 或 0DB、5DB、10DB、15DB", "power takes 1..4, or 0DB, 5DB, 10DB, 15DB"},
    {Msg::TakesAirRate, "air-rate 为 1200、2400、4800、9600、19200 或 38400",
     "air-rate 為 1200、2400、4800、9600、19200 或 38400",
     "air-rate takes 1200, 2400, 4800, 9600, 19200 or 38400"},
    {Msg::TakesMode, "mode 为 transparent 或 frame-head (或 0、1)",
     "mode 為 transparent 或 frame-head (或 0、1)",
     "mode takes transparent or frame-head (or 0, 1)"},
    {Msg::TakesFrameHead, "frame-head 为一到两位十六进制数 00..FF",
     "frame-head 為一到兩位十六進制數 00..FF",
     "frame-head takes one or two hexadecimal digits, 00..FF"},
    {Msg::TakesSerial,
     "serial 为 波特率,校验位: 1200、2400、4800、9600、19200 或 38400, 和 none、odd 或 even, "
     "如 19200,even",
     "serial 為 波特率,校驗位: 1200、2400、4800、9600、19200 或 38400, 和 none、odd 或 even, "
     "如 19200,even",
     "serial takes RATE,PARITY: 1200, 2400, 4800, 9600, 19200 or 38400, and none, odd or even, "
     "as 19200,even"},
    {Msg::TakesKeyValue,
     "参数写作 键=值, 键为 channel、power、air-rate、mode、frame-head 或 serial",
     "參數寫作 鍵=值, 鍵為 channel、power、air-rate、mode、frame-head 或 serial",
     "a setting is key=value, the key one of channel, power, air-rate, mode, frame-head, serial"},
    {Msg::ProfileLine, "%1 第 %2 行: %3", "%1 第 %2 行: %3", "%1 line %2: %3"},
    {Msg::ProfileUnknownSetting, "未知参数 '%1' (应为 %2 之一)", "未知參數 '%1' (應為 %2 之一)",
     "unknown setting '%1' (expected one of %2)"},
    {Msg::ProfileMisspelt, "未知参数 '%1' (是否应为 '%2'?)", "未知參數 '%1' (是否應為 '%2'?)",
     "unknown setting '%1' (did you mean '%2'?)"},
    {Msg::ProfileUnknownSection, "未知的节 [%1] 含有键 (应为 [参数]、[TX]、[RX] 或 [公司])",
     "未知的節 [%1] 含有鍵 (應為 [参数]、[TX]、[RX] 或 [公司])",
     "unknown section [%1] holds keys (expected [参数], [TX], [RX] or [公司])"},
    {Msg::ProfileUnknownKey, "[%2] 中的未知键 '%1' (应为 %3 到 %4)",
     "[%2] 中的未知鍵 '%1' (應為 %3 到 %4)", "unknown key '%1' in [%2] (expected %3 to %4)"},
    {Msg::ProfileKeyTwice, "'%1' 出现了两次 (第一次在第 %2 行)",
     "'%1' 出現了兩次 (第一次在第 %2 行)", "'%1' given twice (first on line %2)"},
    {Msg::ProfileSectionTwice, "节 [%1] 出现了两次 (第一次在第 %2 行)",
     "節 [%1] 出現了兩次 (第一次在第 %2 行)", "section [%1] given twice (first on line %2)"},
    {Msg::ProfileNotEntry, "'%1' 不是 键=值", "'%1' 不是 鍵=值", "'%1' is not key=value"},
    {Msg::ProfileOutsideSection, "'%1' 不在任何节内 (参数写在 [参数] 下)",
     "'%1' 不在任何節內 (參數寫在 [参数] 下)",
     "'%1' stands before any section (settings go under [参数])"},
    {Msg::ProfileNothing, "%1 中没有可设置的内容", "%1 中沒有可設置的內容",
     "%1: the profile holds nothing to apply"},
    {Msg::HelpIntro, "读取和设置串口数传电台: 它的参数和 32 对频点表。",
     "讀取和設置串口數傳電臺: 它的參數和 32 對頻點表。",
     "Reads and sets a serial data radio: its settings and its table of 32 frequency pairs."},
    {Msg::HelpCommands, "命令:", "命令:", "Commands:"},
    {Msg::HelpOptions, "选项:", "選項:", "Options:"},
    {Msg::HelpVersion, "显示版本。", "顯示版本。", "Show the version."},
    {Msg::HelpExit,
     "退出状态: 0 成功, 1 电台无应答或校验失败, 2 用法错误或文件无法读写, 3 端口无法打开, 130 "
     "被中断。",
     "退出狀態: 0 成功, 1 電臺無應答或校驗失敗, 2 用法錯誤或文件無法讀寫, 3 端口無法打開, 130 "
     "被中斷。",
     "Exit statuses: 0 success, 1 the radio did not answer or a check failed, 2 wrong usage or\n"
     "a file that cannot be read or written, 3 the port could not be opened, 130 interrupted."},
    {Msg::OptHelp, "显示本帮助后退出。", "顯示本幫助後退出。", "Show this help and exit."},
    {Msg::OptJson, "以 JSON 输出结果 (每行一个对象)。", "以 JSON 輸出結果 (每行一個對象)。",
     "Print the result as JSON (one object per line)."},
    {Msg::OptPort, "串口 ('radioctl ports' 列出的名称, 或路径); 默认为 RADIOCTL_PORT。",
     "串口 ('radioctl ports' 列出的名稱, 或路徑); 默認為 RADIOCTL_PORT。",
     "The serial port (as listed by 'radioctl ports', or a path); default: RADIOCTL_PORT."},
    {Msg::OptBaud, "电台的波特率: 1200, 2400, 4800, 9600 (默认), 19200, 38400。",
     "電臺的波特率: 1200, 2400, 4800, 9600 (默認), 19200, 38400。",
     "The radio's bit rate: 1200, 2400, 4800, 9600 (default), 19200, 38400."},
    {Msg::OptParity, "电台的校验位: none (默认), odd, even。",
     "電臺的校驗位: none (默認), odd, even。", "The radio's parity: none (default), odd, even."},
    {Msg::OptTimeout, "每个应答的等待时间 (默认: 命令和应答的传输时间, 加上帧间隔和 1000 ms)。",
     "每個應答的等待時間 (默認: 命令和應答的傳輸時間, 加上幀間隔和 1000 ms)。",
     "Wait this long for each answer (default: the command and its answer on the wire, the idle "
     "gap and 1000 ms)."},
    {Msg::OptPace,
     "每个命令之前线路至少安静这么久 (默认: 3.5 个字符时间, 至少 2 ms), 给需要更长间隔的电台。",
     "每個命令之前線路至少安靜這麼久 (默認: 3.5 個字符時間, 至少 2 ms), 給需要更長間隔的電臺。",
     "Keep the line quiet at least this long before each command (default: 3.5 character "
     "times, at least 2 ms), for radios that need more."},
    {Msg::OptOutput, "把频点表写入这个配置文件。", "把頻點表寫入這個配置文件。",
     "Write the table into this configuration file."},
    {Msg::OptVerify, "读回频点表并逐个信道比较。", "讀回頻點表並逐個信道比較。",
     "Read the table back and compare channel by channel."},
    {Msg::OptDetect,
     "先检测电台的波特率和校验位 ('radioctl detect' 的扫描, 先试配置文件的串口设置)。",
     "先檢測電臺的波特率和校驗位 ('radioctl detect' 的掃描, 先試配置文件的串口設置)。",
     "Find the radio's bit rate and parity first (the scan of 'radioctl detect', the "
     "profile's serial settings tried first)."},
    {Msg::OptRecord,
     "每台电台记录一行: CSV 文件, .jsonl 文件, .db 数据库 (SQLite) 或 "
     "postgresql://[用户@]主机[:端口]/数据库。",
     "每臺電臺記錄一行: CSV 文件, .jsonl 文件, .db 數據庫 (SQLite) 或 "
     "postgresql://[用戶@]主機[:端口]/數據庫。",
     "Record one row per radio: a CSV file, a .jsonl file, a .db database (SQLite) or "
     "postgresql://[user@]host[:port]/database."},
    {Msg::OptRepeat, "每台电台之后等待端口上的下一台, 直到 Ctrl+C。",
     "每臺電臺之後等待端口上的下一臺, 直到 Ctrl+C。",
     "After each radio, wait for the next one on the port and go on until Ctrl+C."},
    {Msg::OptAsk, "每台电台之前等待标准输入的回车 (或条码枪的一行)。",
     "每臺電臺之前等待標準輸入的回車 (或條碼槍的一行)。",
     "Before each radio, wait for Enter (or a line from a barcode scanner) on the standard input."},
    {Msg::OptTrace, "在标准错误输出上列出收发的每一帧: 自开始的毫秒数、十六进制字节及其含义。",
     "在標準錯誤輸出上列出收發的每一幀: 自開始的毫秒數、十六進位位元組及其含義。",
     "List every frame sent and received on the standard error: milliseconds since the start, "
     "the bytes in hex and their meaning."},
    {Msg::SumPorts, "列出串口和系统所知的信息。", "列出串口和系統所知的信息。",
     "List the serial ports and what the system knows of each."},
    {Msg::SumDetect,
     "检测电台的波特率和校验位 (18 种组合, 每种在命令发出后等 150 ms; 都无应答时再试一遍, "
     "每种等完整的应答时间 -t)。",
     "檢測電臺的波特率和校驗位 (18 種組合, 每種在命令發出後等 150 ms; 都無應答時再試一遍, "
     "每種等完整的應答時間 -t)。",
     "Find the radio's bit rate and parity (18 combinations, 150 ms each after the frame has "
     "left; when none answered, once more with the full answer wait -t each)."},
    {Msg::SumGet, "读取电台的信道、功率和空中速率。", "讀取電臺的信道、功率和空中速率。",
     "Read the radio's channel, power and air rate."},
    {Msg::SumSet, "设置参数并读回校验 (串口参数最后设置)。",
     "設置參數並讀回校驗 (串口參數最後設置)。",
     "Set, check and read back settings (serial settings last)."},
    {Msg::SumReadTable, "读取 32 个信道的频点。", "讀取 32 個信道的頻點。",
     "Read the 32 channel frequency pairs."},
    {Msg::SumWriteTable, "从配置文件写入 32 个信道的频点。", "從配置文件寫入 32 個信道的頻點。",
     "Write the 32 channel frequency pairs from a configuration file."},
    {Msg::SumApply, "按配置方案设置并校验电台 (生产线)。", "按配置方案設置並校驗電臺 (生產線)。",
     "Set a radio from a profile and verify it (production line)."},
    {Msg::SumCheck, "把电台与配置方案比较, 不写入任何参数。",
     "把電臺與配置方案比較, 不寫入任何參數。", "Compare a radio with a profile, writing nothing."},
    {Msg::SumExport, "把电台的参数和频点表保存为配置方案。", "把電臺的參數和頻點表保存為配置方案。",
     "Save a radio's settings and table as a profile."},
    {Msg::OptExportOutput, "写入这个配置方案 (已有的文件被整个替换)。",
     "寫入這個配置方案 (已有的文件被整個替換)。",
     "Write the profile to this file (an existing file is replaced whole)."},
    {Msg::CheckDiffers, "%1: 配置 %2, 电台 %3", "%1: 配置 %2, 電臺 %3", failure_words::kDiffers},
    {Msg::NotChecked, "未检查 (电台无法读回): %1", "未檢查 (電臺無法讀回): %1",
     "not checked (the radio cannot report it): %1"},
    {Msg::Differences, "%1 处不同", "%1 處不同", "%1 differences"},
    {Msg::OptPorts, "名称与这个模式相符的每个串口 (如 /dev/serial/by-path/*), 每个一个工位。",
     "名稱與這個模式相符的每個串口 (如 /dev/serial/by-path/*), 每個一個工位。",
     "Every serial port whose name matches this pattern (such as /dev/serial/by-path/*), one "
     "slot each."},
    {Msg::OptStationPort, "串口 ('radioctl ports' 列出的名称, 或路径); 可多次给出, 每个一个工位。",
     "串口 ('radioctl ports' 列出的名稱, 或路徑); 可多次給出, 每個一個工位。",
     "The serial port (as listed by 'radioctl ports', or a path); given more than once, one "
     "slot each."},
    {Msg::AskOnePort,
     "--ask 只能用于一个端口; 多个端口请使用 radiosetup 的工位窗口 (工具菜单), 每个工位一个确认栏",
     "--ask 只能用於一個端口; 多個端口請使用 radiosetup 的工位窗口 (工具菜單), 每個工位一個確認欄",
     "--ask serves one port; for several, use the station window of radiosetup (Tools menu), "
     "which has a confirmation field per slot"},
    {Msg::SlotWaiting, "等待电台", "等待電臺", "waiting for a radio"},
    {Msg::SlotWorking, "进行中", "進行中", "working"},
    {Msg::SlotEnded, "已结束", "已結束", "ended"},
    {Msg::OptUnitSerial, "这台电台的序列号 (标签上的), 记入记录 (单个端口, 不与 --repeat 同用)。",
     "這臺電臺的序列號 (標籤上的), 記入記錄 (單個端口, 不與 --repeat 同用)。",
     "The unit's serial number from its label, for the record (one radio on one port; not with "
     "--repeat)."},
    {Msg::OptOperator, "记录中的操作员 (默认: RADIOCTL_OPERATOR)。",
     "記錄中的操作員 (默認: RADIOCTL_OPERATOR)。",
     "The operator, for the record (default: RADIOCTL_OPERATOR)."},
    {Msg::OptStation, "记录中的工位 (默认: RADIOCTL_STATION, 否则主机名)。",
     "記錄中的工位 (默認: RADIOCTL_STATION, 否則主機名)。",
     "The station, for the record (default: RADIOCTL_STATION, else the host name)."},
    {Msg::OptOnResult,
     "每台电台之后运行这个程序 (不经 shell, 无参数, 结果在 RADIOCTL_RESULT* 环境变量中)。",
     "每臺電臺之後運行這個程序 (不經 shell, 無參數, 結果在 RADIOCTL_RESULT* 環境變量中)。",
     "After each radio, run this program (no shell, no arguments; the result in the "
     "RADIOCTL_RESULT* environment variables)."},
    {Msg::SumRecords, "查询记录: 单台的历史, 直通率, 导出, 发送暂存的行。",
     "查詢記錄: 單臺的歷史, 直通率, 導出, 發送暫存的行。",
     "Read the record: a unit's history, first-pass yield, export, send the spooled rows."},
    {Msg::OptRecordsStore, "要读取的记录 (CSV, .jsonl, .db 或 postgresql://...)。",
     "要讀取的記錄 (CSV, .jsonl, .db 或 postgresql://...)。",
     "The record to read (CSV, .jsonl, .db or postgresql://...)."},
    {Msg::OptUnit, "这个序列号的全部记录, 按时间排列。", "這個序列號的全部記錄, 按時間排列。",
     "Every row of the unit with this serial number, oldest first."},
    {Msg::OptYield, "按配置方案、工位和日期统计数量和直通率。",
     "按配置方案、工位和日期統計數量和直通率。",
     "Totals and first-pass yield by profile, station and day."},
    {Msg::OptExportRecords, "把这些行以 CSV 写到标准输出。", "把這些行以 CSV 寫到標準輸出。",
     "Write the rows as CSV to the standard output."},
    {Msg::OptFrom, "从这一天开始 (YYYY-MM-DD, 工位的当地日期)。",
     "從這一天開始 (YYYY-MM-DD, 工位的當地日期)。",
     "From this day on (YYYY-MM-DD, the station's local day)."},
    {Msg::OptTo, "到这一天为止 (YYYY-MM-DD)。", "到這一天為止 (YYYY-MM-DD)。",
     "Up to and including this day (YYYY-MM-DD)."},
    {Msg::OptFlush, "把服务器未应答时暂存的行发送出去。", "把服務器未應答時暫存的行發送出去。",
     "Send the rows kept while the server did not answer."},
    {Msg::RecordedLater, "稍后记录", "稍後記錄", "recorded later"},
    {Msg::HookFailed, "结果程序 %1 %2", "結果程序 %1 %2", "the --on-result program %1 %2"},
    {Msg::NoSignal, "%1: %2 上的电台在 %3 秒内没有报告信号强度",
     "%1: %2 上的電臺在 %3 秒內沒有報告信號強度",
     "%1: the radio on %2 reported no signal level in %3 s"},
    {Msg::TestLost, "%1 上的电台可能仍在测试: 等待端口恢复 %2 秒以发送停止命令",
     "%1 上的電臺可能仍在測試: 等待端口恢復 %2 秒以發送停止命令",
     "the radio on %1 may still be testing: waiting %2 s for the port to come back to send the "
     "stop"},
    {Msg::TestStoppedBack, "%1 已恢复: 已发送停止命令", "%1 已恢復: 已發送停止命令",
     "%1 came back: the stop was sent"},
    {Msg::TestNotStopped, "%1 未恢复: 电台可能仍在测试 (关闭电台电源可结束测试)",
     "%1 未恢復: 電臺可能仍在測試 (關閉電臺電源可結束測試)",
     "%1 did not come back: the radio may still be testing (switching it off ends the test)"},
    {Msg::ReceiveOn, "%1 上的电台正在接收测试 (Ctrl+C 结束)",
     "%1 上的電臺正在接收測試 (Ctrl+C 結束)", "receive test on %1 (Ctrl+C ends it)"},
    {Msg::CarrierOn, "%1 上的电台正在发射载波, 持续 %2 秒 (Ctrl+C 停止)",
     "%1 上的電臺正在發射載波, 持續 %2 秒 (Ctrl+C 停止)",
     "transmitting a carrier on %1 for %2 s (Ctrl+C stops it)"},
    {Msg::CarrierWarning,
     "警告: 测试期间电台以设定的功率和信道持续发射载波。请先接好天线或假负载, 只在允许发射的地方"
     "使用, 人员远离天线。结束时、按 Ctrl+C 或收到 SIGTERM 时, 以及端口断开后 5 秒内恢复时, "
     "都会发送停止命令; 端口未恢复时请关闭电台电源。",
     "警告: 測試期間電臺以設定的功率和信道持續發射載波。請先接好天線或假負載, 只在允許發射的地方"
     "使用, 人員遠離天線。結束時、按 Ctrl+C 或收到 SIGTERM 時, 以及端口斷開後 5 秒內恢復時, "
     "都會發送停止命令; 端口未恢復時請關閉電臺電源。",
     "Warning: the radio transmits a continuous carrier the whole time, at its power and on its\n"
     "channel. Connect an antenna or a dummy load first, transmit only where you may, and keep\n"
     "people away from the antenna. The stop command is sent at the end, on Ctrl+C or SIGTERM,\n"
     "and when a lost port comes back within 5 s; if it stays away, switch the radio off."},
    {Msg::OptRssiFor, "监视这么多秒 (默认: 直到 Ctrl+C)。", "監視這麼多秒 (默認: 直到 Ctrl+C)。",
     "Watch this many seconds (default: until Ctrl+C)."},
    {Msg::OptCarrierFor, "发射这么多秒, 1 到 60 (必须给出)。", "發射這麼多秒, 1 到 60 (必須給出)。",
     "Transmit this many seconds, 1 to 60 (required)."},
    {Msg::SumRssi, "监视电台接收到的信号强度 (接收测试)。", "監視電臺接收到的信號強度 (接收測試)。",
     "Watch the signal level the radio receives (its receive test)."},
    {Msg::SumCarrier, "发射连续载波进行测试 (最多 60 秒)。", "發射連續載波進行測試 (最多 60 秒)。",
     "Transmit a continuous carrier for a test (at most 60 s)."},
};

// Proves that a Msg value can be used directly as an index into kRows. Being constexpr, it runs in
// the compiler, so a message added to Msg without its row, or a row put in the wrong place, stops
// the build instead of showing a wrong text.
constexpr bool RowsInOrder() {
    // The loop alone would accept a table whose last rows are absent, since the rows that are
    // there would still be in order. The length is therefore compared first.
    if (std::size(kRows) != size_t(Msg::Count)) return false;
    // If the first two rows were swapped, the row at index 0 would carry UnknownCommand, whose
    // value is 1, and the check would fail. A row given twice fails in the same way at its second
    // place.
    for (size_t i = 0; i < std::size(kRows); ++i)
        if (size_t(kRows[i].id) != i) return false;
    return true;
}
static_assert(RowsInOrder(), "one row per message, in the order of Msg");

// The language read by Tr, CauseSaid, Say and the one-argument Text at the moment they are called.
// A text already handed out keeps its language when this changes. Until SetLanguage is called it
// is English.
Language current = Language::English;

// The phrases Tr knows: English with %1 and %2 for what is kept, then the two Chinese forms.
struct PhraseRow {
    // The key by which Tr finds the row, so it must equal the wording used where the text is
    // built. If that wording changes and this one does not, the text stays in English. The
    // placeholders must appear in rising order, because Tr numbers the values by their position:
    // what stands at the first place becomes %1.
    const char* english;
    // Both Chinese forms may use only the numbers found in the English one, as there is no value
    // for another.
    const char* simplified;
    const char* traditional;
};

// Tr takes the first row that matches. Patterns cover the whole text, so "detect" does not catch
// "detect at COM3". A row that ends in a placeholder does take every longer text with the same
// beginning, so a narrower phrase with that beginning has to stand above it. A phrase can hold at
// most two placeholders, since Tr fills no more.
constexpr PhraseRow kPhrases[] = {
    // What radioctl asked of the radio, in "no answer" and "read back" messages.
    {"read channel", "读取信道", "讀取信道"},
    {"read power", "读取功率", "讀取功率"},
    {"read air-rate", "读取空中速率", "讀取空中速率"},
    {"set channel", "设置信道", "設置信道"},
    {"set power", "设置功率", "設置功率"},
    {"set air-rate", "设置空中速率", "設置空中速率"},
    {"set mode", "设置工作模式", "設置工作模式"},
    {"set frame-head", "设置帧头", "設置幀頭"},
    {"set serial", "设置串口参数", "設置串口參數"},
    {"detect", "检测电台", "檢測電臺"},
    {"detect at %1", "在 %1 检测电台", "在 %1 檢測電臺"},
    {"read channel %1 frequencies", "读取第 %1 信道频点", "讀取第 %1 信道頻點"},
    {"write channel %1 frequencies", "写入第 %1 信道频点", "寫入第 %1 信道頻點"},
    {"channel %1", "第 %1 信道", "第 %1 信道"},
    // Wrong usage and files.
    {"unexpected argument: %1", "多余的参数: %1", "多餘的參數: %1"},
    {"-p/--port is required", "需要 -p/--port", "需要 -p/--port"},
    {"bad -b/--baud or --parity: %1 %2", "-b/--baud 或 --parity 无效: %1 %2",
     "-b/--baud 或 --parity 無效: %1 %2"},
    {"bad -t/--timeout: %1", "-t/--timeout 无效: %1", "-t/--timeout 無效: %1"},
    {"bad --pace: %1", "--pace 无效: %1", "--pace 無效: %1"},
    {"unknown setting: %1", "未知参数: %1", "未知參數: %1"},
    {"nothing to set", "没有要设置的参数", "沒有要設置的參數"},
    {"one table file is needed", "需要一个频点表文件", "需要一個頻點表文件"},
    {"one profile is needed", "需要一个配置方案文件", "需要一個配置方案文件"},
    {"Unable to write to %1", "无法写入 %1", "無法寫入 %1"},
    {"Unable to read %1: %2", "无法读取 %1: %2", "無法讀取 %1: %2"},
    {"bad --for: %1", "--for 无效: %1", "--for 無效: %1"},
    {"--for is required", "需要 --for", "需要 --for"},
    {"the carrier test runs at most 60 s: --for %1", "载波测试最多 60 秒: --for %1",
     "載波測試最多 60 秒: --for %1"},
};

// The English form as a whole-text pattern, each %n taking any text.
QRegularExpression PatternOf(const char* english) {
    // Matches a percent sign and one digit, so placeholders run from %0 to %9. It is static to be
    // compiled once and not for each phrase.
    static const QRegularExpression placeholder(QStringLiteral(R"(%\d)"));
    // Splitting keeps empty pieces, so a placeholder at the very end is not lost: "detect at %1"
    // gives "detect at " and an empty piece, which join turns into "detect at (.+)". A phrase
    // without placeholders stays one piece and gets no group.
    QStringList pieces = QString::fromUtf8(english).split(placeholder);
    // Done on the pieces before they are joined: escaping the joined text would turn the groups
    // into literal brackets.
    for (QString& piece : pieces) piece = QRegularExpression::escape(piece);
    // Each group needs at least one character, so a phrase with an empty value does not match. The
    // first group takes as much as it can: in "Unable to read a: b: c" it holds "a: b" and the
    // second holds "c". The option lets a value run over several lines.
    return QRegularExpression(u'^' + pieces.join(QStringLiteral("(.+)")) + u'$',
                              QRegularExpression::DotMatchesEverythingOption);
}

}  // namespace

// Compares the whole id and not a part of it, so just the values listed give a Chinese form; any
// other, zero included, gives English. It asks nothing of the system and can be called with any
// id.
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

// Only reports the language. Nothing changes until the result is passed to SetLanguage.
Language SystemLanguage() {
    return LanguageForLangId(SystemDefaultLangId());
}

// Turns an English text whose values are already filled in into the current language. It finds the
// phrase that the text was made from, takes the values back out of it and puts them into the
// Chinese form. For example, "read channel 5 frequencies" matches the phrase with %1 in that
// place, captures 5, and returns the Chinese form with 5 in place of its %1. The values themselves
// are not translated.
QString Tr(const QString& english) {
    // Leaves before the patterns are needed, so a run in English never compiles them.
    if (current == Language::English) return english;
    // Built at the first call in a Chinese language and kept for the later ones. Initialising a
    // local static is guarded by the language, so two threads that get here together still build
    // it once.
    static const auto patterns = [] {
        // Same length and order as kPhrases, so that one index serves the pattern and its row in
        // the loop below.
        std::array<QRegularExpression, std::size(kPhrases)> all;
        for (size_t i = 0; i < all.size(); ++i) all[i] = PatternOf(kPhrases[i].english);
        return all;
    }();
    for (size_t i = 0; i < patterns.size(); ++i) {
        const QRegularExpressionMatch m = patterns[i].match(english);
        if (!m.hasMatch()) continue;
        const PhraseRow& p = kPhrases[i];
        // One of the two Chinese languages is certain here, since English returned at the top;
        // whatever is not Simplified is Traditional.
        const QString form =
            QString::fromUtf8(current == Language::Simplified ? p.simplified : p.traditional);
        // The index of the last group that captured something, which here equals the number of
        // placeholders in the phrase. It is 0 when only the whole text matched; the -1 of a failed
        // match cannot arrive, as those were skipped above.
        switch (m.lastCapturedIndex()) {
            case 0:
                // Returned without arg, which would warn at run time about a form that has no
                // placeholder.
                return form;
            case 1:
                return form.arg(m.captured(1));
            default:
                // Both values go in with one call. With two calls in a row, a first value that
                // itself contains %2 would have the second value put inside it.
                return form.arg(m.captured(1), m.captured(2));
        }
    }
    // A text that fits no phrase comes back unchanged, so a caller can pass a text without knowing
    // whether it has a translation.
    return english;
}

// Affects later calls only; a caller that keeps texts on display has to fetch them again.
void SetLanguage(Language language) {
    current = language;
}

// The port's cause in the message's language, so that a message is in one language.
Said CauseSaid(const PortCause& cause) {
    using L = CommErrorText::Language;
    // CommErrorText has a language type of its own, so the value is mapped by name and not cast.
    // English is the last branch and would also take a language added later.
    const L shown = current == Language::Simplified    ? L::Simplified
                    : current == Language::Traditional ? L::Traditional
                                                       : L::English;
    // The wording in the current language comes first, then the one CommErrorText gives when no
    // language is named. Say fills its pair in the same order, current language first.
    return {CommErrorText::Worded(cause, shown), CommErrorText::Worded(cause)};
}

QString Text(Msg id) {
    return Text(id, current);
}

// Pairs the message in the current language with its English text, so that the English is at hand
// whatever language is shown. Placeholders are still open in both, and a value has to go into
// each. While the language is English the two are equal.
Said Say(Msg id) {
    return {Text(id), Text(id, Language::English)};
}

// The lookup behind the other Text and Say. It does not read current, which lets Say ask for
// English while another language is set.
QString Text(Msg id, Language language) {
    // There is no range check: the static_assert above covers the values below Msg::Count. Count
    // itself is one past the last row and must not be passed.
    const Row& row = kRows[size_t(id)];
    switch (language) {
        case Language::Simplified:
            return QString::fromUtf8(row.simplified);
        case Language::Traditional:
            return QString::fromUtf8(row.traditional);
        // English leaves the switch for the return below, so the function ends in a return
        // whatever value comes in. Without a default label, a compiler with that warning on can
        // point out a language that is not handled.
        case Language::English:
            break;
    }
    // The tables hold plain char strings with Chinese text, so they are decoded as UTF-8 here.
    // Each call makes a new QString, which the caller can fill without touching the table.
    return QString::fromUtf8(row.english);
}
