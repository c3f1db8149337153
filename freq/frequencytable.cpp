#include "freq/frequencytable.h"

#include <algorithm>

#include "freq/freqcodec.h"
#include "link/codes.h"

namespace {
// The packed form of a value that passed its parse, or none when it is out of range or does
// not fit three integer digits (1000.0 MHz).
std::optional<PackedFrequency> CheckedPacking(double mhz) {
    if (!FrequencyInRange(mhz)) return std::nullopt;
    return PackFrequency(mhz);
}
}  // namespace

QString FrequencyTable::TxRangeMessage(uint8_t n) {
    return QStringLiteral("第%1信道发射频率超出允许范围！").arg(int(n));
}

QString FrequencyTable::RxRangeMessage(uint8_t n) {
    return QStringLiteral("第%1信道接收频率超出允许范围！").arg(int(n));
}

QString FrequencyTable::WritingMessage(uint8_t n) {
    return QStringLiteral("设置第%1信道频率").arg(int(n));
}

void FrequencyTable::ShowChannelFrequency(uint8_t channel, const uint8_t* eightBytes) {
    texts_.SetTx(channel, FrequencyText(eightBytes));
    texts_.SetRx(channel, FrequencyText(eightBytes + 4));
}

bool FrequencyTable::SendWriteFrequency(uint8_t n) {
    const double tx = StrToFloat(texts_.TxText(n), separator_);
    const double rx = StrToFloat(texts_.RxText(n), separator_);
    const std::optional<PackedFrequency> txPacked = CheckedPacking(tx);
    if (!txPacked) {
        link_.MessageBox().Show(TxRangeMessage(n));
        return false;
    }
    const std::optional<PackedFrequency> rxPacked = CheckedPacking(rx);
    if (!rxPacked) {
        link_.MessageBox().Show(RxRangeMessage(n));
        return false;
    }
    // 55 AA 0B 58, channel, 4 transmit bytes, 4 receive bytes, sum: 15 bytes.
    link_.SendCommand(CMD_WRITE_FREQ, 9, [&](uint8_t* params) {
        params[0] = n;
        std::copy(txPacked->begin(), txPacked->end(), params + 1);
        std::copy(rxPacked->begin(), rxPacked->end(), params + 5);
    });
    host_.SetMessageLine(WritingMessage(n));
    return true;
}
