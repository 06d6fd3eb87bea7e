// The modem's result words: which one a reply holds, its text for error records and the link
// state announced when a dial or the initialisation ends with it. Pure functions.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>

namespace trelon {

enum TModemAnswer : int32_t {
    maNone = 0,  // none of the words
    maOK = 1,
    maConnect = 2,
    maNoCarrier = 3,
    maError = 4,
    maNoDialtone = 5,
    maBusy = 6,
    maNoAnswer = 7,
    maCarrier = 8,
};

using TModemAnswers = std::set<int32_t>;

// Link states the modem transport announces while it connects and while it is connected.
enum TModemState : int32_t {
    msInitialising = 5,
    msDialling = 6,
    msCarrierLost = 8,
    msConnectFinished = 15,
    msConnecting = 16,
    msNoReply = 17,
};

// The first of "OK", "CONNECT", "NO CARRIER", "CARRIER", "ERROR", "NO DIALTONE", "BUSY",
// "NO ANSWER" found anywhere in the reply, without regard to letter case.
TModemAnswer BufToModemAnswer(std::span<const uint8_t> reply);

// A reply that comes in pieces (the modem paused between them): its words in the order they
// came, without regard to letter case, also a word split between two pieces. Keeps only the
// text that may still be the start of a word, so any amount of text can pass through.
class TModemReply {
  public:
    void Add(std::span<const uint8_t> bytes);
    // The earliest whole word not taken yet, now taken; maNone when there is none.
    TModemAnswer Take();

  private:
    std::string text_;  // upper case
};
// "Модем не отвечает" for none, otherwise the word itself.
std::string ModemAnswerText(int32_t answer);
// The state announced after a dial or the initialisation ended with the answer. An answer
// outside the dial's set ("OK") counts as no reply.
int32_t ModemAnswerState(int32_t answer);

}  // namespace trelon
