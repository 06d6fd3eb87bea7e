/*
 * Finds modem result words in received bytes regardless of letter case. BufToModemAnswer checks a
 * whole reply against the table in table order. TModemReply collects bytes across reads, and Take
 * returns the earliest word and drops everything through it. The last two functions turn an answer
 * into its word and into a state code.
 */
#include "transports/modem/modem_answer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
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
    // Table order decides, not position: a reply holding both "CONNECT" and "OK" gives maOK.
    for (const TWord& w : kWords)
        if (text.find(w.Text) != std::string::npos) return w.Answer;
    return maNone;
}

void TModemReply::Add(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) text_.push_back(char(std::toupper(b)));
}

TModemAnswer TModemReply::Take() {
    size_t first = std::string::npos;
    const TWord* found = nullptr;
    // The earliest wins: "NO CARRIER" starts before the "CARRIER" inside it.
    for (const TWord& w : kWords) {
        size_t at = text_.find(w.Text);
        // npos is larger than any position, so a missing word never wins, and at equal positions
        // the earlier table entry stays.
        if (at < first) {
            first = at;
            found = &w;
        }
    }
    if (!found) {
        size_t longest = 0;
        for (const TWord& w : kWords) longest = std::max(longest, std::strlen(w.Text));
        // With no word found only the last 10 characters stay, one fewer than the longest word "NO
        // DIALTONE", so a word split across two Add calls is still found while the text stays
        // bounded.
        if (text_.size() >= longest) text_.erase(0, text_.size() - (longest - 1));
        return maNone;
    }
    text_.erase(0, first + std::strlen(found->Text));
    return found->Answer;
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
        // maOK and maNone both fall through to msNoReply.
        default:
            return msNoReply;
    }
}

}  // namespace trelon
