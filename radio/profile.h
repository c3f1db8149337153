#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "freq/freqcodec.h"
#include "freq/frequencyplan.h"
#include "radio/settings.h"

class TIniFile;

// Why a profile, a setting or a table was refused, with the parts a front end words it with
// (each front end has its own texts). line 0: not of one line of a file.
struct ProfileFault {
    enum class Kind {
        BadSetting,      // args: the key=value given, the setting's key (empty: not a setting)
        ChannelBad,      // args: the channel, the frequency text; transmit: which of the pair
        FileUnreadable,  // the file does not exist
        FileRefused,     // args: the file rules' cause
        UnknownSetting,  // args: key, the settings
        Misspelt,        // args: key, the setting meant
        UnknownSection,  // args: section name
        UnknownKey,      // args: key, section, first key, last key
        KeyTwice,        // args: key, line of the first
        SectionTwice,    // args: section name, line of the first
        NotEntry,        // args: line text
        OutsideSection,  // args: line text
        Nothing,         // the profile holds nothing to apply
    };
    Kind kind = Kind::BadSetting;
    QString file;
    int line = 0;
    QStringList args;
    bool transmit = false;
};

// The radio's settings (radio/settings.h) are written as key=value, the same in `set`
// arguments and in a profile's parameter section:
//   channel=0..255 (decimal)   power=1..4 (or 0DB, 5DB, 10DB, 15DB)   air-rate=1200..38400
//   mode=transparent|frame-head (or 0|1)   frame-head=00..FF (hexadecimal)
//   serial=<bit rate>,<none|odd|even>
//
// Sets one key=value; false with *fault naming the bad part.
bool ParseSetting(const QString& assignment, RadioSettings& settings, ProfileFault* fault);

// "1200".."38400" with "none"/"odd"/"even": false for anything else.
bool ParseLine(const QString& baud, const QString& parity, LineSettings* line);

// The section of a profile that holds the settings: a configuration file of the window with
// this one more section, which the window's load ignores and its save keeps.
inline const QString ParameterSection = QStringLiteral("参数");
inline const QStringList SettingKeys = {"channel", "power",      "air-rate",
                                        "mode",    "frame-head", "serial"};

// The channel pairs checked and packed for the write command; the parse and range check of the
// window's write (the point and the regional separator both accepted, 100..1000 MHz, and the
// value must fit three integer digits). All 32 pairs, or *error naming the first bad channel.
std::optional<QList<PackedPair>> PackPlan(const FrequencyPlan& plan, ProfileFault* fault);

// A profile: the settings of its parameter section, and its table when it has a TX or RX
// section.
struct Profile {
    RadioSettings settings;
    std::optional<FrequencyPlan> table;
    QString sha256;  // of the file's bytes as LoadProfile read them (hex); the record names it
};
// A profile is read strictly, as nothing in it may be passed over on its way to a radio: a key
// of the parameter section that is not a setting (with the setting probably meant), a value a
// setting does not take, a line there that is not key=value, a key in TX or RX that is not a
// channel's, a key given twice, a section given twice, a section of another name that holds
// keys and a key before any section are refused, naming the file and the line; so is a
// profile that holds nothing to apply. Lines opening with ";" or "#" are comments. The bytes
// are UTF-8 or code page 936 as ProfileIsUtf8 decides. The table is read as the window reads
// it ("000000" for a channel the file lacks).
std::optional<Profile> ParseProfile(QByteArrayView bytes, const QString& fileName,
                                    ProfileFault* fault);
std::optional<Profile> LoadProfile(const QString& fileName, ProfileFault* fault);
