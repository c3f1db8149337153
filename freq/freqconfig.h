#pragma once

#include <QString>

#include "channeledits.h"

// The frequency table as a profile file in code page 936:
//   [公司] 名称=Zantrovel   written first on every save, never read
//   [TX]   TX<n>=<text>     the transmit edit of channel n, when its text is not empty
//   [RX]   RX<n>=<text>     the receive edit likewise
// Texts go into the file and come back unchecked; the edits are visited in child order.

// Writes the table into fileName (created when missing, other content kept), atomically.
// Throws EIniFileException "Unable to write to <fileName>" when the file cannot be written, and
// "Unable to write to <fileName>: <cause>" when it must not be (an existing file that cannot be
// read, no regular file, a text holding a line break); the old file then stays whole.
void SaveFrequencyConfig(const QString& fileName, const ChannelEdits& edits);

// Sets all 64 edits from fileName, "000000" for each entry it lacks (all of them when the file
// does not exist). A file that exists but cannot be read throws EIniFileException
// "Unable to read <fileName>: <cause>" and leaves every edit as it was.
void LoadFrequencyConfig(const QString& fileName, const ChannelEdits& edits);

// The file dialogs' filters.
inline const QString SaveConfigFilter = QStringLiteral("*.ini|*.ini");
inline const QString OpenConfigFilter = QStringLiteral("*.ini|*.ini|所有文件|*.*");
