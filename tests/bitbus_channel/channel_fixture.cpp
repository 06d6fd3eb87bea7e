/*
 * Implements the channel test fixture. TFakeOwner records reports and settlements under one mutex
 * and wakes waiters through one condition variable, so a test thread can block in NextReport or
 * NextSettle until the channel's own thread calls Report or Settle. ChannelTest opens channels on
 * end A, builds tasks for owner_ and checks reports. AddressedAnswer and Text build the bytes the
 * test writes as the instrument.
 */
#include "channel_fixture.h"

#include <algorithm>

namespace trelon::test {

// reports_ shrinks as NextReport takes entries, while reportCount_ counts every report ever made.
// notify_all wakes waiters of either kind.
void TFakeOwner::Report(const TChanTask& task, const TVariant& value, TBBResult result) {
    std::lock_guard lock(mutex_);
    reports_.push_back({task, value, result});
    ++reportCount_;
    cv_.notify_all();
}

// The raw pointer records which channel was settled on, nullptr included, while channel_ keeps
// shared ownership until TakeChannel or DropChannel.
void TFakeOwner::Settle(std::shared_ptr<TBBComMasterChan> channel) {
    std::lock_guard lock(mutex_);
    settles_.push_back(channel.get());
    channel_ = std::move(channel);
    cv_.notify_all();
}

std::shared_ptr<TBBComMasterChan> TFakeOwner::TakeChannel() {
    std::lock_guard lock(mutex_);
    // Leaves nullptr behind, so a second call returns null.
    return std::exchange(channel_, nullptr);
}

std::optional<TFakeOwner::TReport> TFakeOwner::NextReport(std::chrono::milliseconds guard) {
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wakeups. wait_for returns false only if the queue is still
    // empty once the guard has passed. Reports come out in the order they were given.
    if (!cv_.wait_for(lock, guard, [&] { return !reports_.empty(); })) return std::nullopt;
    TReport r = std::move(reports_.front());
    reports_.pop_front();
    return r;
}

std::optional<TBBComMasterChan*> TFakeOwner::NextSettle(std::chrono::milliseconds guard) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, guard, [&] { return !settles_.empty(); })) return std::nullopt;
    TBBComMasterChan* c = settles_.front();
    settles_.pop_front();
    return c;
}

size_t TFakeOwner::ReportCount() {
    std::lock_guard lock(mutex_);
    return reportCount_;
}

TBBComMasterChan* TFakeOwner::Channel() {
    std::lock_guard lock(mutex_);
    return channel_.get();
}

std::shared_ptr<TBBComMasterChan> TFakeOwner::SharedChannel() {
    std::lock_guard lock(mutex_);
    return channel_;
}

void TFakeOwner::DropChannel() {
    std::lock_guard lock(mutex_);
    channel_.reset();
}

bool ChannelTest::PortAFree() {
    TSerialPort probe;
    // Opening end A succeeds only when no channel still holds it.
    return probe.Open(PortA());
}

std::shared_ptr<TBBComMasterChan> ChannelTest::OpenChannel(int lineType, int speed) {
    std::string error;
    auto channel = TBBComMasterChan::Create(PortA(), speed, lineType, &error);
    EXPECT_TRUE(channel) << error;
    return channel;
}

TChanTask ChannelTest::Task(TBBKind kind, int32_t parAddr, TVariant value) {
    TChanTask task;
    task.Owner = owner_;
    task.Kind = kind;
    task.BBAddr = 5;
    task.ParAddr = parAddr;
    task.Retries = 1;
    task.Before = 3000;
    task.Between = 1000;  // a loaded machine may pause a reader that long
    task.Value = std::move(value);
    return task;
}

// A missing report stops this helper via ASSERT before the dereferences below.
void ChannelTest::ExpectNextReport(TBBResult result, const std::optional<TVariant>& value) {
    auto report = owner_->NextReport();
    ASSERT_TRUE(report) << "no report";
    EXPECT_EQ(report->Result, result);
    if (value) {
        EXPECT_EQ(report->Value, *value);
    }
}

TBytes AddressedAnswer(uint8_t address, const TBytes& payload) {
    // L counts the payload plus 3: the L byte itself, the 0 and the checksum.
    TBytes out{address, uint8_t(payload.size() + 3), 0};
    for (uint8_t b : payload) out.push_back(b);
    // The checksum worked out here rather than taken from the codec under test: the XOR of
    // every byte after the address, negated.
    uint8_t x = 0;
    // The address is left out. For payload {0} the bytes after it are 4, 0, 0, the XOR is 4 and
    // the checksum 0 - 4 is 0xFC.
    for (size_t i = 1; i < out.size(); ++i) x ^= out[i];
    out.push_back(uint8_t(0 - x));
    return out;
}

TBytes Text(const std::string& text) {
    TBytes bytes(text.begin(), text.end());
    // The terminator 0 that the instrument ends each text with.
    bytes.push_back(0);
    return bytes;
}

}  // namespace trelon::test
