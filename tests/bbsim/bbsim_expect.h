// Answers as the tests expect them on the line, built here from the written-out rule, not
// from the simulator's code.
#pragma once

#include <cstdint>
#include <vector>

namespace trelon::bbsim::test {

using TBytes = std::vector<std::uint8_t>;

// RS-485: address, L, 0, payload, then the two's complement of the XOR of L, 0, payload.
inline TBytes Rs485Answer(std::uint8_t address, const TBytes& payload) {
    TBytes out{address, static_cast<std::uint8_t>(payload.size() + 3), 0};
    out.insert(out.end(), payload.begin(), payload.end());
    std::uint8_t x = 0;
    for (std::size_t i = 1; i < out.size(); ++i) x ^= out[i];
    out.push_back(static_cast<std::uint8_t>(0 - x));
    return out;
}

inline TBytes Concat(TBytes head, const TBytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

}  // namespace trelon::bbsim::test
