/*
 * Builds and checks frames around the length byte L at offset 2, which fixes where the sum lies
 * and where the frame ends. The head has to be written first, then the parameters, then the sum,
 * because WriteFrameSum reads L back from the buffer.
 */
#include "link/frame.h"

int FrameSum(const uint8_t* bytes, int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += bytes[i];
    return sum;
}

void WriteFrameHead(uint8_t* buf, uint8_t length, uint8_t code) {
    buf[0] = FRAME_HEAD_1;
    buf[1] = FRAME_HEAD_2;
    buf[2] = length;
    buf[3] = code;
}

int WriteFrameSum(uint8_t* buf) {
    const int length = buf[2];
    // Code 0x07 without parameters: L is 2, the sum 0x02 + 0x07 = 0x0009, the frame 55 AA 02 07 00
    // 09.
    const int sum = FrameSum(buf + 2, length);
    buf[length + 2] = uint8_t((sum >> 8) & 0xFF);
    buf[length + 3] = uint8_t(sum & 0xFF);
    return length + 4;
}

QByteArray MakeFrame(uint8_t code, const QByteArray& params) {
    QByteArray frame(params.size() + 6, '\0');
    auto* buf = reinterpret_cast<uint8_t*>(frame.data());
    // L is one byte and counts itself and the code, which leaves room for at most 253 parameters.
    WriteFrameHead(buf, uint8_t(params.size() + 2), code);
    std::copy(params.begin(), params.end(), frame.begin() + 4);
    WriteFrameSum(buf);
    return frame;
}

QByteArray MakeFrame(uint8_t code, std::initializer_list<uint8_t> params) {
    QByteArray bytes;
    for (uint8_t b : params) bytes.append(char(b));
    return MakeFrame(code, bytes);
}

bool IsValidFrameAt(const uint8_t* bytes, int avail) {
    if (avail < 4 || bytes[0] != FRAME_HEAD_1 || bytes[1] != FRAME_HEAD_2) return false;
    const int length = bytes[2];
    // Has to precede the sum, which reads as far as L says.
    if (length + 4 > avail) return false;
    const int sum = FrameSum(bytes + 2, length);
    return bytes[length + 2] == ((sum >> 8) & 0xFF) && bytes[length + 3] == (sum & 0xFF);
}
