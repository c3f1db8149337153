#pragma once

#include <QByteArray>
#include <cstdint>
#include <initializer_list>

// The radio's side of the frame format, written apart from the tool's link code so that a
// fault in either one shows up on the line: 55 AA, length L (2 + parameter count), code,
// L - 2 parameters, then the sum of the L bytes from the length byte on, high byte first.
namespace SimFrame {

constexpr uint8_t HEAD_1 = 0x55;
constexpr uint8_t HEAD_2 = 0xAA;

QByteArray Make(uint8_t code, const QByteArray& params);
QByteArray Make(uint8_t code, std::initializer_list<uint8_t> params);

// Whether bytes[0..avail) begin with a complete frame whose sum is right.
bool IsValidAt(const uint8_t* bytes, int avail);

}  // namespace SimFrame
