#include "frequencywiring.h"

#include "freqconfig.h"
#include "mainwindow.h"

FrequencyWiring::FrequencyWiring(TForm1& form, RadioLink& link, ILinkHost& host,
                                 IFileDialogs& dialogs)
    : dialogs_(dialogs),
      edits_(form.GroupBox5, form.GroupBox6),
      table_(link, host, edits_),
      blocks_(link, table_, edits_, form) {}

QString FrequencyWiring::N5Click() {
    const QString file = dialogs_.SaveFileName(SaveConfigFilter);
    if (!file.isEmpty()) SaveFrequencyConfig(file, edits_);  // throws when it cannot write
    return file;
}

QString FrequencyWiring::N6Click() {
    const QString file = dialogs_.OpenFileName(OpenConfigFilter);
    if (!file.isEmpty()) LoadFrequencyConfig(file, edits_);
    return file;
}
