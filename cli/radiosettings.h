#pragma once

#include <QString>
#include <optional>

#include "radio/profile.h"

// radioctl's side of the profile reader (radio/profile.h): the same calls, with a refusal
// worded in radioctl's language.
QString Worded(const ProfileFault& fault);

bool ParseSetting(const QString& assignment, RadioSettings& settings, QString* error);
std::optional<QList<PackedPair>> PackPlan(const FrequencyPlan& plan, QString* error);
std::optional<Profile> LoadProfile(const QString& fileName, QString* error);
