// TFTP packets of a read in mode "octet", bytes in and bytes out, with no I/O.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace trelon {

using TBytes = std::vector<uint8_t>;

inline constexpr size_t kTftpBlockSize = 512;
inline constexpr uint16_t kTftpOpRead = 1;
inline constexpr uint16_t kTftpOpData = 3;
inline constexpr uint16_t kTftpOpAck = 4;
inline constexpr uint16_t kTftpOpError = 5;

// "=" and every request byte as two upper-case hexadecimal digits: 1, 3, 0, 10 -> "=0103000A".
std::string RequestFileName(std::span<const uint8_t> request);

// 0, 1, name, 0, "octet", 0.
TBytes TftpReadRequest(const std::string& name);
// 0, 4, block high, block low.
TBytes TftpAck(uint16_t block);
// 0, 5, code high, code low, message, 0.
TBytes TftpErrorPacket(uint16_t code, const std::string& message);

enum class TTftpPacketKind { Short, Data, Error, Other };

struct TTftpPacket {
    TTftpPacketKind Kind = TTftpPacketKind::Short;
    uint16_t Opcode = 0;
    uint16_t Block = 0;                // Data: the block number; Error: the error code
    std::span<const uint8_t> Payload;  // Data: the data bytes; Error: the message bytes
};

// What a received datagram (relay header already removed) is. Fewer than 4 bytes: Short.
TTftpPacket ParseTftpPacket(std::span<const uint8_t> datagram);

}  // namespace trelon
