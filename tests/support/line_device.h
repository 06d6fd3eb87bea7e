// The test's own port on end B of a virtual line, playing the device: it reads exactly the
// bytes it expects, writes answers at once and can wait until the line carried them to A.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "transports/serial_port.h"
#include "virtual_line.h"

namespace trelon::test {

class TLineDevice {
  public:
    using TClock = TSerialPort::TClock;
    static constexpr auto kGuard = std::chrono::seconds(20);

    explicit TLineDevice(TVirtualLine& line) : line_(line) {}
    ~TLineDevice() { Close(); }
    // Opens end B at the baud rate; fails the test when it cannot.
    void Open(int baud);
    void Close() { port_.Close(); }
    // Exactly count bytes, or what came within the guard.
    std::vector<uint8_t> Read(size_t count);
    // Writes the bytes at once; the moment just before the write.
    TClock::time_point Write(const std::vector<uint8_t>& bytes);
    // Waits until the line has handed everything written to end A (delivered or lost);
    // false when it did not within the guard.
    bool WaitDelivered();

  private:
    TVirtualLine& line_;
    TSerialPort port_;
    uint64_t written_ = 0;
};

}  // namespace trelon::test
