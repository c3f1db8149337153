#include "cli/radiosettings.h"

#include <QFileInfo>

#include "cli/texts.h"
#include "link/codes.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/profilefile.h"

namespace {

const QStringList kPowerNames = {"0DB", "5DB", "10DB", "15DB"};

std::optional<int> Number(const QString& text, int min, int max) {
    try {
        const int value = StrToInt(text.trimmed());
        if (value < min || value > max) return std::nullopt;
        return value;
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

std::optional<TParity> ParityFrom(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == "none" || t == "n") return ptNoParity;
    if (t == "odd" || t == "o") return ptOddParity;
    if (t == "even" || t == "e") return ptEvenParity;
    return std::nullopt;
}

}  // namespace

bool ParseLine(const QString& baud, const QString& parity, LineSettings* line) {
    bool ok = false;
    const int rate = baud.trimmed().toInt(&ok);
    const auto p = ParityFrom(parity);
    if (!ok || BaudIndex(rate) < 0 || !p) return false;
    *line = {rate, *p};
    return true;
}

bool ParseSetting(const QString& assignment, RadioSettings& s, QString* error) {
    const qsizetype eq = assignment.indexOf(u'=');
    const QString key = assignment.left(eq).trimmed().toLower();
    const QString value = eq < 0 ? QString() : assignment.mid(eq + 1).trimmed();
    auto bad = [&] {
        *error = QStringLiteral("bad setting: %1").arg(assignment);
        return false;
    };
    if (eq < 0 || value.isEmpty()) return bad();
    if (key == "channel") {
        const auto v = Number(value, 0, 255);
        if (!v) return bad();
        s.channel = uint8_t(*v);
    } else if (key == "power") {
        const qsizetype named = kPowerNames.indexOf(value.toUpper());
        const auto v = named >= 0 ? std::optional<int>(int(named) + 1) : Number(value, 1, 4);
        if (!v) return bad();
        s.power = uint8_t(*v);
    } else if (key == "air-rate") {
        bool ok = false;
        const int rate = QString(value).remove(QStringLiteral("bps")).toInt(&ok);
        if (!ok || BaudIndex(rate) < 0) return bad();
        s.airRate = rate;
    } else if (key == "mode") {
        const QString m = value.toLower();
        if (m == "transparent" || m == "0")
            s.mode = 0x11;
        else if (m == "frame-head" || m == "1")
            s.mode = 0x22;
        else
            return bad();
    } else if (key == "frame-head") {
        const auto v = value.size() <= 2 ? Number("0x" + value, 0, 255) : std::nullopt;
        if (!v) return bad();
        s.frameHead = uint8_t(*v);
    } else if (key == "serial") {
        const QStringList parts = value.split(u',');
        LineSettings line;
        if (parts.size() != 2 || !ParseLine(parts[0], parts[1], &line)) return bad();
        s.serial = line;
    } else {
        return bad();
    }
    return true;
}

QString PowerText(uint8_t level) {
    const QString name = level >= 1 && level <= 4 ? kPowerNames[level - 1] : QStringLiteral("?");
    return QStringLiteral("%1 (%2)").arg(level).arg(name);
}

QString ModeText(uint8_t mode) {
    return mode == 0x11 ? QStringLiteral("transparent") : QStringLiteral("frame-head");
}

QString SerialText(const LineSettings& line) {
    return QStringLiteral("%1,%2").arg(line.baud).arg(ParityWord(line.parity));
}

namespace {
std::optional<PackedFrequency> PackText(const QString& text) {
    try {
        const double mhz = StrToFloat(text);
        if (!FrequencyInRange(mhz)) return std::nullopt;
        return PackFrequency(mhz);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}
}  // namespace

std::optional<QList<PackedPair>> PackPlan(const FrequencyPlan& plan, QString* error) {
    QList<PackedPair> pairs;
    for (int n = 1; n <= FrequencyPlan::Channels; ++n) {
        const auto tx = PackText(plan.Tx(n));
        const auto rx = PackText(plan.Rx(n));
        if (!tx || !rx) {
            *error = Text(Msg::ChannelBad)
                         .arg(n)
                         .arg(Text(tx ? Msg::ReceiveWord : Msg::TransmitWord))
                         .arg(tx ? plan.Rx(n) : plan.Tx(n));
            return std::nullopt;
        }
        pairs.append({*tx, *rx});
    }
    return pairs;
}

std::optional<Profile> LoadProfile(const QString& fileName, QString* error) {
    if (!QFileInfo(fileName).isReadable()) {
        *error = Text(Msg::FileUnreadable).arg(fileName);
        return std::nullopt;
    }
    const TIniFile ini(fileName);
    Profile profile;
    for (const QString& key : SettingKeys) {
        const QString value = ini.ReadString(ParameterSection, key, QString());
        if (value.isEmpty()) continue;
        if (!ParseSetting(key + u'=' + value, profile.settings, error)) return std::nullopt;
    }
    // A table is part of the profile when the file holds any channel entry.
    bool hasTable = false;
    for (int n = 1; n <= FrequencyPlan::Channels && !hasTable; ++n)
        hasTable = !ini.ReadString("Tx", "Tx" + QString::number(n), QString()).isEmpty() ||
                   !ini.ReadString("Rx", "Rx" + QString::number(n), QString()).isEmpty();
    if (hasTable) profile.table = ReadFrequencyPlan(ini);
    return profile;
}
