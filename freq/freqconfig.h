#pragma once

#include <QString>

#include "freq/channeltexts.h"

// The frequency table as a profile file in code page 936:
//   [公司] 名称=Zantrovel   written first on every save, never read
//   [TX]   TX<n>=<text>     the transmit text of channel n, when its text is not empty
//   [RX]   RX<n>=<text>     the receive text likewise
// Texts go into the file and come back unchecked, in the channel texts' file order.

class TIniFile;

// The table's entries written into ini, or read from it ("000000" for each entry it lacks), as
// the two below do on a file. Other sections and keys of ini stay as they are.
void WriteFrequencyTexts(TIniFile& ini, const IChannelTexts& texts);
void ReadFrequencyTexts(const TIniFile& ini, IChannelTexts& texts);

// Writes the table into fileName (created when missing, other content kept), atomically.
// Throws EIniFileException "Unable to write to <fileName>" when the file cannot be written, and
// "Unable to write to <fileName>: <cause>" when it must not be (an existing file that cannot be
// read, no regular file, a text holding a line break); the old file then stays whole.
void SaveFrequencyConfig(const QString& fileName, const IChannelTexts& texts);

// Sets all 64 texts from fileName, "000000" for each entry it lacks (all of them when the file
// does not exist). A file that exists but cannot be read throws EIniFileException
// "Unable to read <fileName>: <cause>" and leaves every text as it was.
void LoadFrequencyConfig(const QString& fileName, IChannelTexts& texts);

// The file dialogs' filters.
inline const QString SaveConfigFilter = QStringLiteral("*.ini|*.ini");
inline const QString OpenConfigFilter = QStringLiteral("*.ini|*.ini|所有文件|*.*");
