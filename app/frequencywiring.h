#pragma once

#include <cstdint>

#include "filedialog.h"
#include "messagebox.h"
#include "radiolink.h"

class TForm1;

// Binds the frequency tab's controls to the frequency codec, the block sequences and the
// configuration file.
class FrequencyWiring {
public:
    FrequencyWiring(TForm1& form, RadioLink& link, IMessageBox& box, IFileDialogs& dialogs);
    ~FrequencyWiring();

    void ShowChannelFrequency(uint8_t channel, const uint8_t* bytes);
    void AdvanceBlockRead();
    void AdvanceBlockWriteOnOk();
    void AdvanceBlockWriteOnWritten();
    void Button13Click();
    void Button14Click();
    void Button15Click();
    void Button16Click();
    void N5Click();
    void N6Click();

private:
    TForm1& form_;
    RadioLink& link_;
    IMessageBox& box_;
    IFileDialogs& dialogs_;
};
