/*
 * Implements the in-process link by packing each request call into a variant array of kind, QID,
 * period, address and data. That array becomes a Modbus request under fixed link settings, is
 * framed and answered by the rig service at the test clock's time, and the answer is checked into
 * a value and a result code. The outcome is emitted as OnExchange from a queued call, and
 * outstanding_ counts answers queued but not yet emitted. Writes to one chosen register can move
 * the clock after the device acted, and console commands reach the rig through the same service at
 * the same clock time.
 */
#include "rig_modbus_link.h"

#include <array>

#include "answer_check.h"
#include "modbus_request.h"
#include "request_frame.h"
#include "rig_command.h"
#include "test_clock.h"

namespace trelon::wizard::test {

namespace {

// The settings the port page gives the server's object: RTU, one attempt, bytes in one
// register each, single registers and coils written with their own functions.
TModbusSettings LinkSettings(int address) {
    TModbusSettings settings;
    // The current link address, narrowed to a byte; it is 1 until SetDeviceAddres changes it.
    settings.DefaultAddress = uint8_t(address);
    settings.AdjustToWord = true;
    settings.OptimalUseFunction = true;
    return settings;
}

// The request kind travels as the array's first element, a byte variant holding the enum's integer
// value.
TVariant Kind(TRequestKind kind) {
    return TVariant::OfInt(vtByte, int(kind));
}

// Data type codes travel as unsigned byte variants in the position after the register address.
TVariant DataType(int code) {
    return TVariant::OfUInt(vtByte, uint64_t(code));
}

}  // namespace

TRigModbusLink::TRigModbusLink(rig::TRig& rig, TTestClock& clock, QObject* parent)
    : TModbusLink(parent), rig_(rig), service_(rig), clock_(clock) {}

// Clock milliseconds as the seconds the rig service is given, e.g. 2500 ms gives 2.5.
double TRigModbusLink::Now() const {
    return double(clock_.NowMs()) / 1000.0;
}

bool TRigModbusLink::SetConnected(bool on) {
    connected_ = on;
    // Closing forgets answers still queued, so Outstanding reads 0 at once; the queued calls then
    // find 0 and leave it there instead of going negative.
    if (!on) outstanding_ = 0;
    // Queued, so the change is reported only once the caller returns to the event loop.
    QMetaObject::invokeMethod(
        this, [this, on] { emit OnChangeConnected(on); }, Qt::QueuedConnection);
    return true;
}

bool TRigModbusLink::SetDeviceAddres(int address) {
    address_ = address;
    return true;
}

bool TRigModbusLink::Exchange(std::vector<TVariant> items) {
    // Counted first, so a request that cannot be built still shows in Sent; nothing here checks
    // connected_.
    ++sent_;
    const TModbusRequest request =
        ReadRequest(TVariant::Array(vtVariant, std::move(items)), LinkSettings(address_));
    TVariant value;
    // Stays the result, with an empty value, when the request is invalid and no frame is built.
    MBResult result = mbcWrongType;
    if (!request.Invalid) {
        std::array<uint8_t, kFrameCapacity> frame{};
        const size_t length = BuildFrame(request, frame);
        // The service may return no answer; CheckAnswer then gets empty bytes and sets the result
        // from them.
        const auto answer = service_.Serve(std::span(frame.data(), length), Now(), rig_.Devices());
        result = CheckAnswer(request, answer ? answer->Bytes : rig::TBytes{}, value);
    }
    // The exchange time is added whether or not the request was valid, before the answer is
    // queued.
    clock_.Exchanged();
    ++outstanding_;
    QMetaObject::invokeMethod(
        this,
        [this, request, value, result] {
            // Guards against a count already cleared by closing the link.
            if (outstanding_ > 0) --outstanding_;
            emit OnExchange(request.QID, request.DeviceAddress, request.Function, value, result);
        },
        Qt::QueuedConnection);
    // Always reports the request as issued; failures show only in OnExchange's result.
    return true;
}

bool TRigModbusLink::ReadInputRegs(int qid, int period, int regAddres, int dataType,
                                   int dataCount) {
    return Exchange(
        {Kind(TRequestKind::ReadInputRegs), qid, period, regAddres, DataType(dataType), dataCount});
}

bool TRigModbusLink::ReadHoldRegs(int qid, int period, int regAddres, int dataType, int dataCount) {
    return Exchange(
        {Kind(TRequestKind::ReadHoldRegs), qid, period, regAddres, DataType(dataType), dataCount});
}

bool TRigModbusLink::WriteHoldRegs(int qid, int period, int regAddres, const TVariant& value) {
    const bool sent = Exchange({Kind(TRequestKind::WriteHoldRegs), qid, period, regAddres, value});
    // The clock moves after the exchange but before the queued answer is emitted, so the device
    // has acted and its answer arrives delayMs_ later in rig time.
    if (address_ == delayedAddress_ && regAddres == delayedRegister_) clock_.Advance(delayMs_);
    return sent;
}

bool TRigModbusLink::ReadHoldBins(int qid, int period, int binAddres, int dataCount) {
    return Exchange({Kind(TRequestKind::ReadHoldBins), qid, period, binAddres, dataCount});
}

bool TRigModbusLink::WriteHoldBins(int qid, int period, int binAddres, const TVariant& value) {
    return Exchange({Kind(TRequestKind::WriteHoldBins), qid, period, binAddres, value});
}

bool TRigModbusLink::GetDeviceName(int qid) {
    return Exchange({Kind(TRequestKind::GetDeviceName), qid});
}

std::string TRigModbusLink::Command(const std::string& line) {
    const rig::TCommandOutcome outcome =
        service_.With(Now(), [&](rig::TRig& rig) { return rig::RunCommand(line, rig); });
    // Success yields an empty string, so the text of a command that succeeded is dropped.
    return outcome.Error ? outcome.Text : std::string();
}

}  // namespace trelon::wizard::test
