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

void BlockSequences::StartBlockRead(uint8_t first) {
    texts_.ClearGroupOf(first);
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
    SendReadFrequency(readChannel_);
}

void BlockSequences::StartBlockWrite(uint8_t first) {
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
    bool sent = false;
    try {
        sent = table_.SendWriteFrequency(writeChannel_);
    } catch (...) {
        writeActive_ = false;  // a text that does not parse: the error is shown by the caller
        throw;
    }
    if (!sent) writeActive_ = false;
}
