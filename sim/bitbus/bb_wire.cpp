/*
 * Frames requests and answers for the two line kinds. OpenRequest strips and checks a request's
 * envelope and checksum, and WrapAnswer builds an answer's envelope. TRequestCutter splits the
 * incoming byte stream by each request's length byte, holding partial bytes across Push calls
 * until Quiet resets it.
 */
#include "bb_wire.h"

namespace trelon::bbsim {

namespace {

// Bytes before the frame's length byte.
std::size_t HeaderSize(TLineKind line) {
    return line == TLineKind::RS232 ? 2 : 1;
}

}  // namespace

std::uint8_t XorChecksum(std::span<const std::uint8_t> bytes) {
    std::uint8_t x = 0;
    for (std::uint8_t b : bytes) x ^= b;
    // The XOR is negated: bytes 03 01 XOR to 02, giving FE.
    return static_cast<std::uint8_t>(0 - x);
}

bool IsWholeFrame(std::span<const std::uint8_t> frame) {
    return frame.size() >= 3 && frame[0] == frame.size() &&
           XorChecksum(frame.first(frame.size() - 1)) == frame.back();
}

std::optional<TBytes> OpenRequest(TLineKind line, std::span<const std::uint8_t> request,
                                  std::uint8_t& address) {
    std::size_t header = HeaderSize(line);
    if (request.size() < header) return std::nullopt;
    if (line == TLineKind::RS232 && (request[0] != 0 || request[1] != 0)) return std::nullopt;
    // The address is written only once the header is known to be long enough.
    address = line == TLineKind::RS485 ? request[0] : 0;
    auto frame = request.subspan(header);
    if (!IsWholeFrame(frame)) return std::nullopt;
    return TBytes(frame.begin(), frame.end());
}

TBytes WrapAnswer(TLineKind line, std::uint8_t address, std::span<const std::uint8_t> payload) {
    TBytes out;
    if (line == TLineKind::RS232) {
        out.push_back(0);
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }
    out.push_back(address);
    // L counts itself, the zero byte, the payload and the checksum, so a 2-byte payload gives 5.
    out.push_back(static_cast<std::uint8_t>(payload.size() + 3));
    out.push_back(0);
    out.insert(out.end(), payload.begin(), payload.end());
    // The checksum skips the address byte.
    out.push_back(XorChecksum(std::span(out).subspan(1)));
    return out;
}

int TRequestCutter::ExpectedSize() const {
    std::size_t header = HeaderSize(line_);
    if (line_ == TLineKind::RS232)
        for (std::size_t i = 0; i < header && i < pending_.size(); ++i)
            if (pending_[i] != 0) return -1;
    if (pending_.size() <= header) return 0;
    std::uint8_t length = pending_[header];
    if (length < 3) return -1;
    // RS-485 bytes 01 05 expect 1 + 5 = 6 bytes in all.
    return static_cast<int>(header + length);
}

std::vector<TBytes> TRequestCutter::Push(std::span<const std::uint8_t> bytes) {
    std::vector<TBytes> requests;
    for (std::uint8_t b : bytes) {
        // Once broken, every byte is dropped until Quiet clears the flag.
        if (broken_) continue;
        pending_.push_back(b);
        int expected = ExpectedSize();
        if (expected < 0) {
            broken_ = true;
            pending_.clear();
        } else if (expected > 0 && pending_.size() == static_cast<std::size_t>(expected)) {
            requests.push_back(std::move(pending_));
            // The moved-from vector is cleared so that it is surely empty for the next request.
            pending_.clear();
        }
    }
    return requests;
}

void TRequestCutter::Quiet() {
    pending_.clear();
    broken_ = false;
}

}  // namespace trelon::bbsim
