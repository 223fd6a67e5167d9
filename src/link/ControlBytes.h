#pragma once

namespace kvr::wire {

// Control bytes of the block upload, as the unit and the system exchange them.
constexpr char SOH = 0x01;  // unit: a block follows
constexpr char ETX = 0x03;
constexpr char EOT = 0x04;  // unit: end of the current file
constexpr char ENQ = 0x05;  // unit: a file is about to be sent
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;  // system: send (again)
constexpr char CAN = 0x18;  // system: give up

constexpr int BlockDataBytes = 128;
constexpr int BlockSize = BlockDataBytes + 3;  // number, spare byte, data, checksum

}  // namespace kvr::wire
