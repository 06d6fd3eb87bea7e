// The flowmeter's register map as the wizard uses it: one row per operation with the
// query's description and logged flag. Channels and outputs are 0-based; an operation on a
// channel or an output adds its offset to the row's register (one register per byte value,
// two per single or 32-bit value).
#pragma once

#include "register_row.h"

namespace trelon::wizard::fz {

using enum TRegFunction;

// Identity and clock.
inline constexpr TRegisterRow kReadSecondarySerial{u"Серийный номер вторичника", ReadHolding,
                                                   0x8006, dtUnsignedDoubleWord, 2};
// The primary serial sits two registers after the secondary one at 0x8006, because a 32-bit value
// takes two registers. The read row and the write row of each serial share one register and one
// data type.
inline constexpr TRegisterRow kReadPrimarySerial{u"Серийный номер первичника", ReadHolding, 0x8008,
                                                 dtUnsignedDoubleWord};
// A single 32-bit value in holding register 0x8000 serves both the date/time read and the
// date/time write.
inline constexpr TRegisterRow kReadDateTime{u"Чтение даты/времени", ReadHolding, 0x8000,
                                            dtUnsignedDoubleWord};
inline constexpr TRegisterRow kWriteDateTime{u"Запись даты/времени", WriteHolding, 0x8000,
                                             dtUnsignedDoubleWord};
inline constexpr TRegisterRow kWriteSecondarySerial{u"Запись серийного номера вторичника",
                                                    WriteHolding, 0x8006, dtUnsignedDoubleWord};
inline constexpr TRegisterRow kWritePrimarySerial{u"Запись серийного номера первичника",
                                                  WriteHolding, 0x8008, dtUnsignedDoubleWord};
// The channel count and the beam count are single bytes in input registers 26 and 27. The beam
// count row, like every row whose last argument is false, is not logged.
inline constexpr TRegisterRow kReadChannelCount{u"Количество каналов", ReadInput, 26,
                                                dtUnsignedByte};
inline constexpr TRegisterRow kReadBeamCount{u"Количество лучей", ReadInput, 27,
                                             dtUnsignedByte,      1,         false};
// This reads two byte registers starting at 7, one per additional slot, which matches kSlots.
inline constexpr TRegisterRow kReadSlots{u"Дополнительные слоты", ReadHolding, 7, dtUnsignedByte,
                                         2};

// Channel, mode, measurement.
inline constexpr TRegisterRow kReadCurrentChannel{u"Текущий канал", ReadHolding, 75,
                                                  dtUnsignedByte};
// Setting the channel writes holding register 75, the same register kReadCurrentChannel reads.
inline constexpr TRegisterRow kSetChannel{u"Установить канал", WriteHolding, 75, dtUnsignedByte};
// WriteMode puts 1 (working) or 2 (verification) into register 74. kReadModeRequest reads the same
// register back, and ModeOf pairs that request with the state from input register 29.
inline constexpr TRegisterRow kWriteMode{u"Смена режима прибора", WriteHolding, 74, dtUnsignedByte};
inline constexpr TRegisterRow kReadModeState{u"Чтение режима прибора", ReadInput, 29,
                                             dtUnsignedByte,           1,         false};
inline constexpr TRegisterRow kReadModeRequest{
    u"Чтение режима прибора 2", ReadHolding, 74, dtUnsignedByte, 1, false};
// Flow and volume are single-precision values in input registers, and neither read is logged.
inline constexpr TRegisterRow kReadFlow{u"Расход", ReadInput, 0xC1B8, dtSingle, 1, false};
inline constexpr TRegisterRow kReadVolume{u"Объем", ReadInput, 0xC1C0, dtSingle, 1, false};
inline constexpr TRegisterRow kStartVolume{u"Объем", WriteHolding, 83, dtUnsignedByte, 1, false};
// This reads four 16-bit values starting at input register 0x4060.
inline constexpr TRegisterRow kReadAutoCirculations{u"Чтение автоциркуляций ФЗ", ReadInput, 0x4060,
                                                    dtUnsignedWord, 4};
// There are four singles from 0xC2D0, filling 0xC2D0 to 0xC2D7. A write for channel 2 goes to
// 0xC2D4 under the two-registers-per-single offset.
inline constexpr TRegisterRow kReadZeroOffsets{u"Смещение нуля", ReadHolding, 0xC2D0, dtSingle, 4};
inline constexpr TRegisterRow kWriteZeroOffset{u"Запись смещения нуля", WriteHolding, 0xC2D0,
                                               dtSingle};
// The cutoff register 0xC2D8 directly follows the last zero offset register. With the channel
// offset, channel 3 writes 0xC2DE.
inline constexpr TRegisterRow kWriteCutoff{u"Запись отсечки в поверке", WriteHolding, 0xC2D8,
                                           dtSingle};
// This reads eight singles from 0xC02C, as many as kCalibCurrents counts, spanning 0xC02C to
// 0xC03B.
inline constexpr TRegisterRow kReadCalibCurrents{u"Чтение калибровочных токов", ReadHolding, 0xC02C,
                                                 dtSingle, 8};

// Transducer (prism) parameters of the four channels.
inline constexpr TRegisterRow kReadAmplitudes{u"Чтение амплитуд", ReadHolding, 304, dtUnsignedByte,
                                              4};
// Amplitudes are one byte per channel starting at 304: channel 0 writes 304 and channel 3 writes
// 307.
inline constexpr TRegisterRow kWriteAmplitude{u"Амплитуда", WriteHolding, 304, dtUnsignedByte};
// Sensitivities take bytes 248 to 251, ending just before the inversions at 252 to 255.
inline constexpr TRegisterRow kReadSensitivities{u"Чтение чувствительности", ReadHolding, 248,
                                                 dtUnsignedByte, 4};
inline constexpr TRegisterRow kWriteSensitivity{u"Чувствительность", WriteHolding, 248,
                                                dtUnsignedByte};
inline constexpr TRegisterRow kReadInversions{u"Чтение инверсии", ReadHolding, 252, dtUnsignedByte,
                                              4};
inline constexpr TRegisterRow kWriteInversion{u"Инверсия", WriteHolding, 252, dtUnsignedByte};
// Comparator voltages are singles, so channel 1 writes 0xC23A and channel 3 writes 0xC23E.
inline constexpr TRegisterRow kReadComparatorVoltages{u"Чтение напряж. компаратора", ReadHolding,
                                                      0xC238, dtSingle, 4};
inline constexpr TRegisterRow kWriteComparatorVoltage{u"Напряжение компаратора", WriteHolding,
                                                      0xC238, dtSingle};

// The nine outputs.
inline constexpr TRegisterRow kReadOutputTypes{u"Чтение типа выхода", ReadHolding, 9,
                                               dtUnsignedByte, 9};
// Output types, universal levels and universal channels are three blocks of nine bytes each (9–17,
// 18–26 and 27–35), one byte per output. For example, output 8's type is register 17.
inline constexpr TRegisterRow kWriteOutputType{u"запись типа выхода", WriteHolding, 9,
                                               dtUnsignedByte};
inline constexpr TRegisterRow kReadUniversalChannels{u"Чтение канала для ун. выхода", ReadHolding,
                                                     27, dtUnsignedByte, 9};
inline constexpr TRegisterRow kWriteUniversalChannel{u"запись канала для ун. выхода", WriteHolding,
                                                     27, dtUnsignedByte};
inline constexpr TRegisterRow kReadUniversalLevels{u"Чтение уровня ун. выхода", ReadHolding, 18,
                                                   dtUnsignedByte, 9};
inline constexpr TRegisterRow kWriteUniversalLevel{u"запись уровня ун. выхода", WriteHolding, 18,
                                                   dtUnsignedByte};
// Maximum frequencies are nine singles from 0xC400, 18 registers in all, so output 8 writes
// 0xC410.
inline constexpr TRegisterRow kReadMaxFrequencies{u"Чтение максимальной частоты", ReadHolding,
                                                  0xC400, dtSingle, 9};
inline constexpr TRegisterRow kWriteMaxFrequency{u"запись максимальной частоты", WriteHolding,
                                                 0xC400, dtSingle};
// The upper current levels span 0xC012 to 0xC023 and the lower ones 0xC056 to 0xC067, nine singles
// each.
inline constexpr TRegisterRow kReadCurrentHighs{u"Чтение верхнего уровня тока", ReadHolding, 0xC012,
                                                dtSingle, 9};
inline constexpr TRegisterRow kWriteCurrentHigh{u"запись верхнего уровня тока", WriteHolding,
                                                0xC012, dtSingle};
inline constexpr TRegisterRow kReadCurrentLows{u"Чтение нижнего уровня тока", ReadHolding, 0xC056,
                                               dtSingle, 9};
inline constexpr TRegisterRow kWriteCurrentLow{u"запись нижнего уровня тока", WriteHolding, 0xC056,
                                               dtSingle};
// The conversion constant is one single per output from 0xC000. Nine of them fill 0xC000 to
// 0xC011, just below the upper current levels at 0xC012.
inline constexpr TRegisterRow kWriteFrequencyConstant{
    u"запись константы преобразования для частоты", WriteHolding, 0xC000, dtSingle};

// A write of one channel's or one output's parameter and the log line it leaves: the
// prefix, the value, then " для канала " or " для выхода " and the number.
enum class TTarget {
    // WriteParam checks a Channel index against kChannels, and checks both output kinds against
    // kOutputs.
    Channel,       // 0..3, logged one higher
    Output,        // 0..8, logged one higher
    // Index 3 is logged as "для выхода 3", whereas an Output write with the same index logs 4.
    OutputAsGiven  // 0..8, logged as passed
};
// WriteParam consumes one of these per parameter write. The row decides the register and data
// type, while the prefix and target shape the log line.
struct TParamWrite {
    // Each object below refers to one of the rows above, all of which have static storage.
    const TRegisterRow& Row;
    QStringView LogPrefix;  // empty: no log line
    TTarget Target;
};

// Channel writes log the index plus one, so an amplitude for channel 0 is logged with "для канала
// 1".
inline constexpr TParamWrite kAmplitude{kWriteAmplitude, u"Запись амплитуды:", TTarget::Channel};
inline constexpr TParamWrite kSensitivity{kWriteSensitivity, u"Запись чувствительность:",
                                          TTarget::Channel};
inline constexpr TParamWrite kInversion{kWriteInversion, u"Запись инверсии:", TTarget::Channel};
inline constexpr TParamWrite kComparatorVoltage{
    kWriteComparatorVoltage, u"Запись напряжения компаратора:", TTarget::Channel};
inline constexpr TParamWrite kZeroOffset{kWriteZeroOffset, u"Запись смещения нуля:",
                                         TTarget::Channel};
inline constexpr TParamWrite kCutoff{kWriteCutoff, u"Запись отсечки в поверке:", TTarget::Channel};
// Among the output writes here, only this one logs its index one higher.
inline constexpr TParamWrite kOutputType{kWriteOutputType, u"Запись типа выхода:", TTarget::Output};
inline constexpr TParamWrite kUniversalChannel{
    kWriteUniversalChannel, u"Запись канала для ун. выхода:", TTarget::OutputAsGiven};
inline constexpr TParamWrite kUniversalLevel{kWriteUniversalLevel, u"Запись уровня ун. выхода:",
                                             TTarget::OutputAsGiven};
inline constexpr TParamWrite kMaxFrequency{kWriteMaxFrequency, u"Запись максимальной частоты:",
                                           TTarget::OutputAsGiven};
inline constexpr TParamWrite kCurrentHigh{kWriteCurrentHigh, u"Запись верхнего уровня тока:",
                                          TTarget::OutputAsGiven};
// With an empty prefix, WriteParam builds no log text for this write.
inline constexpr TParamWrite kCurrentLow{kWriteCurrentLow, u"", TTarget::OutputAsGiven};
inline constexpr TParamWrite kFrequencyConstant{kWriteFrequencyConstant,
                                                u"Запись константы преобразования для частоты:",
                                                TTarget::OutputAsGiven};

}  // namespace trelon::wizard::fz
