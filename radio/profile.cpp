/*
 * Turns profile text and single key=value assignments into radio settings and a frequency table,
 * or into a ProfileFault that says why not. LoadProfile reads the file and hands its bytes to
 * ParseProfile, which feeds the lines in order to a ProfileReader until one is refused; Finish
 * then gives the profile or the fault. Settings go through ParseSetting, the same function that
 * serves a lone assignment. Table texts are stored as found: only PackPlan checks that they are
 * frequencies, so a profile that parses can still hold a table that PackPlan refuses.
 */
#include "radio/profile.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

#include "link/codes.h"
#include "link/protocol.h"
#include "platform/checkedfile.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/profilefile.h"

namespace {

// Decimal digits only, as the settings are written: "0x10" or "$10" is refused rather than
// read as 16 (the window's own fields keep their conversion, with $, x and 0x).
std::optional<int> Decimal(const QString& text, int min, int max) {
    const QString t = text.trimmed();
    // Nine digits at most keep the value below the limit of int, so toInt cannot overflow.
    if (t.isEmpty() || t.size() > 9) return std::nullopt;
    // Compared by range because QChar::isDigit also accepts the digits of other scripts. Signs are
    // refused here too.
    for (QChar c : t)
        if (c < u'0' || c > u'9') return std::nullopt;
    const int value = t.toInt();
    if (value < min || value > max) return std::nullopt;
    return value;
}

// One or two hexadecimal digits ("7E", "7"): a frame head.
std::optional<int> HexByte(const QString& text) {
    // Two digits at most keep the result within 0 to 255, so the caller can narrow it to a byte.
    // Blanks are not trimmed here; ParseSetting has done that.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
    if (!hex.match(text).hasMatch()) return std::nullopt;
    return text.toInt(nullptr, 16);
}

// "none", "odd", "even", or their first letter.
std::optional<TParity> ParityFrom(const QString& text) {
    const QString t = text.trimmed().toLower();
    for (size_t i = 0; i < protocol::Parities.size(); ++i) {
        const protocol::Parity& p = protocol::Parities[i];
        if (t == QLatin1String(p.word) || t == QChar(QLatin1Char(p.letter)).toLower())
            return TParity(i);
    }
    return std::nullopt;
}

// The level 1-4 of a power name ("0DB" .. "15DB"), 0 for none.
int PowerLevelNamed(const QString& text) {
    const QString t = text.toUpper();
    for (size_t i = 0; i < protocol::PowerNames.size(); ++i)
        if (t == QLatin1String(protocol::PowerNames[i])) return int(i) + 1;
    return 0;
}

}  // namespace

bool ParseLine(const QString& baud, const QString& parity, LineSettings* line) {
    bool ok = false;
    const int rate = baud.trimmed().toInt(&ok);
    const auto p = ParityFrom(parity);
    // The line settings are written only once both parts are accepted; on failure the caller's
    // value stays as it was.
    if (!ok || protocol::BitRateIndex(rate) < 0 || !p) return false;
    *line = {rate, *p};
    return true;
}

// Each branch checks its value before it assigns, so a refused assignment leaves the settings
// unchanged. File and line stay unset in the fault, as an assignment need not come from a file;
// TakeSetting adds them.
bool ParseSetting(const QString& assignment, RadioSettings& s, ProfileFault* fault) {
    const qsizetype eq = assignment.indexOf(u'=');
    const QString key = assignment.left(eq).trimmed().toLower();
    const QString value = eq < 0 ? QString() : assignment.mid(eq + 1).trimmed();
    auto bad = [&] {
        // The key is passed on only when it is a known one, so a front end can tell a bad value
        // ("power=9") from a key that does not exist.
        const QString known = eq >= 0 && SettingKeys.contains(key) ? key : QString();
        *fault = {ProfileFault::Kind::BadSetting, {}, 0, {assignment, known}};
        return false;
    };
    if (eq < 0 || value.isEmpty()) return bad();
    if (key == "channel") {
        const auto v = Decimal(value, 0, 255);
        if (!v) return bad();
        s.channel = uint8_t(*v);
    } else if (key == "power") {
        // Names are tried first, as Decimal refuses their letters: "10db" is the third name and
        // gives 3, while "3" matches no name and is read as a number.
        const int named = PowerLevelNamed(value);
        const auto v = named > 0 ? std::optional<int>(named) : Decimal(value, 1, 4);
        if (!v) return bad();
        s.power = uint8_t(*v);
    } else if (key == "air-rate") {
        // The unit may follow the number: "9600bps" and "9600 bps" both give 9600. The range alone
        // is not enough, as the rate must also be one that BitRateIndex knows.
        const auto rate = Decimal(QString(value).remove(QStringLiteral("bps")), 0, 38400);
        if (!rate || protocol::BitRateIndex(*rate) < 0) return bad();
        s.airRate = *rate;
    } else if (key == "mode") {
        const QString m = value.toLower();
        if (m == "transparent" || m == "0")
            s.mode = 0x11;
        else if (m == "frame-head" || m == "1")
            s.mode = 0x22;
        else
            return bad();
    } else if (key == "frame-head") {
        const auto v = HexByte(value);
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

namespace {
std::optional<PackedFrequency> PackText(const QString& text) {
    try {
        // StrToFloat reports bad text by throwing; the catch turns that into an empty result, so
        // PackPlan treats bad text and an out-of-range value alike.
        const double mhz = StrToFloat(text);
        if (!FrequencyInRange(mhz)) return std::nullopt;
        return PackFrequency(mhz);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}
}  // namespace

std::optional<QList<PackedPair>> PackPlan(const FrequencyPlan& plan, ProfileFault* fault) {
    QList<PackedPair> pairs;
    for (int n = 1; n <= FrequencyPlan::Channels; ++n) {
        const auto tx = PackText(plan.Tx(n));
        const auto rx = PackText(plan.Rx(n));
        // When both texts of a channel are bad, the transmit one is named. Pairs packed so far are
        // dropped, so a caller gets the complete table or none of it.
        if (!tx || !rx) {
            *fault = {ProfileFault::Kind::ChannelBad,
                      {},
                      0,
                      {QString::number(n), tx ? plan.Rx(n) : plan.Tx(n)},
                      !tx};
            return std::nullopt;
        }
        pairs.append({*tx, *rx});
    }
    return pairs;
}

namespace {

enum class ProfileSection { None, Parameters, Tx, Rx, Company, Other };

// The name must already be folded by FoldIniName, as it is compared with lower-case names.
ProfileSection SectionOf(const QString& folded) {
    if (folded == ParameterSection) return ProfileSection::Parameters;
    if (folded == u"tx") return ProfileSection::Tx;
    if (folded == u"rx") return ProfileSection::Rx;
    if (folded == u"公司") return ProfileSection::Company;
    return ProfileSection::Other;
}

bool IsComment(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(u';') || t.startsWith(u'#');
}

// The number of single-character insertions, deletions and changes between a and b.
qsizetype EditDistance(const QString& a, const QString& b) {
    // One row of the usual distance table is enough. Before pass i, row[j] is the distance from
    // the first i - 1 characters of a to the first j of b.
    QList<qsizetype> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j) row[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // The old row[j] is the diagonal neighbour of the next column, so it is saved before
            // it is overwritten.
            const qsizetype above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The setting a mistyped key most likely means: within two edits, and fewer than a third of
// the setting's letters; empty when none is that close.
QString SettingMeant(const QString& key) {
    QString best;
    // Starting at 3 lets two edits through at most, and the strict comparison keeps the earlier
    // setting on a tie.
    qsizetype bestDistance = 3;
    for (const QString& setting : SettingKeys) {
        const qsizetype d = EditDistance(key, setting);
        // Short settings allow fewer edits: "power" has 5 letters and takes one (3 <= 5) but not
        // two (6 > 5), while "serial" with 6 takes two.
        if (d < bestDistance && d * 3 <= setting.size()) {
            best = setting;
            bestDistance = d;
        }
    }
    return best;
}

// The channel of a table key ("tx17" in [TX]), written as the window writes it; 0 for any
// other key.
int TableChannel(const QString& folded, QStringView prefix) {
    if (!folded.startsWith(prefix)) return 0;
    const QString digits = folded.mid(prefix.size());
    bool ok = false;
    const int n = digits.toInt(&ok);
    // Writing the number back must give the same digits, which refuses "tx01" and "tx+1".
    // Otherwise "tx1" and "tx01" would pass the duplicate check as different keys and fill the
    // same channel.
    const bool plain = ok && QString::number(n) == digits;
    return plain && n >= 1 && n <= FrequencyPlan::Channels ? n : 0;
}

// Goes through a profile's lines one by one; the first fault ends it.
class ProfileReader {
  public:
    // Every channel starts with "000000", so those the file does not name keep that text once a
    // table is present.
    explicit ProfileReader(const QString& fileName) : fileName_(fileName) {
        for (int n = 1; n <= FrequencyPlan::Channels; ++n) {
            plan_.Tx(n) = QStringLiteral("000000");
            plan_.Rx(n) = QStringLiteral("000000");
        }
    }

    // False means a fault has been recorded and reading must stop; a later refusal would overwrite
    // it.
    bool Take(const IniLine& line) {
        switch (line.kind) {
            case IniLine::Kind::Section:
                return EnterSection(line);
            case IniLine::Kind::Entry:
                // A commented-out setting such as ";power=3" can arrive as an entry, so the
                // comment test comes before the key is looked at.
                return IsComment(line.text) || TakeEntry(line);
            case IniLine::Kind::Other:
                break;
        }
        // Text that is no entry is refused only in the parameter section; in other sections, and
        // before the first one, it is skipped.
        const bool stray = section_ == ProfileSection::Parameters &&
                           !line.text.trimmed().isEmpty() && !IsComment(line.text);
        return !stray || Refuse(line.number, K::NotEntry, {line.text.trimmed()});
    }

    std::optional<Profile> Finish(ProfileFault* fault) {
        // The table is handed over only if a channel key was taken, so an empty [TX] heading gives
        // none.
        if (hasTable_) profile_.table = plan_;
        // An earlier fault takes precedence over the complaint that the profile is empty.
        if (!fault_ && profile_.settings.Empty() && !hasTable_)
            fault_ = ProfileFault{K::Nothing, fileName_, 0, {}, false};
        if (fault_) {
            *fault = *fault_;
            return std::nullopt;
        }
        return profile_;
    }

  private:
    using K = ProfileFault::Kind;
    // Always returns false, so a caller can record the fault and end the reading in one return
    // statement.
    bool Refuse(int line, K kind, const QStringList& args) {
        fault_ = ProfileFault{kind, fileName_, line, args};
        return false;
    }

    // Accepts every heading and only notes where it stands; TakeEntry judges it at its first key.
    // An unknown or repeated section without keys therefore does no harm.
    bool EnterSection(const IniLine& line) {
        sectionName_ = line.name;
        sectionFolded_ = FoldIniName(line.name);
        section_ = SectionOf(sectionFolded_);
        sectionLine_ = line.number;
        firstSectionLine_ = sectionLines_.value(sectionFolded_, line.number);
        sectionLines_.insert(sectionFolded_, firstSectionLine_);
        // Duplicates are counted within one section, so the same key may appear in two different
        // ones.
        keyLines_.clear();
        return true;
    }

    bool TakeEntry(const IniLine& line) {
        const QString key = FoldIniName(line.name);
        if (section_ == ProfileSection::None)
            return Refuse(line.number, K::OutsideSection, {line.text.trimmed()});
        // These two refusals name the line of the heading rather than of the key, as the heading
        // is what is wrong.
        if (firstSectionLine_ != sectionLine_)
            return Refuse(sectionLine_, K::SectionTwice,
                          {sectionName_, QString::number(firstSectionLine_)});
        if (section_ == ProfileSection::Other)
            return Refuse(sectionLine_, K::UnknownSection, {sectionName_});
        // 0 stands for a key not seen yet, which relies on line numbers starting above 0.
        const int first = keyLines_.value(key, 0);
        if (first > 0) return Refuse(line.number, K::KeyTwice, {line.name, QString::number(first)});
        keyLines_.insert(key, line.number);
        switch (section_) {
            case ProfileSection::Parameters:
                return TakeSetting(line, key);
            case ProfileSection::Tx:
            case ProfileSection::Rx:
                return TakeChannel(line, key);
            default:
                return true;  // [公司]: written by the window, read by nobody
        }
    }

    bool TakeSetting(const IniLine& line, const QString& key) {
        if (!SettingKeys.contains(key)) {
            const QString meant = SettingMeant(key);
            return meant.isEmpty()
                       ? Refuse(line.number, K::UnknownSetting, {line.name, SettingKeys.join(", ")})
                       : Refuse(line.number, K::Misspelt, {line.name, meant});
        }
        ProfileFault bad;
        // ParseSetting splits at the first "=", and a known key contains none, so a value with its
        // own "=" arrives whole. Only kind and args are taken from its fault; Refuse supplies the
        // file and line.
        if (!ParseSetting(key + u'=' + line.value, profile_.settings, &bad))
            return Refuse(line.number, bad.kind, bad.args);
        return true;
    }

    bool TakeChannel(const IniLine& line, const QString& key) {
        const bool transmit = section_ == ProfileSection::Tx;
        // Upper case is for the message, which gives the first and last valid keys; the match uses
        // lower case because the key is folded.
        const QString prefix = transmit ? QStringLiteral("TX") : QStringLiteral("RX");
        const int channel = TableChannel(key, prefix.toLower());
        if (channel == 0)
            return Refuse(line.number, K::UnknownKey,
                          {line.name, sectionName_, prefix + u'1',
                           prefix + QString::number(FrequencyPlan::Channels)});
        (transmit ? plan_.Tx(channel) : plan_.Rx(channel)) = line.value;
        hasTable_ = true;
        return true;
    }

    QString fileName_;
    std::optional<ProfileFault> fault_;
    Profile profile_;
    FrequencyPlan plan_;
    bool hasTable_ = false;
    ProfileSection section_ = ProfileSection::None;
    QString sectionName_;    // as written
    QString sectionFolded_;  // as matched
    int sectionLine_ = 0;
    int firstSectionLine_ = 0;          // of the first section of this name
    QHash<QString, int> sectionLines_;  // folded name -> line of its first section
    QHash<QString, int> keyLines_;      // folded key -> its line, in the current section
};

}  // namespace

std::optional<Profile> ParseProfile(QByteArrayView bytes, const QString& fileName,
                                    ProfileFault* fault) {
    ProfileReader reader(fileName);
    // The encoding is decided once from all the bytes, before any line is split off.
    for (const IniLine& line : ReadIniLines(bytes, ProfileIsUtf8(bytes))) {
        if (!reader.Take(line)) break;
    }
    return reader.Finish(fault);
}

std::optional<Profile> LoadProfile(const QString& fileName, ProfileFault* fault) {
    const TableFileRead read = ReadTableFile(fileName);
    // The cause is tested before existence, so a file the rules refuse is reported with that cause
    // and not as missing.
    if (!read.cause.isEmpty()) {  // the file rules' own message, as the window's load says it
        *fault = {ProfileFault::Kind::FileRefused, fileName, 0, {read.cause}};
        return std::nullopt;
    }
    if (!read.exists) {
        *fault = {ProfileFault::Kind::FileUnreadable, fileName, 0, {}, false};
        return std::nullopt;
    }
    std::optional<Profile> profile = ParseProfile(read.bytes, fileName, fault);
    // The hash covers the same bytes that were parsed, without a second read, so it matches the
    // settings returned even if the file changes meanwhile. ParseProfile alone leaves it empty.
    if (profile)
        profile->sha256 = QString::fromLatin1(
            QCryptographicHash::hash(read.bytes, QCryptographicHash::Sha256).toHex());
    return profile;
}
