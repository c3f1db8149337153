#pragma once

#include <QString>
#include <cstdint>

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
    BadSetting,       // %1 the key=value given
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
    OptOutput,
    OptVerify,
    OptDetect,
    OptRecord,
    OptRepeat,
    SumPorts,
    SumDetect,
    SumGet,
    SumSet,
    SumReadTable,
    SumWriteTable,
    SumApply,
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

// Also the language of the port's causes (platform/openerror.h).
void SetLanguage(Language language);
QString Text(Msg id);
