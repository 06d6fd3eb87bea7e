/*
 * Builds request frames for the rig's request service and decodes the answers into words, floats
 * and exception codes, with no serial line. Every request goes through Exchange, which appends the
 * CRC and hands the frame, the bench's Now and the rig's devices to Service.Serve. The read
 * helpers build on Read, and the write helpers on Exchange through Outcome. Model time moves only
 * when a test calls Pass, so commands and requests act at the same Now.
 */
#include "rig_bench.h"

#include <bit>

#include "flow_simulator_map.h"

namespace trelon::rig::test {

TRigBench::TRigBench() = default;

void TRigBench::Command(const std::string& line) {
    // The command runs through Service.With at the bench's current model time. A refusal fails the
    // test, but only returns from this function.
    TCommandOutcome outcome = Service.With(Now, [&](TRig& rig) { return RunCommand(line, rig); });
    ASSERT_FALSE(outcome.Error) << line << ": " << outcome.Text;
}

std::optional<TBytes> TRigBench::Exchange(TBytes request) {
    AppendCrc(request);
    // The answer's Delay is dropped here; tests that need it call Serve themselves.
    auto answer = Service.Serve(request, Now, Rig.Devices());
    if (!answer) return std::nullopt;
    return answer->Bytes;
}

TImrStatus ImrStatus(TRigBench& bench) {
    auto words = bench.Read(bench.Rig.Simulator().Address(), 4, imr::kStatus, 3);
    // A failed read, already reported by Read, gives an all-zero status.
    return words.size() == 3 ? TImrStatus{words[0], words[1], words[2]} : TImrStatus{};
}

int ExceptionOf(const TBytes& answer) {
    // An exception frame is address, function with bit 0x80, then code: {1, 0x84, 4} gives 4. A
    // normal or shorter answer gives 0.
    return answer.size() >= 3 && answer[1] & 0x80 ? answer[2] : 0;
}

std::vector<std::uint16_t> TRigBench::Read(std::uint8_t address, std::uint8_t function,
                                           std::uint16_t start, std::uint16_t count) {
    auto answer = Exchange({address, function, static_cast<std::uint8_t>(start >> 8),
                            static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(count >> 8),
                            static_cast<std::uint8_t>(count)});
    std::vector<std::uint16_t> words;
    // A full answer is address, function, byte count, 2·count data bytes and two CRC bytes: for
    // count 2 that is 5 + 4 = 9 bytes.
    if (!answer || ExceptionOf(*answer) || answer->size() != 5u + 2 * count) {
        ADD_FAILURE() << "no register answer from " << int{address} << " at " << start;
        return words;
    }
    for (std::size_t i = 0; i < count; ++i)
        words.push_back(
            static_cast<std::uint16_t>((*answer)[3 + 2 * i] << 8 | (*answer)[4 + 2 * i]));
    return words;
}

std::uint32_t TRigBench::ReadU32(std::uint8_t address, std::uint8_t function, std::uint16_t start) {
    auto words = Read(address, function, start, 2);
    // The high word comes first: {0x0001, 0x0002} gives 0x00010002. A failed read gives 0.
    return words.size() == 2 ? std::uint32_t{words[0]} << 16 | words[1] : 0;
}

float TRigBench::ReadFloat(std::uint8_t address, std::uint8_t function, std::uint16_t start) {
    return std::bit_cast<float>(ReadU32(address, function, start));
}

std::uint16_t TRigBench::ReadWord(std::uint8_t address, std::uint8_t function,
                                  std::uint16_t start) {
    auto words = Read(address, function, start, 1);
    // 0xFFFF marks a failed read, after Read has already failed the test.
    return words.empty() ? 0xFFFF : words[0];
}

namespace {

// -1 means no answer, as under a silent or dropoff fault; otherwise it is the exception code, with
// 0 for success.
int Outcome(const std::optional<TBytes>& answer) {
    if (!answer) return -1;
    return ExceptionOf(*answer);
}

}  // namespace

int TRigBench::WriteWord(std::uint8_t address, std::uint16_t start, std::uint16_t value) {
    return Outcome(Exchange(
        {address, 6, static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start),
         static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}));
}

int TRigBench::WriteWords(std::uint8_t address, std::uint16_t start,
                          std::vector<std::uint16_t> values) {
    auto count = static_cast<std::uint16_t>(values.size());
    // The byte count is twice the word count: 4 for WriteU32's two words.
    TBytes request{address,
                   16,
                   static_cast<std::uint8_t>(start >> 8),
                   static_cast<std::uint8_t>(start),
                   static_cast<std::uint8_t>(count >> 8),
                   static_cast<std::uint8_t>(count),
                   static_cast<std::uint8_t>(2 * count)};
    for (std::uint16_t value : values) {
        request.push_back(static_cast<std::uint8_t>(value >> 8));
        request.push_back(static_cast<std::uint8_t>(value));
    }
    return Outcome(Exchange(request));
}

int TRigBench::WriteU32(std::uint8_t address, std::uint16_t start, std::uint32_t value) {
    // The high word goes first, matching ReadU32 and ReadFloat.
    return WriteWords(address, start,
                      {static_cast<std::uint16_t>(value >> 16), static_cast<std::uint16_t>(value)});
}

int TRigBench::WriteFloat(std::uint8_t address, std::uint16_t start, float value) {
    return WriteU32(address, start, std::bit_cast<std::uint32_t>(value));
}

int TRigBench::WriteCoil(std::uint8_t address, std::uint16_t start, bool value) {
    // Function 5 encodes on as 0xFF00 and off as 0x0000.
    return Outcome(Exchange({address, 5, static_cast<std::uint8_t>(start >> 8),
                             static_cast<std::uint8_t>(start),
                             value ? std::uint8_t{0xFF} : std::uint8_t{0}, 0}));
}

}  // namespace trelon::rig::test
