#include "freq/blocksequences.h"

#include "link/codes.h"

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

void BlockSequences::SendReadFrequency(uint8_t n) {
    link_.SendCommand(CMD_READ_FREQ, {n, 0x00});
}

bool BlockSequences::Running() const {
    return (readActive_ || writeActive_) && lastStep_.isValid() && lastStep_.elapsed() < StuckMs;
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
    writeActive_ = false;  // a stuck write is abandoned
    readChannel_ = first;
    readStop_ = uint8_t(first + BlockLength);
    readActive_ = true;
    SendReadStep();
}

void BlockSequences::AdvanceBlockRead() {
    if (!readActive_ || readSending_) return;
    ++readChannel_;
    if (readChannel_ == readStop_) {
        readActive_ = false;
        return;
    }
    SendReadStep();
}

void BlockSequences::SendReadStep() {
    FlagScope sending(readSending_);
    lastStep_.start();
    SendReadFrequency(readChannel_);
    if (!link_.PortOpen()) readActive_ = false;  // nothing went out: no reply will come
}

void BlockSequences::StartBlockWrite(uint8_t first) {
    if (RefusedWhileRunning()) return;
    readActive_ = false;  // a stuck read is abandoned
    writeChannel_ = first;
    writeStop_ = uint8_t(first + BlockLength);
    writeActive_ = true;
    SendWriteStep();
}

void BlockSequences::AdvanceBlockWriteOnOk() {
    AdvanceWrite();
}

void BlockSequences::AdvanceBlockWriteOnWritten() {
    AdvanceWrite();
}

void BlockSequences::AdvanceWrite() {
    if (!writeActive_ || writeSending_) return;
    ++writeChannel_;
    if (writeChannel_ == writeStop_) {
        writeActive_ = false;
        return;
    }
    SendWriteStep();
}

void BlockSequences::SendWriteStep() {
    FlagScope sending(writeSending_);
    lastStep_.start();
    bool sent = false;
    try {
        sent = table_.SendWriteFrequency(writeChannel_);
    } catch (...) {
        writeActive_ = false;  // a text that does not parse: the error is shown by the caller
        throw;
    }
    // Refused, or nothing went out because the port is closed: no reply will come.
    if (!sent || !link_.PortOpen()) writeActive_ = false;
}
