// The BitBus side of a channel's serial port: sending a request byte by byte, each confirmed
// as gone, and receiving the answer of a point-to-point or an addressed line within its
// waits. One thread (the channel's) makes every call but Interrupt(). No notification
// thread: each wait polls the port until its deadline.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/byte_buffer.h"
#include "transports/serial_port.h"

namespace trelon {

// How long a receive waits, in ms: for the first byte of the answer, for each further byte,
// and at most in all while draining a broken answer.
struct TBBWaits {
    int32_t First = 500;
    int32_t Between = 70;
    int32_t Before = 500;
};

class TBBLine {
  public:
    static constexpr size_t kLineBufSize = 1024;  // the longest answer taken
    static constexpr int kMaxBurstCap = 256;      // the receive ring's size
    // First-byte timeouts in a row that are only counted; every further one reopens the port.
    static constexpr int kMissesBeforeReopen = 11;

    TBBLine(std::string devicePath, int speed, bool rs485);

    // Opens the port at the speed, 8N1, RTS down on RS-485. False with the reason in *error.
    bool Open(std::string* error);
    // Closes and opens the port again; false when it cannot be opened (it stays closed).
    bool Reopen();
    // Ends every wait at once and for good (the channel is going).
    void Interrupt();
    bool Interrupted() const { return interrupted_.load(); }

    // Throws away what has arrived, then writes the bytes one at a time, each confirmed as
    // gone within 16 character times; 1 ms more between bytes with bigBetween. RS-485
    // raises RTS around the bytes and holds it one character time after the last. A closed
    // port is opened first. False when a byte failed; the port has been reopened then.
    bool Send(std::span<const uint8_t> bytes, bool bigBetween);
    // Point to point: a 0, then the payload up to a silence. Fills payload.
    bool ReceiveP2P(const TBBWaits& waits, std::vector<uint8_t>& payload);
    // Addressed: the address byte (earlier bytes skipped), L, 0, L-3 payload bytes, the
    // checksum over L, the 0 and the payload.
    bool ReceiveAddressed(uint8_t address, const TBBWaits& waits, std::vector<uint8_t>& payload);

    int CharTimeMs() const { return charTimeMs_; }
    int MaxBurst() const { return maxBurst_.load(); }
    int MissedAnswers() const { return missedAnswers_; }
    // How often the port was reopened (for tests).
    int Reopens() const { return reopens_.load(); }

  private:
    enum class TGet { Byte, Timeout, Failed };
    TGet GetByte(TSerialPort::TClock::time_point deadline, uint8_t* b);
    TGet FirstByte(int32_t waitMs, uint8_t* b);
    TGet NextByte(int32_t betweenMs, uint8_t* b);
    // A first-byte wait ran out: counted, or once enough are counted, the port reopened.
    void CountMissedAnswer();
    // Reads what the port holds into the ring (at most the ring's room); false on loss.
    bool Pull();
    // With wait: takes bytes until the line has been quiet for Between ms or Before ms have
    // passed. Then empties the ring.
    void Drain(bool wait, const TBBWaits& waits);
    void SetRts(bool on);
    TSerialPort::TClock::time_point After(int64_t ms) const;

    const std::string path_;
    const int speed_;
    const bool rs485_;
    const int charTimeMs_;
    TSerialPort port_;
    TByteBuffer ring_{kChannelBufferCapacity};
    std::atomic<int> maxBurst_{0};
    int missedAnswers_ = 0;
    bool rtsRefused_ = false;
    std::atomic<int> reopens_{0};
    std::atomic<bool> interrupted_{false};
};

}  // namespace trelon
