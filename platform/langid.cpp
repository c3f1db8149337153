/*
 * Turns the system's language into a Windows language identifier: Windows reports it directly,
 * elsewhere it is looked up from the locale name in the environment, with 0 standing for a name
 * outside the table.
 */
#include "platform/langid.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

struct LocaleLangId {
    const char* language;
    const char* territory;
    uint16_t id;
};

constexpr LocaleLangId kLocaleLangIds[] = {
    {"zh", "CN", 2052}, {"zh", "SG", 4100}, {"zh", "TW", 1028}, {"zh", "HK", 3076},
    {"zh", "MO", 5124}, {"en", "US", 1033}, {"en", "GB", 2057},
};

}  // namespace

// language[_territory][.codeset][@modifier]; the codeset and modifier do not matter.
uint16_t LangIdFromLocaleName(const QString& locale) {
    QString name = locale;
    // With zh_TW.UTF-8@x the first pass leaves zh_TW.UTF-8 and the second zh_TW.
    for (const QChar mark : {u'@', u'.'}) {
        const qsizetype at = name.indexOf(mark);
        if (at >= 0) name.truncate(at);
    }
    const qsizetype underscore = name.indexOf(u'_');
    // Names such as C or POSIX have no territory and end here.
    if (underscore < 0) return 0;
    const QString language = name.left(underscore);
    const QString territory = name.mid(underscore + 1);
    for (const LocaleLangId& entry : kLocaleLangIds) {
        if (language.compare(QLatin1String(entry.language), Qt::CaseInsensitive) == 0 &&
            territory.compare(QLatin1String(entry.territory), Qt::CaseInsensitive) == 0)
            return entry.id;
    }
    return 0;
}

uint16_t SystemDefaultLangId() {
#ifdef Q_OS_WIN
    return uint16_t(GetSystemDefaultLangID());
#else
    // The POSIX order of precedence for messages: LC_ALL, then LC_MESSAGES, then LANG.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        // The first variable that is not empty decides, even when its name gives 0: LC_ALL=C hides
        // LANG=zh_CN.
        if (!value.isEmpty()) return LangIdFromLocaleName(value);
    }
    return 0;
#endif
}
