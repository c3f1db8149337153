#pragma once

#include <cstdint>

#include "app/channeledits.h"
#include "freq/blocksequences.h"
#include "freq/frequencytable.h"
#include "link/radiolink.h"
#include "platform/filedialog.h"

class QWidget;

// Binds the frequency tab's edits to the frequency codec, the block sequences and the
// configuration file.
class FrequencyWiring {
public:
    // group5, group6: the group boxes that hold the edits of channels 1..16 and 17..32.
    FrequencyWiring(QWidget* group5, QWidget* group6, RadioLink& link, ILinkHost& host,
                    IBlockHost& blockHost, IFileDialogs& dialogs);

    void ShowChannelFrequency(uint8_t channel, const uint8_t* bytes) {
        table_.ShowChannelFrequency(channel, bytes);
    }
    void AdvanceBlockRead(uint8_t replyChannel) { blocks_.AdvanceBlockRead(replyChannel); }
    void AdvanceBlockWriteOnOk() { blocks_.AdvanceBlockWriteOnOk(); }
    void AdvanceBlockWriteOnWritten() { blocks_.AdvanceBlockWriteOnWritten(); }
    void ReadFirstBlock() { blocks_.StartBlockRead(BlockSequences::FirstBlockStart); }
    void WriteFirstBlock() { blocks_.StartBlockWrite(BlockSequences::FirstBlockStart); }
    void ReadSecondBlock() { blocks_.StartBlockRead(BlockSequences::SecondBlockStart); }
    void WriteSecondBlock() { blocks_.StartBlockWrite(BlockSequences::SecondBlockStart); }
    // The file dialogs, then the table into or from the chosen file. Each returns the file
    // saved or loaded; empty when the user cancelled.
    QString SaveConfig();
    QString LoadConfig();

    ChannelEdits& Edits() { return edits_; }
    FrequencyTable& Table() { return table_; }
    BlockSequences& Blocks() { return blocks_; }

private:
    IFileDialogs& dialogs_;
    ChannelEdits edits_;
    FrequencyTable table_;
    BlockSequences blocks_;
};
