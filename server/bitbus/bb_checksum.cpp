/*
 * The frame checksum is the XOR of all bytes negated modulo 256: bytes 0x01 and 0x02 give 0xFD.
 */
#include "bb_exchange.h"

namespace trelon {

uint8_t TBBExchange::Checksum(std::span<const uint8_t> bytes) {
    uint8_t x = 0;
    for (uint8_t b : bytes) x ^= b;
    return uint8_t(0 - x);
}

}  // namespace trelon
