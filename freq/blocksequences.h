#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdint>

#include "channeledits.h"
#include "frequencytable.h"
#include "radiolink.h"

// What a block needs of the window besides the link: the message that refuses a second start.
class IBlockHost {
  public:
    virtual ~IBlockHost() = default;
    virtual QString BlockRunningText() const = 0;
};

// Reads or writes a block of 16 channels one command at a time, each reply sending the next
// command, until the counter of the block reaches its stop value (17 after a block started at
// 1, 33 after one started at 17). The counters count replies; they never look at the channel a
// reply carries (the display does). A reply advances only the block of its kind that is
// running: replies nobody asked for, and replies that come after a block ended, do nothing.
// One block runs at a time: a start while a block runs is refused with a message and touches
// nothing. A block stops counting as running when it ends, when the port closes, or when no
// reply has moved it on for StuckMs (its radio no longer answers); the next start then
// abandons it.
class BlockSequences {
  public:
    static constexpr uint8_t FirstBlockStart = 1;
    static constexpr uint8_t SecondBlockStart = 17;
    static constexpr int BlockLength = 16;
    static constexpr int StuckMs = 3000;

    BlockSequences(RadioLink& link, FrequencyTable& table, ChannelEdits& edits, IBlockHost& host)
        : link_(link), table_(table), edits_(edits), host_(host) {}

    // CMD_READ_FREQ for channel n: 55 AA 04 59 n 00 and the sum.
    void SendReadFrequency(uint8_t n);

    // Button13Click (first = 1) and Button15Click (first = 17): with the port open, empties
    // the edits of the channel's group and reads its 16 channels.
    void StartBlockRead(uint8_t first);
    // Button14Click (first = 1) and Button16Click (first = 17): writes the 16 channels from
    // their edits. A channel that SendWriteFrequency refuses ends the block (its message, or
    // the conversion error it raises, tells the user why).
    void StartBlockWrite(uint8_t first);

    // The reply effects: RPL_FREQ (after the reply is shown), RPL_OK, RPL_FREQ_WRITTEN.
    void AdvanceBlockRead();
    void AdvanceBlockWriteOnOk();
    void AdvanceBlockWriteOnWritten();

    // The channel whose read was sent last, or the stop value reached; likewise for writes.
    uint8_t ReadSeqChannel() const { return readChannel_; }
    uint8_t WriteSeqChannel() const { return writeChannel_; }
    bool ReadSeqActive() const { return readActive_; }
    bool WriteSeqActive() const { return writeActive_; }
    // A block runs and is not stuck.
    bool Running() const;
    // The port closed: the replies a block waits for are lost with it.
    void PortClosed() { readActive_ = writeActive_ = false; }

  private:
    void AdvanceWrite();
    void SendReadStep();
    void SendWriteStep();
    bool RefusedWhileRunning();

    RadioLink& link_;
    FrequencyTable& table_;
    ChannelEdits& edits_;
    IBlockHost& host_;
    QElapsedTimer lastStep_;  // since the last command of a block was sent

    uint8_t readChannel_ = 1;
    uint8_t readStop_ = FirstBlockStart + BlockLength;
    bool readActive_ = false;
    uint8_t writeChannel_ = 1;
    uint8_t writeStop_ = FirstBlockStart + BlockLength;
    bool writeActive_ = false;

    // Set while a step's command is being sent. A message box opened by that send (a range
    // message, the port-not-open message) runs a nested event loop; replies handled inside it
    // must not move the block on behind the step's back.
    bool readSending_ = false;
    bool writeSending_ = false;
};
