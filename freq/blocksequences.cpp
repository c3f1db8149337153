#include "freq/blocksequences.h"

#include "link/codes.h"
#include "link/request.h"
#include "platform/handler.h"

namespace {
// Sets a flag for the lifetime of a scope, also when the scope is left by an exception.
class FlagScope {
  public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& flag_;
};
}  // namespace

BlockSequences::BlockSequences(RadioLink& link, FrequencyTable& table, IChannelTexts& texts,
                               IBlockHost& host)
    : link_(link), table_(table), texts_(texts), host_(host) {
    wait_.setSingleShot(true);
    wait_.setTimerType(Qt::PreciseTimer);
    // Asking again may raise (a write whose edit was changed meanwhile to a text that does not
    // parse): shown like any handler's error, never thrown across the timer's signal.
    wait_.callOnTimeout(Guarded(link_.MessageBox(), [this] { OnWaitOver(); }));
}

void BlockSequences::SendReadFrequency(uint8_t n) {
    link_.SendCommand(CMD_READ_FREQ, {n, 0x00});
}

// A read is 8 bytes answered by 15, a write 15 answered by 6.
int BlockSequences::StepWaitMs(bool write) const {
    const ICommDevice& d = link_.Device();
    return AnswerWaitMs(d.Baud(), d.Parity() != ptNoParity, d.PackageInterval(), write ? 15 : 8,
                        write ? 6 : 15);
}

void BlockSequences::StartWait(bool write) {
    wait_.start(StepWaitMs(write));
}

// The first silence asks the same channel again; the second ends the block. While settling,
// the other reply did not come: the block goes on without it.
void BlockSequences::OnWaitOver() {
    const bool write = writeActive_;
    if (!readActive_ && !writeActive_) return;
    if (step_ == Step::Settling) {
        if (write)
            NextWrite();
        else
            NextRead(true);
        return;
    }
    if (step_ == Step::Asked) {
        step_ = Step::AskedAgain;
        if (write)
            SendWriteStep();
        else
            SendReadStep();
        return;
    }
    const uint8_t channel = write ? writeChannel_ : readChannel_;
    End(write, channel);
    link_.MessageBox().Show(host_.BlockNoAnswerText(channel));
}

bool BlockSequences::TakeReply(bool write) {
    if (step_ != Step::AskedAgain) return true;  // the reply, or the other one while settling
    step_ = Step::Settling;
    StartWait(write);
    return false;
}

void BlockSequences::End(bool write, uint8_t stoppedAt) {
    wait_.stop();
    (write ? writeActive_ : readActive_) = false;
    host_.BlockEnded(write, write ? writeFirst_ : readFirst_, stoppedAt);
}

void BlockSequences::PortClosed() {
    if (readActive_) End(false, readChannel_);
    if (writeActive_) End(true, writeChannel_);
}

bool BlockSequences::RefusedWhileRunning() {
    if (!Running()) return false;
    link_.MessageBox().Show(host_.BlockRunningText());
    return true;
}

// The port is checked before the texts are cleared: a read that cannot start loses nothing.
void BlockSequences::StartBlockRead(uint8_t first) {
    if (!link_.PortOpen()) {
        link_.MessageBox().Show(link_.PortNotOpenText());
        return;
    }
    if (RefusedWhileRunning()) return;
    texts_.ClearGroupOf(first);
    readChannel_ = readFirst_ = first;
    readStop_ = uint8_t(first + BlockLength);
    readActive_ = true;
    step_ = Step::Asked;
    lateChannel_ = 0;
    SendReadStep();
}

void BlockSequences::AdvanceBlockRead(uint8_t replyChannel) {
    if (readActive_ && lateChannel_ != 0 && replyChannel == lateChannel_) {
        lateChannel_ = 0;
        return;
    }
    AdvanceBlockRead();
}

void BlockSequences::AdvanceBlockRead() {
    if (!readActive_ || readSending_ || !TakeReply(false)) return;
    NextRead(false);
}

// replyMissing: the channel was asked twice and only one reply came; the other may still come.
void BlockSequences::NextRead(bool replyMissing) {
    lateChannel_ = replyMissing ? readChannel_ : 0;
    step_ = Step::Asked;
    ++readChannel_;
    if (readChannel_ == readStop_) {
        End(false, 0);
        return;
    }
    SendReadStep();
}

void BlockSequences::SendReadStep() {
    FlagScope sending(readSending_);
    wait_.stop();
    SendReadFrequency(readChannel_);
    if (!link_.PortOpen()) {  // nothing went out: no reply will come
        if (readActive_) End(false, readChannel_);
        return;
    }
    host_.BlockStep(false, readFirst_, readChannel_);
    StartWait(false);
}

void BlockSequences::StartBlockWrite(uint8_t first) {
    if (RefusedWhileRunning()) return;
    writeChannel_ = writeFirst_ = first;
    writeStop_ = uint8_t(first + BlockLength);
    writeActive_ = true;
    step_ = Step::Asked;
    SendWriteStep();
}

void BlockSequences::AdvanceBlockWriteOnOk() {
    AdvanceWrite();
}

void BlockSequences::AdvanceBlockWriteOnWritten() {
    AdvanceWrite();
}

void BlockSequences::AdvanceWrite() {
    if (!writeActive_ || writeSending_ || !TakeReply(true)) return;
    NextWrite();
}

void BlockSequences::NextWrite() {
    step_ = Step::Asked;
    ++writeChannel_;
    if (writeChannel_ == writeStop_) {
        End(true, 0);
        return;
    }
    SendWriteStep();
}

void BlockSequences::SendWriteStep() {
    FlagScope sending(writeSending_);
    wait_.stop();
    bool sent = false;
    try {
        sent = table_.SendWriteFrequency(writeChannel_);
    } catch (...) {
        // A text that does not parse: the error is shown by the caller.
        if (writeActive_) End(true, writeChannel_);
        throw;
    }
    // Refused, or nothing went out because the port is closed: no reply will come.
    if (!sent || !link_.PortOpen()) {
        if (writeActive_) End(true, writeChannel_);
        return;
    }
    host_.BlockStep(true, writeFirst_, writeChannel_);
    StartWait(true);
}
