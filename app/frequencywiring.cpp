#include "app/frequencywiring.h"

#include "freq/freqconfig.h"

FrequencyWiring::FrequencyWiring(QWidget* group5, QWidget* group6, RadioLink& link,
                                 ILinkHost& host, IFileDialogs& dialogs)
    : dialogs_(dialogs), edits_(group5, group6), table_(link, host, edits_),
      blocks_(link, table_, edits_) {}

void FrequencyWiring::SaveConfig() {
    const QString file = dialogs_.SaveFileName(SaveConfigFilter);
    if (file.isEmpty()) return;
    SaveFrequencyConfig(file, edits_);
}

void FrequencyWiring::LoadConfig() {
    const QString file = dialogs_.OpenFileName(OpenConfigFilter);
    if (file.isEmpty()) return;
    LoadFrequencyConfig(file, edits_);
}
