/*
 * Sends the current-output calibration writes to the flowmeter through this object's own queries.
 * Each public command picks a register row and an index and goes through Send, which rebinds to
 * the flowmeter's present link and address before writing whenever either has changed. The
 * calibration start and stop use the same register and differ only in the row and the value, 1 or
 * 0.
 */
#include "slot_commands.h"

#include <array>

#include "fz_flowmeter.h"

namespace trelon::wizard {

namespace {

using enum TRegFunction;

constexpr TRegisterRow kWriteSlot1{u"Запись в слот 1", WriteHolding, 7, dtUnsignedByte};
constexpr TRegisterRow kWriteSlot2{u"Запись в слот 2", WriteHolding, 8, dtUnsignedByte};
// The start and the stop of a slot's calibration share the register, not the query.
constexpr TRegisterRow kStartCalibration{u"Старт калибровки токового слота", WriteHolding, 60,
                                         dtUnsignedByte};
constexpr TRegisterRow kStopCalibration{u"Стоп калибровки", WriteHolding, 60, dtUnsignedByte};
constexpr TRegisterRow kWritePoint{u"Запись имитируемого тока", WriteHolding, 62, dtUnsignedByte};
// Point p of slot s at 0xC02C + 4p + 2s: the slots' values alternate point by point.
constexpr std::array<TRegisterRow, 4> kWriteCalibCurrents{{
    {u"Запись откалиброванного тока 1", WriteHolding, 0xC02C, dtSingle},
    {u"Запись откалиброванного тока 2", WriteHolding, 0xC030, dtSingle},
    {u"Запись откалиброванного тока 3", WriteHolding, 0xC034, dtSingle},
    {u"Запись откалиброванного тока 4", WriteHolding, 0xC038, dtSingle},
}};

}  // namespace

TSlotCommands::TSlotCommands(TFlowmeter& flowmeter, TOperatorLog& log, QObject* parent)
    : TDevice(log, parent), flowmeter_(flowmeter) {}

// Rebinding happens only on a change, so the queries stay as they are while the flowmeter keeps
// its link and address. Only the write's result code is returned.
int TSlotCommands::Send(const TRegisterRow& row, int index, double value) {
    if (Link() != flowmeter_.Link() || Address() != flowmeter_.Address())
        Bind(flowmeter_.Link(), flowmeter_.Address());
    return Write(row, value, {.Index = index}).Result;
}

int TSlotCommands::WriteSlotType(int slot, int type) {
    // Here the slot picks one of two rows and the index stays 0. The other commands pass the slot
    // itself as the index.
    return Send(slot == 0 ? kWriteSlot1 : kWriteSlot2, 0, type);
}

int TSlotCommands::WriteCalibrating(int slot, bool on) {
    return Send(on ? kStartCalibration : kStopCalibration, slot, on ? 1 : 0);
}

int TSlotCommands::WritePoint(int slot, int point) {
    return Send(kWritePoint, slot, point);
}

int TSlotCommands::WriteCalibCurrent(int slot, int point, double current) {
    // The point indexes the four rows directly, so it must lie in 0..3 as the header states.
    return Send(kWriteCalibCurrents[size_t(point)], slot, current);
}

}  // namespace trelon::wizard
