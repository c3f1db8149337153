#include "frequencywiring.h"

#include "mainwindow.h"

FrequencyWiring::FrequencyWiring(TForm1& form, RadioLink& link, IMessageBox& box,
                                 IFileDialogs& dialogs)
    : form_(form), link_(link), box_(box), dialogs_(dialogs) {}

FrequencyWiring::~FrequencyWiring() = default;

void FrequencyWiring::ShowChannelFrequency(uint8_t, const uint8_t*) {}
void FrequencyWiring::AdvanceBlockRead() {}
void FrequencyWiring::AdvanceBlockWriteOnOk() {}
void FrequencyWiring::AdvanceBlockWriteOnWritten() {}
void FrequencyWiring::Button13Click() {}
void FrequencyWiring::Button14Click() {}
void FrequencyWiring::Button15Click() {}
void FrequencyWiring::Button16Click() {}
void FrequencyWiring::N5Click() {}
void FrequencyWiring::N6Click() {}
