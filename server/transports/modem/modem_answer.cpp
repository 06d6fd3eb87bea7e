#include "transports/modem/modem_answer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace trelon {

namespace {

struct TWord {
    const char* Text;
    TModemAnswer Answer;
};

// In the order they are looked for: "CARRIER" comes after "NO CARRIER", which contains it.
constexpr std::array<TWord, 8> kWords{{
    {"OK", maOK},
    {"CONNECT", maConnect},
    {"NO CARRIER", maNoCarrier},
    {"CARRIER", maCarrier},
    {"ERROR", maError},
    {"NO DIALTONE", maNoDialtone},
    {"BUSY", maBusy},
    {"NO ANSWER", maNoAnswer},
}};

}  // namespace

TModemAnswer BufToModemAnswer(std::span<const uint8_t> reply) {
    std::string text(reply.size(), '\0');
    std::transform(reply.begin(), reply.end(), text.begin(),
                   [](uint8_t b) { return char(std::toupper(b)); });
    for (const TWord& w : kWords)
        if (text.find(w.Text) != std::string::npos) return w.Answer;
    return maNone;
}

std::string ModemAnswerText(int32_t answer) {
    for (const TWord& w : kWords)
        if (w.Answer == answer) return w.Text;
    return "Модем не отвечает";
}

int32_t ModemAnswerState(int32_t answer) {
    switch (answer) {
        case maConnect:
        case maCarrier:
            return 7;
        case maNoCarrier:
            return 8;
        case maError:
            return 4;
        case maNoDialtone:
            return 9;
        case maBusy:
            return 10;
        case maNoAnswer:
            return 11;
        default:
            return msNoReply;
    }
}

}  // namespace trelon
