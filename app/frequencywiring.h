#pragma once

#include <cstdint>
#include <memory>

#include "blocksequences.h"
#include "channeledits.h"
#include "filedialog.h"
#include "frequencytable.h"
#include "messagebox.h"
#include "radiolink.h"

class TForm1;

// Binds the frequency tab's controls to the frequency codec, the block sequences and the
// configuration file.
class FrequencyWiring {
public:
    FrequencyWiring(TForm1& form, RadioLink& link, ILinkHost& host, IFileDialogs& dialogs);

    void ShowChannelFrequency(uint8_t channel, const uint8_t* bytes) {
        table_.ShowChannelFrequency(channel, bytes);
    }
    void AdvanceBlockRead(uint8_t replyChannel) { blocks_.AdvanceBlockRead(replyChannel); }
    void AdvanceBlockWriteOnOk() { blocks_.AdvanceBlockWriteOnOk(); }
    void AdvanceBlockWriteOnWritten() { blocks_.AdvanceBlockWriteOnWritten(); }
    void Button13Click() { blocks_.StartBlockRead(BlockSequences::FirstBlockStart); }
    void Button14Click() { blocks_.StartBlockWrite(BlockSequences::FirstBlockStart); }
    void Button15Click() { blocks_.StartBlockRead(BlockSequences::SecondBlockStart); }
    void Button16Click() { blocks_.StartBlockWrite(BlockSequences::SecondBlockStart); }
    // Each returns the file saved or loaded; empty when the user cancelled.
    QString N5Click();
    QString N6Click();

    ChannelEdits& Edits() { return edits_; }
    FrequencyTable& Table() { return table_; }
    BlockSequences& Blocks() { return blocks_; }

private:
    IFileDialogs& dialogs_;
    ChannelEdits edits_;
    FrequencyTable table_;
    BlockSequences blocks_;
};
