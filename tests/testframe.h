#pragma once

#include <QByteArray>
#include <cstdint>
#include <initializer_list>

// A frame built for a test whose bytes depend on the test's data (a channel number in a
// loop, packed digits): 55 AA, L, code, parameters, then the 16-bit sum of the L bytes from
// L on, high byte first. Written here, apart from the tool's and the simulator's frame code;
// fixed frames in tests are hex literals.
inline QByteArray TestFrame(uint8_t code, const QByteArray& params) {
    QByteArray frame = QByteArray::fromHex("55AA");
    frame.append(char(params.size() + 2)).append(char(code)).append(params);
    int sum = 0;
    for (qsizetype i = 2; i < frame.size(); ++i) sum += uint8_t(frame[i]);
    frame.append(char((sum >> 8) & 0xFF)).append(char(sum & 0xFF));
    return frame;
}

inline QByteArray TestFrame(uint8_t code, std::initializer_list<uint8_t> params) {
    QByteArray bytes;
    for (uint8_t b : params) bytes.append(char(b));
    return TestFrame(code, bytes);
}

// A fixed frame or package written out in hex, blanks between the bytes allowed.
inline QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
