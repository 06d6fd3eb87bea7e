// What the operator is asked to connect before a channel is verified: the channel to the
// flow simulator and, when a current output takes part, the output to the current meter.
#pragma once

#include <QString>
#include <array>

namespace trelon::wizard {

struct TCurrentSetup;

// "Подключите канал N расходомера к ИМР" and the current part: the adapter, slot 1's or
// slot 2's current output to the current meter's input, nothing more when a current output
// is used without either, and ".\r(токовый выход не задействован)" without one.
QString ConnectionPrompt(int channel, const TCurrentSetup& current,
                         const std::array<int, 2>& slotTypes, int meterInput);

}  // namespace trelon::wizard
