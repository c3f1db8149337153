#pragma once

#include <QString>
#include <cstdint>

#include "platform/openerror.h"

// radioctl's messages in the three languages of the window. The language is chosen as the
// window chooses it, from the system's default language identifier.
enum class Msg {
    Usage,           // "Try 'radioctl %1 --help'."
    UnknownCommand,  // %1
    PortOpenFailed,  // %1 port, %2 cause
    PortLost,        // %1 port, %2 cause
    NoAnswer,        // %1 command, %2 what, %3 ms
    NoRadio,         // %1 port
    Mismatch,        // %1 what, %2 read back, %3 expected
    Interrupted,
    HalfWritten,  // %1 channels written, %2 the channel being written
    ChannelBad,   // %1 channel, %2 "transmit"/"receive" word, %3 text
    TransmitWord,
    ReceiveWord,
    FileUnreadable,  // %1 file
    Pass,
    Fail,
    WaitingForRadio,  // %1 port
    Reading,          // %1 n, %2 of
    Writing,          // %1 n, %2 of
    Verifying,        // %1 n, %2 of
    Scanning,         // %1 line settings
    Saved,            // %1 file
    LineEchoes,       // %1 command, %2 port
    NoRadioEcho,      // %1 port
    NotDecimal,       // %1 command, %2 channel numbers
    BadValue,         // %1 command, %2 what, %3 code
    RadioRemoved,     // %1 port
    RetryHint,        // %1 port: --ask, after a failed radio
    AskNext,          // %1 port
    Totals,           // %1 radios, %2 passed, %3 failed
    BadSetting,       // %1 the key=value given, %2 what the setting takes (a Takes text)
    // What each setting takes, and how a setting is written.
    TakesChannel,
    TakesPower,
    TakesAirRate,
    TakesMode,
    TakesFrameHead,
    TakesSerial,
    TakesKeyValue,
    // A profile refused: ProfileLine holds the file, the line number and one of the others.
    ProfileLine,            // %1 file, %2 line, %3 what is wrong
    ProfileUnknownSetting,  // %1 key, %2 the settings
    ProfileMisspelt,        // %1 key, %2 the setting meant
    ProfileUnknownSection,  // %1 section name
    ProfileUnknownKey,      // %1 key, %2 section, %3 first key, %4 last key
    ProfileKeyTwice,        // %1 key, %2 line of the first
    ProfileSectionTwice,    // %1 section name, %2 line of the first
    ProfileNotEntry,        // %1 line text
    ProfileOutsideSection,  // %1 line text
    ProfileNothing,         // %1 file
    // --help
    HelpIntro,
    HelpCommands,
    HelpOptions,
    HelpVersion,
    HelpExit,
    OptHelp,
    OptJson,
    OptPort,
    OptBaud,
    OptParity,
    OptTimeout,
    OptPace,
    OptOutput,
    OptVerify,
    OptDetect,
    OptRecord,
    OptRepeat,
    OptAsk,
    OptTrace,
    SumPorts,
    SumDetect,
    SumGet,
    SumSet,
    SumReadTable,
    SumWriteTable,
    SumApply,
    SumCheck,
    SumExport,
    OptExportOutput,
    CheckDiffers,  // %1 field, %2 the profile's value, %3 the radio's
    NotChecked,    // %1 the settings
    Differences,   // %1 how many
    OptPorts,
    OptStationPort,
    AskOnePort,
    SlotWaiting,
    SlotWorking,
    SlotEnded,
    OptUnitSerial,
    OptOperator,
    OptStation,
    OptOnResult,
    SumRecords,
    OptRecordsStore,
    OptUnit,
    OptYield,
    OptExportRecords,
    OptFrom,
    OptTo,
    OptFlush,
    RecordedLater,
    HookFailed,  // %1 program, %2 how it failed
    // The radio's tests: rssi and carrier.
    NoSignal,         // %1 command, %2 port, %3 seconds
    TestLost,         // %1 port, %2 seconds waited for it
    TestStoppedBack,  // %1 port
    TestNotStopped,   // %1 port
    ReceiveOn,        // %1 port
    CarrierOn,        // %1 port, %2 seconds
    CarrierWarning,
    OptRssiFor,
    OptCarrierFor,
    SumRssi,
    SumCarrier,
    Count
};

enum class Language { Simplified = 0, Traditional = 1, English = 2 };

// 1028, 3076: Traditional Chinese; 2052, 4100, 5124: Simplified Chinese; any other: English.
Language LanguageForLangId(uint16_t langId);
// From the system's default language (SystemDefaultLangId()).
Language SystemLanguage();

// radioctl's short phrases are written in English where they are used ("read channel 5
// frequencies", "-p/--port is required"); this gives one in the current language, numbers and
// names kept. A text it does not know comes back as it is.
QString Tr(const QString& english);

void SetLanguage(Language language);
QString Text(Msg id);
QString Text(Msg id, Language language);

// A message in the chosen language and in English: what is shown follows the language, what
// is stored (records, JSON values) is the English, the same in every language.
struct Said {
    QString shown;
    QString english;

    static Said Both(const QString& text) { return {text, text}; }
    Said arg(const QString& a) const { return {shown.arg(a), english.arg(a)}; }
    Said arg(const QString& a, const QString& b) const {
        return {shown.arg(a, b), english.arg(a, b)};
    }
    Said arg(const QString& a, const QString& b, const QString& c) const {
        return {shown.arg(a, b, c), english.arg(a, b, c)};
    }
    Said arg(qint64 n) const { return {shown.arg(n), english.arg(n)}; }
    // Parts that are themselves said in two languages (a Phrase).
    Said arg(const Said& a, const Said& b) const {
        return {shown.arg(a.shown, b.shown), english.arg(a.english, b.english)};
    }
    Said arg(const Said& a, const Said& b, const Said& c) const {
        return {shown.arg(a.shown, b.shown, c.shown), english.arg(a.english, b.english, c.english)};
    }
    Said Then(const Said& more) const {
        return {shown + u'\n' + more.shown, english + u'\n' + more.english};
    }
};
Said Say(Msg id);
// One of radioctl's English phrases (Tr): shown in the message language, stored in English.
inline Said Phrase(const QString& english) {
    return {Tr(english), english};
}
// A port's cause (platform/openerror.h): shown in the message language, stored in English.
Said CauseSaid(const PortCause& cause);
