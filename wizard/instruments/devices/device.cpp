/*
 * Runs a device's register operations over its bound port link. Bind drops the state of an earlier
 * binding. Call turns a register row and the call options into a port link request. It keeps each
 * row's QID in qids_ and each periodic row in periodic_, both keyed by the row's address. Write
 * converts the number to the row's type before calling. Await and Cancel find a request again by
 * its row's QID.
 */
#include "device.h"

#include <utility>

#include "modbus_link.h"
#include "new_variant.h"
#include "operator_log.h"

namespace trelon::wizard {

namespace {

// Registers one value takes as the server sends it: bytes and words one, singles and
// 32-bit values two; one coil per value.
int RegistersPerValue(const TRegisterRow& row) {
    // Coil operations count one per value, whatever the row's data type.
    const bool coils =
        row.Function == TRegFunction::ReadCoils || row.Function == TRegFunction::WriteCoil;
    if (coils) return 1;
    switch (row.DataType) {
        case dtSingle:
        case dtSignedDoubleWord:
        case dtUnsignedDoubleWord:
            return 2;
        default:
            return 1;
    }
}

bool Issue(TModbusLink& link, int qid, const TRegisterRow& row, int period, int address,
           const TVariant& value) {
    switch (row.Function) {
        case TRegFunction::ReadCoils:
            return link.ReadHoldBins(qid, period, address, row.Count);
        case TRegFunction::ReadInput:
            return link.ReadInputRegs(qid, period, address, row.DataType, row.Count);
        case TRegFunction::ReadHolding:
            return link.ReadHoldRegs(qid, period, address, row.DataType, row.Count);
        case TRegFunction::WriteHolding:
            return link.WriteHoldRegs(qid, period, address, value);
        case TRegFunction::WriteCoil:
            return link.WriteHoldBins(qid, period, address, value);
    }
    return false;
}

}  // namespace

TDevice::TDevice(TOperatorLog& log, QObject* parent) : QObject(parent), log_(log) {}

TDevice::~TDevice() = default;

void TDevice::Bind(TPortLink* link, int address) {
    // exchange empties periodic_ before the Cancel calls. Cancel still reaches the old link,
    // because link_ changes only below.
    for (const TRegisterRow* row : std::exchange(periodic_, {})) Cancel(*row);
    disconnect(linkConnection_);
    // The QIDs belong to the old link's server; the map fills again on first use.
    qids_.clear();
    link_ = link;
    address_ = address;
    // Starts from the link's state now; later changes come through its ConnectedChanged.
    connected_ = link && link->IsOpen();
    if (link)
        linkConnection_ = connect(link, &TPortLink::ConnectedChanged, this, [this](bool on) {
            connected_ = on;
            emit ConnectedChanged(on);
        });
}

TAnswer TDevice::Call(const TRegisterRow& row, TCall call) {
    if (!IsConnected()) return TAnswer{};
    // Index steps over whole values. For example, register 100 with a single (two registers) and
    // Index 3 gives 106.
    const int address = row.Register + call.Index * RegistersPerValue(row);
    // A handler of a device that is gone is never called.
    TAnswerHandler onAnswer;
    if (call.OnAnswer)
        onAnswer = [self = QPointer<TDevice>(this), handler = call.OnAnswer](const TAnswer& a) {
            if (self) handler(a);
        };
    // With a log line, the request is made without waiting, so the line is logged before Await
    // waits.
    const bool logSent = !call.SentLog.isEmpty();
    TPortLink::TRequest request{row.Description.toString(),
                                row.Logged,
                                address_,
                                [&row, &call, address](TModbusLink& link, int qid) {
                                    return Issue(link, qid, row, call.Period, address, call.Value);
                                },
                                std::move(onAnswer),
                                call.Wait && !logSent};
    // Recorded before the request so that a later Bind or Cancel can free it.
    if (call.Period > 0) periodic_.insert(&row);
    // qids_[&row] adds a 0 entry for a row that has not been used before.
    TAnswer answer = link_->Request(qids_[&row], request);
    // A failed request returns here without the log line.
    if (!logSent || !answer.Ok()) return answer;
    log_.AddLog(call.SentLog);
    return call.Wait ? Await(row) : answer;
}

TAnswer TDevice::Write(const TRegisterRow& row, double value, TCall call) {
    if (row.Function == TRegFunction::WriteCoil) {
        // Any nonzero number writes the coil on.
        call.Value = TVariant(value != 0.0);
    } else if (std::optional<TVariant> typed = NewVariant(value, row.DataType)) {
        call.Value = *typed;
    } else {
        TAnswer refused;
        // The value does not fit the row's data type, so nothing is sent.
        refused.Result = mbcIDV;
        return refused;
    }
    return Call(row, std::move(call));
}

TAnswer TDevice::Await(const TRegisterRow& row) {
    auto it = qids_.find(&row);
    // No link, or no earlier request for the row, gives an empty answer.
    if (!link_ || it == qids_.end()) return TAnswer{};
    return link_->WaitAnswer(it->second);
}

void TDevice::Cancel(const TRegisterRow& row) {
    periodic_.erase(&row);
    auto it = qids_.find(&row);
    // The server task is freed only while connected; the QID stays in qids_ for the row's next
    // request.
    if (IsConnected() && it != qids_.end()) link_->Modbus().FreeTask(it->second);
}

}  // namespace trelon::wizard
