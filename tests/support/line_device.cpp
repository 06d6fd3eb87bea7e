/*
 * Drives end B of a virtual line as the device, with every wait bounded by kGuard. Read collects
 * bytes up to a count, Write sends them and adds to written_, and WaitDelivered compares written_
 * with the line's B-to-A counters.
 */
#include "line_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

namespace trelon::test {

void TLineDevice::Open(int baud) {
    // On failure, ASSERT_* returns from Open only, so the calling test keeps running unless it
    // checks for a fatal failure.
    ASSERT_TRUE(port_.Open(line_.Path(TEnd::B).string())) << port_.Error();
    ASSERT_EQ(port_.SetSpeed(baud, false), TPortStatus::Ok) << port_.Error();
}

std::vector<uint8_t> TLineDevice::Read(size_t count) {
    std::vector<uint8_t> got;
    const auto deadline = TClock::now() + kGuard;
    while (got.size() < count) {
        if (port_.WaitInput(deadline) != TPortStatus::Ok) break;
        uint8_t buffer[256];
        size_t n = 0;
        // Asks for at most what is still missing, so no byte beyond count is consumed: for count
        // 300, it reads up to 256, then up to 44.
        if (port_.Read(std::span(buffer).first(std::min(sizeof buffer, count - got.size())), &n) !=
            TPortStatus::Ok)
            break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

TLineDevice::TClock::time_point TLineDevice::Write(const std::vector<uint8_t>& bytes) {
    const auto at = TClock::now();
    EXPECT_EQ(port_.WriteAll(bytes, at + kGuard), TPortStatus::Ok) << port_.Error();
    written_ += bytes.size();
    return at;
}

bool TLineDevice::WaitDelivered() {
    const auto deadline = TClock::now() + kGuard;
    for (;;) {
        const TPathCounters c = line_.Counters(TDirection::BtoA);
        if (c.DeliveredBytes + c.LostBytes >= written_) return true;
        if (TClock::now() >= deadline) return false;
        line_.WaitFrame(TDirection::BtoA, std::chrono::milliseconds(50));
    }
}

}  // namespace trelon::test
