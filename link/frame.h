#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <initializer_list>

// A radio frame, in both directions: 55 AA, length L (2 + parameter count), code, L - 2
// parameter bytes, then the 16-bit sum of the L bytes from the length byte on, high byte first.
constexpr uint8_t FRAME_HEAD_1 = 0x55;
constexpr uint8_t FRAME_HEAD_2 = 0xAA;
constexpr int FRAME_BUF_SIZE = 50;

using FrameBuffer = std::array<uint8_t, FRAME_BUF_SIZE>;

// Sum of count bytes, each counted 0-255; 0 for a count of 0.
int FrameSum(const uint8_t* bytes, int count);

// First step of building a frame: header, L and code into buf[0..3].
void WriteFrameHead(uint8_t* buf, uint8_t length, uint8_t code);
// Last step: the sum of buf[2 .. L+1] into buf[L+2], buf[L+3]. Returns the frame size L + 4.
int WriteFrameSum(uint8_t* buf);

// A whole frame as bytes (for the simulated radio and for tests).
QByteArray MakeFrame(uint8_t code, std::initializer_list<uint8_t> params);
QByteArray MakeFrame(uint8_t code, const QByteArray& params);

// Whether bytes[0..] hold a complete frame with a correct sum; avail is the count available.
bool IsValidFrameAt(const uint8_t* bytes, int avail);
