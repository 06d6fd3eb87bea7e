/*
 * Finds a device's kind in its name answer. The text up to the first NUL is scanned for four
 * two-digit groups joined by dots, as in NN.NN.NN.NN. The first group picks the kind, and the
 * second group also counts when the first is 64. Each later match overwrites the kind, so the last
 * pattern in the text wins, even one that maps to 0.
 */
#include "wizard_rules.h"

#include <cctype>

namespace trelon::rig::test {

int DeviceKind(const std::string& answer) {
    // Without a NUL, find returns npos and substr keeps the whole answer.
    std::string text = answer.substr(0, answer.find('\0'));
    auto group = [&](std::size_t at, int& value) {
        if (!std::isdigit(static_cast<unsigned char>(text[at])) ||
            !std::isdigit(static_cast<unsigned char>(text[at + 1])))
            return false;
        value = (text[at] - '0') * 10 + (text[at + 1] - '0');
        return true;
    };
    int kind = 0;
    // 1-based positions p from 3 while p < length - 8 with dots at p, p + 3, p + 6.
    for (std::size_t p = 3; p + 8 < text.size(); ++p) {
        // Dots sit at dot, dot + 3 and dot + 6, and groups start two before the first dot and one
        // after each dot. The loop bound keeps dot + 8, the last digit, inside the text.
        std::size_t dot = p - 1;  // 0-based
        if (text[dot] != '.' || text[dot + 3] != '.' || text[dot + 6] != '.') continue;
        int g1, g2, g3, g4;
        if (!group(dot - 2, g1) || !group(dot + 1, g2) || !group(dot + 4, g3) ||
            !group(dot + 7, g4))
            continue;
        kind = g1 == 76               ? 4
               : g1 == 64 && g2 == 8  ? 1
               : g1 == 64 && g2 == 9  ? 3
               : g1 == 64 && g2 == 10 ? 2
                                      : 0;
    }
    return kind;
}

}  // namespace trelon::rig::test
