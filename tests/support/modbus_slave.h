// An independent Modbus RTU slave (libmodbus) serving a serial device path on its own
// thread, for tests of the server against a real peer.
#pragma once

#include <modbus/modbus.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace trelon::test {

class TModbusSlave {
  public:
    // Opens the path with 8 data bits, the parity ('N', 'E' or 'O'; none is the server's
    // default line format) and 1 stop bit, and starts serving.
    // byteTimeout: the longest pause within a request. libmodbus frames requests by their
    // length and waits this long for a missing byte (500 ms by default), so a request cut
    // short makes it take the next ones for its tail for as long as they come sooner.
    TModbusSlave(const std::string& path, int address, int baud = 19200, char parity = 'N',
                 std::chrono::milliseconds byteTimeout = std::chrono::milliseconds(500));
    ~TModbusSlave();

    // The slave's tables; hold Lock() while touching them from the test.
    modbus_mapping_t* Map() { return map_; }
    std::mutex& Lock() { return lock_; }
    // A silent slave reads requests and answers none.
    void Silent(bool silent) { silent_ = silent; }
    // The next `count` requests go unanswered.
    void SilentFor(int count) { silentFor_ = count; }
    // The next `count` requests are answered as if from `address` (a correct frame of
    // another device).
    void AnswerAs(int address, int count) {
        foreignAddress_ = address;
        foreignFor_ = count;
    }
    int Requests() const { return requests_; }
    bool Connected() const { return connected_; }

  private:
    void Serve();

    modbus_t* ctx_;
    modbus_mapping_t* map_;
    std::mutex lock_;
    std::atomic<bool> stop_{false}, silent_{false}, connected_{false};
    std::atomic<int> requests_{0}, silentFor_{0}, foreignFor_{0}, foreignAddress_{0};
    std::thread thread_;
};

}  // namespace trelon::test
