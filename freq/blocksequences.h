#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdint>

#include "freq/channeltexts.h"
#include "freq/frequencytable.h"
#include "link/radiolink.h"

// What a block needs of its front end besides the link: the message that refuses a second start.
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

    BlockSequences(RadioLink& link, FrequencyTable& table, IChannelTexts& texts, IBlockHost& host)
        : link_(link), table_(table), texts_(texts), host_(host) {}

    // CMD_READ_FREQ for channel n: 55 AA 04 59 n 00 and the sum.
    void SendReadFrequency(uint8_t n);

    // The read of the first block (first = 1) or the second (first = 17): with the port open,
    // empties the texts of the channel's group and reads its 16 channels.
    void StartBlockRead(uint8_t first);
    // The write of the first block (first = 1) or the second (first = 17): writes the 16
    // channels from their texts. A channel that SendWriteFrequency refuses ends the block (its
    // message, or the conversion error it raises, tells the user why).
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
    IChannelTexts& texts_;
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
