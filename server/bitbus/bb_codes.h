// Parameter codes whose written value travels as one raw byte, not as text.
#pragma once

#include <cstdint>

namespace trelon {

// WriteInt sends the value's low byte before the index and the instrument echoes that byte.
inline bool IsWriteByteCode(uint8_t code) {
    switch (code) {
        case 0x87:
        case 0x97:
        case 0xA0:
        case 0xA1:
        case 0xA3:
        case 0xAB:
        case 0xD4:
        case 0xD8:
            return true;
        default:
            return false;
    }
}

}  // namespace trelon
