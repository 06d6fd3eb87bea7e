// A BitBus channel on end A of a virtual line and an instrument played by the test on end B
// (it reads the request's bytes and writes hand-written answer bytes), with an owner that
// records the results and settlements it is given.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bb_channel.h"
#include "bb_task.h"
#include "line_device.h"
#include "test_dir.h"
#include "transports/serial_port.h"
#include "virtual_line.h"

namespace trelon {

// Values in failure messages: type code and text (arrays by their type and length).
inline void PrintTo(const TVariant& value, std::ostream* os) {
    *os << "type " << value.Type() << " ";
    if (value.IsArray())
        *os << "array of " << (value.Bounds().empty() ? 0 : value.Bounds()[0].Count);
    else
        try {
            *os << '"' << value.ToText() << '"';
        } catch (const EVariantError&) {
            *os << "(no text)";
        }
}

}  // namespace trelon

namespace trelon::test {

using TBytes = std::vector<uint8_t>;
inline constexpr auto kGuard = std::chrono::seconds(20);

class TFakeOwner : public TBBOwner {
  public:
    struct TReport {
        TChanTask Task;
        TVariant Value;
        TBBResult Result = bbcOK;
    };

    void Report(const TChanTask& task, const TVariant& value, TBBResult result) override;
    void Settle(std::shared_ptr<TBBComMasterChan> channel) override;
    std::shared_ptr<TBBComMasterChan> TakeChannel() override;

    // The next result or settlement given; nothing when none came within the guard.
    std::optional<TReport> NextReport(std::chrono::milliseconds guard = kGuard);
    // The channel settled on (nullptr for none).
    std::optional<TBBComMasterChan*> NextSettle(std::chrono::milliseconds guard = kGuard);
    size_t ReportCount();
    TBBComMasterChan* Channel();
    // The channel settled on, shared (the owner keeps its own reference).
    std::shared_ptr<TBBComMasterChan> SharedChannel();
    void DropChannel();

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<TReport> reports_;
    std::deque<TBBComMasterChan*> settles_;
    size_t reportCount_ = 0;
    std::shared_ptr<TBBComMasterChan> channel_;
};

class ChannelTest : public ::testing::Test {
  protected:
    std::string PortA() const { return line_.Path(TEnd::A).string(); }
    std::string PortB() const { return line_.Path(TEnd::B).string(); }
    // True when nothing holds end A any more.
    bool PortAFree();
    // A channel on end A; fails the test when it cannot be created.
    std::shared_ptr<TBBComMasterChan> OpenChannel(int lineType, int speed = 9600);

    // A request of owner_ with generous waits, one attempt, instrument address 5.
    TChanTask Task(TBBKind kind, int32_t parAddr, TVariant value = {});

    void OpenDevice(int baud = 9600) { device_.Open(baud); }
    // Exactly count bytes, or what came within the guard.
    TBytes DeviceRead(size_t count) { return device_.Read(count); }
    void DeviceWrite(const TBytes& bytes) { device_.Write(bytes); }
    // Waits until the line has handed everything the device wrote to end A.
    void WaitDelivered() { device_.WaitDelivered(); }
    // Checks the owner's next report: its result and, when given, its value.
    void ExpectNextReport(TBBResult result, const std::optional<TVariant>& value = std::nullopt);

    TTestDir dir_{"bbchan"};
    TVirtualLine line_{TLineOptions{.Directory = dir_.Path(), .Word = std::nullopt}};
    TLineDevice device_{line_};
    std::shared_ptr<TFakeOwner> owner_ = std::make_shared<TFakeOwner>();
};

// An answer on an addressed line: address, L, 0, payload, checksum.
TBytes AddressedAnswer(uint8_t address, const TBytes& payload);
// Text bytes with their terminator.
TBytes Text(const std::string& text);

}  // namespace trelon::test
