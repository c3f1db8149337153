#pragma once

#include <cstdint>

// The command and reply codes as the simulated radio knows them: its own copy, apart from the
// tool's protocol table, so a wrong code on one side fails against the other.
namespace simcodes {

constexpr uint8_t CMD_SET_CHANNEL = 0x07;
constexpr uint8_t CMD_SET_AIR_RATE = 0x20;
constexpr uint8_t CMD_READ_AIR_RATE = 0x23;
constexpr uint8_t CMD_READ_CHANNEL = 0x24;
constexpr uint8_t CMD_DETECT = 0x27;
constexpr uint8_t CMD_SET_SERIAL = 0x28;
constexpr uint8_t CMD_SET_POWER = 0x33;
constexpr uint8_t CMD_FREQ_UP_1K = 0x51;
constexpr uint8_t CMD_FREQ_DOWN_1K = 0x52;
constexpr uint8_t CMD_READ_POWER = 0x53;
constexpr uint8_t CMD_WRITE_FREQ = 0x58;
constexpr uint8_t CMD_READ_FREQ = 0x59;
constexpr uint8_t CMD_TEST_RX = 0x66;
constexpr uint8_t CMD_TEST_CARRIER = 0x67;
constexpr uint8_t CMD_TEST_STOP = 0x68;
constexpr uint8_t CMD_TEST_01 = 0x69;
constexpr uint8_t CMD_FREQ_UP_100 = 0x71;
constexpr uint8_t CMD_FREQ_DOWN_100 = 0x72;
constexpr uint8_t CMD_SET_MODE = 0x81;
constexpr uint8_t CMD_SET_FRAME_HEAD = 0x82;
constexpr uint8_t CMD_AIR_SET_CHANNEL = 0x96;

constexpr uint8_t RPL_OK = 0x20;
constexpr uint8_t RPL_AIR_RATE = 0x23;
constexpr uint8_t RPL_CHANNEL = 0x24;
constexpr uint8_t RPL_DETECT = 0x27;
constexpr uint8_t RPL_POWER = 0x53;
constexpr uint8_t RPL_FREQ_WRITTEN = 0x58;
constexpr uint8_t RPL_FREQ = 0x59;

}  // namespace simcodes
