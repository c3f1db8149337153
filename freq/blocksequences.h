#pragma once

#include <QString>
#include <QTimer>
#include <cstdint>

#include "freq/channeltexts.h"
#include "freq/frequencytable.h"
#include "link/radiolink.h"

// What a block needs of its front end besides the link: the message that refuses a second start,
// the one that ends a block its radio no longer answers, and where its progress is shown.
class IBlockHost {
  public:
    virtual ~IBlockHost() = default;
    virtual QString BlockRunningText() const = 0;
    virtual QString BlockNoAnswerText(uint8_t) const { return {}; }
    // The command of channel went out (again, when asked a second time).
    virtual void BlockStep(bool /*write*/, uint8_t /*first*/, uint8_t /*channel*/) {}
    // The block ended: at its stop value (stoppedAt 0), or stopped at that channel.
    virtual void BlockEnded(bool /*write*/, uint8_t /*first*/, uint8_t /*stoppedAt*/) {}
};

// Reads or writes a block of 16 channels one command at a time, each reply sending the next
// command, until the counter of the block reaches its stop value (17 after a block started at
// 1, 33 after one started at 17). The counters count replies; they never look at the channel a
// reply carries (the display does). A reply advances only the block of its kind that is
// running: replies nobody asked for, and replies that come after a block ended, do nothing.
// One block runs at a time: a start while a block runs is refused with a message and touches
// nothing. Each command waits for its reply the answer wait (AnswerWaitMs); a channel not
// answered by then is asked once more, and a second silence ends the block with a message
// naming the channel (the edits already filled stay). After asking again, the first reply is
// the channel's, and the block waits one more answer wait for the reply to the other ask
// before it sends the next channel: that reply, when it comes, is dropped. An OK names no
// channel, so this is the only way to keep it from answering the next write; with it a block
// never has two commands in flight and never skips a channel while its radio answers within
// the answer wait. A block also ends when the port closes.
class BlockSequences {
  public:
    static constexpr uint8_t FirstBlockStart = 1;
    static constexpr uint8_t SecondBlockStart = 17;
    static constexpr int BlockLength = 16;

    BlockSequences(RadioLink& link, FrequencyTable& table, IChannelTexts& texts, IBlockHost& host);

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
    // The same, told the channel the reply carries: a reply that comes even after the wait for
    // the other reply of a channel asked twice is not taken for the next channel's.
    void AdvanceBlockRead(uint8_t replyChannel);
    void AdvanceBlockWriteOnOk();
    void AdvanceBlockWriteOnWritten();

    // The channel whose read was sent last, or the stop value reached; likewise for writes.
    uint8_t ReadSeqChannel() const { return readChannel_; }
    uint8_t WriteSeqChannel() const { return writeChannel_; }
    bool ReadSeqActive() const { return readActive_; }
    bool WriteSeqActive() const { return writeActive_; }
    bool Running() const { return readActive_ || writeActive_; }
    // The port closed: the replies a block waits for are lost with it.
    void PortClosed();
    // How long a step waits for its reply at the port's current settings.
    int StepWaitMs(bool write) const;

  private:
    // Where the current channel's command stands.
    enum class Step {
        Asked,       // sent once, waiting for the reply
        AskedAgain,  // no reply in time: sent a second time
        Settling,    // a reply came after the second ask; waiting for the other one
    };

    void AdvanceWrite();
    // Whether a reply moves the block to its next channel (else it waits for the other reply).
    bool TakeReply(bool write);
    void NextRead(bool replyMissing);
    void NextWrite();
    void SendReadStep();
    void SendWriteStep();
    bool RefusedWhileRunning();
    void StartWait(bool write);
    void OnWaitOver();
    void End(bool write, uint8_t stoppedAt);

    RadioLink& link_;
    FrequencyTable& table_;
    IChannelTexts& texts_;
    IBlockHost& host_;
    QTimer wait_;  // the reply of the step last sent, or the other reply while settling
    Step step_ = Step::Asked;
    uint8_t lateChannel_ = 0;  // a channel asked twice that moved on with one of its replies

    uint8_t readChannel_ = 1;
    uint8_t readStop_ = FirstBlockStart + BlockLength;
    uint8_t readFirst_ = FirstBlockStart;
    bool readActive_ = false;
    uint8_t writeChannel_ = 1;
    uint8_t writeStop_ = FirstBlockStart + BlockLength;
    uint8_t writeFirst_ = FirstBlockStart;
    bool writeActive_ = false;

    // Set while a step's command is being sent. A message box opened by that send (a range
    // message, the port-not-open message) runs a nested event loop; replies handled inside it
    // must not move the block on behind the step's back.
    bool readSending_ = false;
    bool writeSending_ = false;
};
