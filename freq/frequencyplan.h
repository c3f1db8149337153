#pragma once

#include <QString>
#include <array>

#include "platform/profilefile.h"

// The 32 channel pairs of the frequency table as plain texts, without the window's edits.
// Texts are kept as they are, unchecked, as the window keeps them.
struct FrequencyPlan {
    static constexpr int Channels = 32;
    std::array<QString, Channels> tx;  // tx[0] is channel 1
    std::array<QString, Channels> rx;

    QString& Tx(int channel) { return tx[size_t(channel - 1)]; }
    QString& Rx(int channel) { return rx[size_t(channel - 1)]; }
    const QString& Tx(int channel) const { return tx[size_t(channel - 1)]; }
    const QString& Rx(int channel) const { return rx[size_t(channel - 1)]; }
    bool operator==(const FrequencyPlan&) const = default;
};

// Writes the plan into ini with the window's own code (WriteFrequencyTexts), in the window's
// order (the "公司" entry, then TX1..TX16, RX1..RX16, TX17..TX32, RX17..RX32, empty texts
// skipped), so the file comes out byte for byte as the window's. Other sections and keys stay
// as they are.
void WriteFrequencyPlan(TIniFile& ini, const FrequencyPlan& plan);
// Reads all 64 texts with the window's own code (ReadFrequencyTexts): "000000" for every entry the file lacks.
FrequencyPlan ReadFrequencyPlan(const TIniFile& ini);

// The same on a file: the save is atomic and throws EIniFileException "Unable to write to
// <fileName>" when the file cannot be written.
// encoding: how an existing file's encoding is told (TIniFile::Encoding).
void SaveFrequencyPlan(const QString& fileName, const FrequencyPlan& plan,
                       TIniFile::Encoding encoding = TIniFile::Encoding::Table);
FrequencyPlan LoadFrequencyPlan(const QString& fileName);
