#pragma once

#include <QString>
#include <cstdint>

// The system's default language as a Windows language identifier. On Linux: the identifier of
// the POSIX locale named by the first set of LC_ALL, LC_MESSAGES, LANG.
uint16_t SystemDefaultLangId();

// "zh_CN.UTF-8" -> 2052, "zh_SG" 4100, "zh_TW" 1028, "zh_HK" 3076, "zh_MO" 5124,
// "en_US" 1033, "en_GB" 2057, anything else 0.
uint16_t LangIdFromLocaleName(const QString& locale);

// Source of the identifier, injected into the window so tests choose it.
class ILangIdSource {
public:
    virtual ~ILangIdSource() = default;
    virtual uint16_t LangId() = 0;
};

class SystemLangIdSource : public ILangIdSource {
public:
    uint16_t LangId() override { return SystemDefaultLangId(); }
};
