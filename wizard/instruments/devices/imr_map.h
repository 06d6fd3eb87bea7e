// The flow simulator's register map as the wizard uses it: one row per operation with the
// query's description and logged flag, its commands and states, and the command that ends
// each activity it may be found in.
#pragma once

#include "register_row.h"

namespace trelon::wizard::imr {

using enum TRegFunction;

// Status: state, error and last command.
inline constexpr TRegisterRow kReadStatus{u"Статус ИМР", ReadInput, 1, dtUnsignedByte, 3};

// The command register, with one QID per use. Stopping a simulation shares one QID between
// the stop before a simulation and the stop of it; the start of a simulation uses the
// calibration command's QID.
inline constexpr TRegisterRow kStopActivityCommand{u"Команда Старт_калибровки", WriteHolding, 3,
                                                   dtUnsignedByte};
inline constexpr TRegisterRow kCalibrateCommand{u"Команда Старт калибровки", WriteHolding, 3,
                                                dtUnsignedByte};
inline constexpr TRegisterRow kStopCommand{u"Команда Стоп калибровки", WriteHolding, 3,
                                           dtUnsignedByte};
inline constexpr TRegisterRow kStopSimulationCommand{
    u"Стоп калибровки", WriteHolding, 3, dtUnsignedByte, 1, false};
inline constexpr TRegisterRow kCountCommand{u"Команда подсчитать АЦ", WriteHolding, 3,
                                            dtUnsignedByte};

// Calibration and autocirculations.
inline constexpr TRegisterRow kWriteConversions{u"Запись числа конверсий", WriteHolding, 0x4001,
                                                dtUnsignedWord};
inline constexpr TRegisterRow kReadSums{u"Результаты калибровки", ReadInput, 0x8004,
                                        dtUnsignedDoubleWord, 10};
inline constexpr TRegisterRow kReadQuartz{u"Частота кварца", ReadHolding, 0x8006,
                                          dtUnsignedDoubleWord};
inline constexpr TRegisterRow kReadTimes{u"Времена", ReadHolding, 0xC000, dtSingle, 2};
inline constexpr TRegisterRow kReadCirculations{u"Команда подсчитать АЦ", ReadInput, 0x4000,
                                                dtUnsignedWord};

// Simulation.
inline constexpr TRegisterRow kWriteDelayedPulses{u"Кол-во задержанных импульсов", WriteHolding,
                                                  0x4002, dtUnsignedWord};
inline constexpr TRegisterRow kWriteSimulationTime{u"Команда времени имитации", WriteHolding,
                                                   0x8004, dtUnsignedDoubleWord};
inline constexpr TRegisterRow kReadSimulationTime{u"Время имитации",    ReadInput, 0x8002,
                                                  dtUnsignedDoubleWord, 1,         false};

// The control bit, coil 2 (the data type is unused for coils).
inline constexpr TRegisterRow kReadControlBit{u"Чтение бита ИМР", ReadCoils, 2, dtUnsignedByte};
inline constexpr TRegisterRow kWriteControlBit{u"Запись бита ИМР", WriteCoil, 2, dtUnsignedByte};

// Commands.
inline constexpr int kStart = 1, kStop = 2, kCalibrate = 3, kCount = 4, kStopTuning = 9,
                     kStopContinuous = 12, kStopDelayLine = 15;

// States, the error code of no error, and the last-command codes the wizard waits for.
inline constexpr int kIdle = 0, kSimulating = 2, kCounting = 4;
inline constexpr int kStateUnread = -1;   // before a status read
inline constexpr int kStateFailed = 255;  // after a failed status read
inline constexpr int kNoError = 0;
inline constexpr int kCalibrated = 8, kCountRunning = 10, kCountDone = 11;

// The command that ends the activity of a state, and the name it is logged with.
struct TStopCommand {
    int State;
    int Command;
    QStringView Name;
};

inline constexpr TStopCommand kStopCommands[] = {
    {1, kStop, u"IAC_STOP_IMIT"},
    {2, kStop, u"IAC_STOP_IMIT"},
    {5, kStopTuning, u"IAC_STOP_TUNING"},
    {6, kStopTuning, u"IAC_STOP_TUNING"},
    {7, kStopDelayLine, u"IAC_STOP_POVERKA_DELAY_LINE"},
    {8, kStopContinuous, u"IAC_STOP_CONTINIOUS_POVERKA_DPN"},
};

}  // namespace trelon::wizard::imr
