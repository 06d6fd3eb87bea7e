// The receiving side of one TFTP read, free of I/O: it takes the datagrams that arrive, keeps
// the file's bytes and says what to send back. Only the block after the last one written is
// written (a repeat is acknowledged again, a block beyond a gap is ignored), and a file
// larger than the cap fails the read, so an endless stream cannot grow without bound.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "transports/tftp/tftp_packets.h"

namespace trelon {

inline constexpr size_t kMaxTftpTransfer = 64 * 1024;

struct TTftpStep {
    TBytes Send;                         // to send back (an acknowledgement or an error packet)
    std::optional<std::string> Failure;  // the read fails with this text (after sending)
    bool Advanced = false;               // a new block was written
    bool Finished = false;               // the read is over
};

class TTftpReadState {
  public:
    explicit TTftpReadState(size_t capacity = kMaxTftpTransfer) : capacity_(capacity) {}

    // One datagram without its relay header.
    TTftpStep Accept(std::span<const uint8_t> datagram);

    // The last block (shorter than 512 bytes) has been written.
    bool LastReceived() const { return lastReceived_; }
    const TBytes& File() const { return file_; }

  private:
    TTftpStep AcceptData(const TTftpPacket& p);

    const size_t capacity_;
    TBytes file_;
    uint16_t lastWritten_ = 0;
    bool lastReceived_ = false;
};

}  // namespace trelon
