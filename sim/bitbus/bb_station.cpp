#include "bb_station.h"

namespace trelon::bbsim {

namespace {

// Damages an answer as the corrupt knob says: the checksum (RS-232 has none, so its
// leading zero) or the first payload byte.
void Damage(TLineKind line, TCorruption kind, TBytes& bytes) {
    if (kind == TCorruption::Checksum)
        bytes[line == TLineKind::RS232 ? 0 : bytes.size() - 1] ^= 0xFF;
    else
        bytes[line == TLineKind::RS232 ? 1 : 3] ^= 0xFF;
}

}  // namespace

std::vector<TOutput> ServeRequest(TLineKind line, TBBInstrument& instrument,
                                  std::span<const std::uint8_t> request) {
    std::uint8_t address = 0;
    auto frame = OpenRequest(line, request, address);
    if (!frame) return {};
    if (line == TLineKind::RS485 && address != instrument.Address()) return {};
    std::vector<TOutput> outputs;
    for (TAnswer& answer : instrument.Serve(*frame)) {
        std::uint8_t from = answer.FromZero ? 0 : instrument.Address();
        TBytes bytes = WrapAnswer(line, from, answer.Payload);
        if (instrument.TakeCorrupt()) Damage(line, instrument.Knobs().CorruptKind, bytes);
        outputs.push_back(TOutput{std::move(bytes), answer.Delay});
    }
    return outputs;
}

}  // namespace trelon::bbsim
