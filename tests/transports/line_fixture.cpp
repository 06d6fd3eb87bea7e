/*
 * Sets up serial transports that read their settings from com.ini in the test directory, and
 * builds RS-232 and RS-485 property arrays for port A. Send queues a request on a transport as a
 * task of the recording master, and Answer waits for the task to come back. LineTime and Pattern
 * give the line time and the bytes that tests expect for an answer.
 */
#include "line_fixture.h"

#include <fstream>
#include <sstream>

#include "transports/serial_transports.h"

namespace trelon::test {

namespace {

// Answer throws when no task comes back within this time, so a transport that hangs fails the test
// instead of blocking it.
constexpr auto kGuard = std::chrono::seconds(20);

}  // namespace

LineTest::LineTest() {
    RegisterSerialTransports(Factory(), TComSettings{(dir_ / "com.ini").string()});
    master_ = TRecordingMaster::CreateIn(Factory());
}

LineTest::~LineTest() {
    device_.Close();
    master_.reset();
}

TVariant LineTest::RS232Props(int speedCode, int32_t answerTimeout, int32_t minGapUnit,
                              int flow) const {
    return TVariant::Array(
        vtVariant, {TVariant(int32_t(tkRS232)), TVariant(PortA()), TVariant(speedCode),
                    TVariant(flow), TVariant(answerTimeout), TVariant(minGapUnit), TVariant(1)});
}

TVariant LineTest::RS485Props(int speedCode, int32_t answerTimeout, int32_t minGapUnit) const {
    return TVariant::Array(
        vtVariant, {TVariant(int32_t(tkRS485)), TVariant(PortA()), TVariant(speedCode),
                    TVariant(answerTimeout), TVariant(minGapUnit), TVariant(1), TVariant(0)});
}

void LineTest::WriteComSettings(const std::string& lines) {
    // Each call replaces the whole file with a single [Com] section holding the given lines.
    std::ofstream(dir_ / "com.ini") << "[Com]\n" << lines << "\n";
}

std::shared_ptr<TComTransport> LineTest::Transport(int32_t id) {
    return std::dynamic_pointer_cast<TComTransport>(Factory().FindTransport(id));
}

void LineTest::Send(int32_t transportID, const TBytes& request, int32_t lineFormat,
                    bool needAnswer) {
    std::shared_ptr<TComTransport> t = Transport(transportID);
    ASSERT_TRUE(t) << "no transport " << transportID;
    TTransportTaskPtr task = master_->Request(*t, request);
    task->LineFormat = lineFormat;
    task->NeedAnswer = needAnswer;
    ASSERT_TRUE(t->AddTask(task));
}

TRecordingMaster::TAnswer LineTest::Answer() {
    std::optional<TRecordingMaster::TAnswer> a = master_->Next(kGuard);
    if (!a) throw std::runtime_error("the transport gave no task back");
    return std::move(*a);
}

std::chrono::microseconds LineTime(size_t chars, int baud) {
    // Ten bits per character, multiplied before the division so precision is kept. For example, 2
    // characters at 1200 baud give 2 * 10 * 1000000 / 1200 = 16666 µs, with the remainder
    // truncated.
    return std::chrono::microseconds(int64_t(chars) * 10 * 1'000'000 / baud);
}

TBytes Pattern(size_t count, uint8_t first) {
    TBytes b(count);
    // The byte wraps, so first 0xFF with count 3 gives FF 00 01.
    for (size_t i = 0; i < count; ++i) b[i] = uint8_t(first + i);
    return b;
}

}  // namespace trelon::test
