// A serial transport on one end of a virtual line and a scripted device on the other: the
// test plays the device with a port of its own, and a recording master collects what the
// transport hands back, with the moment it came.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/model/server_factory.h"
#include "line_device.h"
#include "logged_factory.h"
#include "recording_master.h"
#include "test_dir.h"
#include "transports/com_transport.h"
#include "transports/serial_port.h"
#include "virtual_line.h"

namespace trelon::test {

using TClock = std::chrono::steady_clock;
using TBytes = std::vector<uint8_t>;

// 8 data bits, no parity, one stop bit.
inline constexpr int32_t kFormat8N1 = 3;

// The serial side of a task given back: its answer time-out and byte gap.
inline const TComTransportTask& Com(const TRecordingMaster::TAnswer& answer) {
    return dynamic_cast<const TComTransportTask&>(*answer.Task);
}

class LineTest : public ::testing::Test {
  protected:
    LineTest();
    ~LineTest() override;

    // Props of the transport on end A.
    TVariant RS232Props(int speedCode, int32_t answerTimeout = 1000, int32_t minGapUnit = 0,
                        int flow = 0) const;
    TVariant RS485Props(int speedCode, int32_t answerTimeout = 1000, int32_t minGapUnit = 0) const;
    std::string PortA() const { return line_.Path(TEnd::A).string(); }
    std::string PortB() const { return line_.Path(TEnd::B).string(); }

    // The "Com" section the next transports read.
    void WriteComSettings(const std::string& lines);

    TServerFactory& Factory() { return factory_.Factory(); }
    std::shared_ptr<TComTransport> Transport(int32_t id);
    // Queues a request on the transport, for the recording master.
    void Send(int32_t transportID, const TBytes& request, int32_t lineFormat = kFormat8N1,
              bool needAnswer = true);
    TRecordingMaster::TAnswer Answer();

    // The device on end B.
    void OpenDevice(int baud) { device_.Open(baud); }
    TBytes DeviceRead(size_t count) { return device_.Read(count); }
    // Writes the bytes at once; the moment just before the write.
    TClock::time_point DeviceWrite(const TBytes& bytes) { return device_.Write(bytes); }
    // Waits until the line has carried everything the device wrote.
    void WaitDeviceBytesDelivered() {
        ASSERT_TRUE(device_.WaitDelivered()) << "the line did not carry the device's bytes";
    }

    std::string Log() { return factory_.Log(); }
    int Count(const std::string& text) { return factory_.Count(text); }

    TTestDir dir_{"transports"};
    TVirtualLine line_{TLineOptions{.Directory = dir_.Path(), .Word = std::nullopt}};
    TLoggedFactory factory_{dir_};
    std::shared_ptr<TRecordingMaster> master_;
    TLineDevice device_{line_};
};

// Time of n characters of 10 bits at the baud rate.
std::chrono::microseconds LineTime(size_t chars, int baud);
TBytes Pattern(size_t count, uint8_t first = 0x10);

}  // namespace trelon::test
