// The register maps of the rig's two meters as the wizard uses them: the current meter
// (ИПТ) and the pulse counter (УСИ), each with four channels (inputs) read at once.
#pragma once

#include "register_row.h"

namespace trelon::wizard {

inline constexpr int kMeterChannels = 4;
inline constexpr int kMeterPeriodMs = 1000;  // of a periodic reading

}  // namespace trelon::wizard

namespace trelon::wizard::ipt {

using enum TRegFunction;

// The four currents, mA: the page's periodic reading and the procedures' single readings.
inline constexpr TRegisterRow kReadCurrentsPeriodic{
    u"Измеренные токи ИПТ (период.)", ReadInput, 0xC000, dtSingle, kMeterChannels, false};
inline constexpr TRegisterRow kReadCurrents{u"Измереные токи ИПТ", ReadInput, 0xC000, dtSingle,
                                            kMeterChannels,        false};

}  // namespace trelon::wizard::ipt

namespace trelon::wizard::usi {

using enum TRegFunction;

// The four accumulated counts, periodic and single, each with its own QID.
inline constexpr TRegisterRow kReadCountsPeriodic{
    u"Измеренные импульсы УСИ", ReadInput, 0x8000, dtUnsignedDoubleWord, kMeterChannels, false};
inline constexpr TRegisterRow kReadCounts{u"Измеренные импульсы УСИ", ReadInput,      0x8000,
                                          dtUnsignedDoubleWord,       kMeterChannels, false};

// The input states, coils 0..3: true passive, false active (the data type is unused for
// coils). A change writes the coil of input − 1.
inline constexpr TRegisterRow kReadInputStates{u"Чтение состояния входов УСИ", ReadCoils, 0,
                                               dtUnsignedByte, kMeterChannels};
inline constexpr TRegisterRow kWriteInputState{u"Смена состояния входов УСИ", WriteCoil, 0,
                                               dtUnsignedByte};

// The reset of the counts: input 1..4, or all. The page's buttons and the procedures'
// reset share one QID under their two names.
inline constexpr TRegisterRow kResetButton{u"Сброс накопленых импульсов", WriteHolding, 3,
                                           dtUnsignedByte};
inline constexpr TRegisterRow kResetPulses{u"Сброс накопленных импульсов", WriteHolding, 3,
                                           dtUnsignedByte};
inline constexpr int kResetAll = 5;

}  // namespace trelon::wizard::usi
