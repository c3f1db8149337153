/*
 * Owns the edits, the codec and the block sequences of the frequency tab, and runs its save and
 * load dialogs.
 */
#include "app/frequencywiring.h"

#include "freq/freqconfig.h"

// Members are built in the order the class declares them, which must hold: table_ takes edits_,
// and blocks_ takes both.
FrequencyWiring::FrequencyWiring(QWidget* group5, QWidget* group6, RadioLink& link,
                                 ILinkHost& host, IBlockHost& blockHost, IFileDialogs& dialogs)
    : dialogs_(dialogs), edits_(group5, group6), table_(link, host, edits_),
      blocks_(link, table_, edits_, blockHost) {}

QString FrequencyWiring::SaveConfig() {
    const QString file = dialogs_.SaveFileName(SaveConfigFilter);
    if (!file.isEmpty()) SaveFrequencyConfig(file, edits_);  // throws when it cannot write
    return file;
}

QString FrequencyWiring::LoadConfig() {
    const QString file = dialogs_.OpenFileName(OpenConfigFilter);
    if (!file.isEmpty()) LoadFrequencyConfig(file, edits_);
    return file;
}
