#include "cli/radiosettings.h"

#include "cli/texts.h"

namespace {

using K = ProfileFault::Kind;

// The switch has no default, so a compiler that checks enum switches can point at a kind added
// later; the return after it serves a value outside the enum.
Msg MessageOf(K kind) {
    switch (kind) {
        case K::BadSetting:
            return Msg::BadSetting;
        case K::ChannelBad:
            return Msg::ChannelBad;
        case K::FileUnreadable:
            return Msg::FileUnreadable;
        case K::FileRefused:
            return Msg::FileUnreadable;  // worded apart, below
        case K::UnknownSetting:
            return Msg::ProfileUnknownSetting;
        case K::Misspelt:
            return Msg::ProfileMisspelt;
        case K::UnknownSection:
            return Msg::ProfileUnknownSection;
        case K::UnknownKey:
            return Msg::ProfileUnknownKey;
        case K::KeyTwice:
            return Msg::ProfileKeyTwice;
        case K::SectionTwice:
            return Msg::ProfileSectionTwice;
        case K::NotEntry:
            return Msg::ProfileNotEntry;
        case K::OutsideSection:
            return Msg::ProfileOutsideSection;
        case K::Nothing:
            return Msg::ProfileNothing;
    }
    return Msg::BadSetting;
}

// One arg() for all of a message's parts: a name holding "%1" stays as it is.
QString Filled(const QString& text, const QStringList& a) {
    switch (a.size()) {
        case 1:
            return text.arg(a[0]);
        case 2:
            return text.arg(a[0], a[1]);
        case 3:
            return text.arg(a[0], a[1], a[2]);
        case 4:
            return text.arg(a[0], a[1], a[2], a[3]);
        // With no arguments, or with more than four, the text goes out unfilled, placeholders
        // included.
        default:
            return text;
    }
}

// What a setting takes, by its key; how a setting is written for any other.
Msg TakesOf(const QString& key) {
    static const QList<std::pair<const char*, Msg>> takes = {
        {"channel", Msg::TakesChannel},      {"power", Msg::TakesPower},
        {"air-rate", Msg::TakesAirRate},     {"mode", Msg::TakesMode},
        {"frame-head", Msg::TakesFrameHead}, {"serial", Msg::TakesSerial}};
    for (const auto& [name, msg] : takes)
        if (key == QLatin1String(name)) return msg;
    return Msg::TakesKeyValue;
}

}  // namespace

QString Worded(const ProfileFault& f) {
    switch (f.kind) {
        case K::FileRefused:  // the file rules' own message, as the window's load says it
            return QStringLiteral("Unable to read %1: %2").arg(f.file, f.args.value(0));
        case K::FileUnreadable:
        case K::Nothing:
            return Text(MessageOf(f.kind)).arg(f.file);
        case K::ChannelBad:
            return Text(Msg::ChannelBad)
                .arg(f.args.value(0), Text(f.transmit ? Msg::TransmitWord : Msg::ReceiveWord),
                     f.args.value(1));
        default:
            break;
    }
    const QString what =
        f.kind == K::BadSetting
            ? Text(Msg::BadSetting).arg(f.args.value(0), Text(TakesOf(f.args.value(1))))
            : Filled(Text(MessageOf(f.kind)), f.args);
    if (f.line == 0) return what;
    return Text(Msg::ProfileLine).arg(f.file, QString::number(f.line), what);
}

template <class T, class F>
T WordedOnFault(QString* error, F call) {
    ProfileFault fault;
    T result = call(&fault);
    // The test works for a bool and for an optional alike. The error text is written on failure
    // alone, so a success leaves the caller's string untouched.
    if (!result) *error = Worded(fault);
    return result;
}

bool ParseSetting(const QString& assignment, RadioSettings& settings, QString* error) {
    // The ProfileFault pointer selects the reader's overload; with a QString pointer this function
    // would call itself.
    return WordedOnFault<bool>(
        error, [&](ProfileFault* f) { return ::ParseSetting(assignment, settings, f); });
}

std::optional<QList<PackedPair>> PackPlan(const FrequencyPlan& plan, QString* error) {
    return WordedOnFault<std::optional<QList<PackedPair>>>(
        error, [&](ProfileFault* f) { return ::PackPlan(plan, f); });
}

std::optional<Profile> LoadProfile(const QString& fileName, QString* error) {
    return WordedOnFault<std::optional<Profile>>(
        error, [&](ProfileFault* f) { return ::LoadProfile(fileName, f); });
}
