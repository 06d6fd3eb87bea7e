// A modem's reply bytes: the result word found must be in the reply, and none found means
// none of the words is there, in any letter case.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "expect.h"
#include "transports/modem/modem_answer.h"

using namespace trelon;
using fuzz::Expect;

namespace {

constexpr int32_t kAnswers[] = {maOK,    maConnect,    maNoCarrier, maCarrier,
                                maError, maNoDialtone, maBusy,      maNoAnswer};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so that a read past the reply is caught.
    std::vector<uint8_t> reply(data, data + size);
    TModemAnswer answer = BufToModemAnswer(reply);
    std::string upper(reply.begin(), reply.end());
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return char(std::toupper(uint8_t(c))); });

    if (answer == maNone) {
        for (int32_t a : kAnswers)
            Expect(upper.find(ModemAnswerText(a)) == std::string::npos, "a word not found");
    } else {
        Expect(std::find(std::begin(kAnswers), std::end(kAnswers), answer) != std::end(kAnswers),
               "an unknown answer");
        Expect(upper.find(ModemAnswerText(answer)) != std::string::npos,
               "a word that is not in the reply");
    }
    int32_t state = ModemAnswerState(answer);
    Expect(state == msNoReply || answer != maNone, "a state for no answer");
    return 0;
}
