/*
 * Builds frames for the radio's side of the line and checks received bytes against the same layout
 * and sum, so a change to either must be matched in the other.
 */
#include "sim/simframe.h"

namespace SimFrame {
namespace {

unsigned SumOf(const uint8_t* from, int count) {
    unsigned sum = 0;
    for (const uint8_t* p = from; p != from + count; ++p) sum += *p;
    return sum;
}

}  // namespace

QByteArray Make(uint8_t code, const QByteArray& params) {
    QByteArray frame;
    frame.reserve(params.size() + 6);
    frame.append(char(HEAD_1)).append(char(HEAD_2));
    // The length is one byte, so params may hold at most 253 bytes. Code 0x20 without parameters
    // gives 55 AA 02 20 00 22.
    frame.append(char(params.size() + 2)).append(char(code)).append(params);
    const unsigned sum =
        SumOf(reinterpret_cast<const uint8_t*>(frame.constData()) + 2, int(frame.size()) - 2);
    frame.append(char(sum >> 8)).append(char(sum & 0xFF));
    return frame;
}

QByteArray Make(uint8_t code, std::initializer_list<uint8_t> params) {
    QByteArray bytes;
    for (uint8_t b : params) bytes.append(char(b));
    return Make(code, bytes);
}

bool IsValidAt(const uint8_t* bytes, int avail) {
    if (avail < 4 || bytes[0] != HEAD_1 || bytes[1] != HEAD_2) return false;
    const int length = bytes[2];
    // The length byte must be read before the total size is known. Bytes after the frame are
    // ignored.
    if (avail < length + 4) return false;
    const unsigned sum = SumOf(bytes + 2, length);
    return bytes[length + 2] == uint8_t(sum >> 8) && bytes[length + 3] == uint8_t(sum);
}

}  // namespace SimFrame
