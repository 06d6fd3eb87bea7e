/*
 * Implements the flowmeter's operations on top of TDevice's Call and Write. Reads go through Read,
 * which refuses without a connection and logs a failure line. Each read's handler stores numbers
 * into values_ and emits the matching signal, and ReadArray stores element by element through
 * StoreNumbers. Serial writes report through SerialWritten and then read the serial back.
 * linkChanges_ counts connection changes from construction on.
 */
#include "fz_flowmeter.h"

#include <memory>

#include "link_codes.h"
#include "operator_log.h"

namespace trelon::wizard {

using namespace fz;

TFlowmeter::TFlowmeter(TOperatorLog& log, TDeviceClock& clock, QObject* parent)
    : TDevice(log, parent), clock_(clock) {
    // Changes both ways, on and off, are counted.
    connect(this, &TDevice::ConnectedChanged, this, [this] { ++linkChanges_; });
}

bool TFlowmeter::IdentityKnown() const {
    // Zero serials and the unknown model are the defaults, so they mark values not read yet.
    return values_.SecondarySerial != 0 && values_.PrimarySerial != 0 &&
           values_.ModelSuffix != kUnknownModel;
}

void TFlowmeter::SetModelSuffix(const QString& suffix) {
    values_.ModelSuffix = suffix;
    emit IdentityChanged();
}

void TFlowmeter::SetFactoryNumber(int number) {
    values_.FactoryNumber = number;
}

bool TFlowmeter::SetRequestNumber(const QString& text) {
    values_.RequestNumber = text;
    // The text is stored even when it is not valid; only the result tells the caller.
    return IsValidRequestNumber(text);
}

bool TFlowmeter::Read(const TRegisterRow& row, TAnswerHandler store, const QString& failLog,
                      int index) {
    if (!IsConnected()) return false;
    // The store handler runs on each answer as it arrives; ok comes from the answer that Call
    // returns.
    const bool ok = Call(row, {.Index = index, .OnAnswer = std::move(store)}).Ok();
    if (!ok && !failLog.isEmpty()) Log().AddLog(failLog);
    return ok;
}

bool TFlowmeter::ReadDeviceInfo() {
    if (!IsConnected()) return false;
    // The clock is asked without waiting, so its answer may arrive during the serial reads below.
    RequestDateTime();
    ReadSecondarySerial();
    ReadPrimarySerial();
    // The model is set only when both counts were read; SetModelSuffix also emits IdentityChanged.
    if (ReadChannelCount() && ReadBeamCount())
        SetModelSuffix(ModelSuffix(values_.ChannelCount, values_.BeamCount));
    // Judged on values_, which keeps earlier values when these reads fail.
    return IdentityKnown();
}

bool TFlowmeter::ReadSecondarySerial() {
    return ReadSerial(kReadSecondarySerial, values_.SecondarySerial,
                      QStringLiteral("Не считать номер вторичника"));
}

bool TFlowmeter::ReadPrimarySerial() {
    return ReadSerial(kReadPrimarySerial, values_.PrimarySerial,
                      QStringLiteral("Не считать номер первичника"));
}

bool TFlowmeter::ReadSerial(const TRegisterRow& row, quint32& serial, const QString& failLog) {
    // serial refers to the member of values_ that the caller chose.
    auto store = [this, &serial](const TAnswer& a) {
        if (std::optional<double> value = FirstNumber(a)) {
            serial = quint32(*value);
            emit IdentityChanged();
        }
    };
    return Read(row, store, failLog);
}

bool TFlowmeter::RequestDateTime() {
    auto show = [this](const TAnswer& a) {
        if (std::optional<double> value = FirstNumber(a)) {
            values_.DeviceClock = quint32(*value);
            emit DeviceClockRead(DeviceClockText(values_.DeviceClock));
        }
    };
    // With Wait false this returns once the request is sent; show stores the value and emits when
    // the answer arrives.
    return Call(kReadDateTime, {.OnAnswer = show, .Wait = false}).Ok();
}

bool TFlowmeter::WriteSystemTime() {
    // A failed write skips reading the clock back.
    if (!Write(kWriteDateTime, DeviceClockValue(QDateTime::currentDateTime())).Ok()) return false;
    RequestDateTime();
    return true;
}

bool TFlowmeter::WriteSecondarySerial(quint32 serial) {
    return WriteSerial(kWriteSecondarySerial, true, serial);
}

bool TFlowmeter::WritePrimarySerial(quint32 serial) {
    return WriteSerial(kWritePrimarySerial, false, serial);
}

bool TFlowmeter::WriteSerial(const TRegisterRow& row, bool secondary, quint32 serial) {
    // Shared with the handler, which sets it when an answer reaches it during Write. This lets the
    // code below know whether SerialWritten was already emitted.
    auto answered = std::make_shared<bool>(false);
    auto done = [this, secondary, answered](const TAnswer& a) {
        *answered = true;
        emit SerialWritten(secondary, a.Result);
    };
    const TAnswer answer = Write(row, serial, {.OnAnswer = done});
    // No answer will come for a write that was not sent, or has waited past its bound:
    // the caller learns it now.
    if (!*answered) {
        // mbcERC means no request was sent, so the log line is added here.
        if (answer.Result == mbcERC)
            Log().AddLog(row.Description.toString() + QStringLiteral(": ") + ResultText(mbcERC));
        emit SerialWritten(secondary, answer.Result);
    }
    // Read back even after a failed write.
    if (secondary)
        ReadSecondarySerial();
    else
        ReadPrimarySerial();
    return answer.Ok();
}

bool TFlowmeter::ReadChannelCount() {
    return Read(kReadChannelCount, [this](const TAnswer& a) {
        if (std::optional<double> count = FirstNumber(a))
            values_.ChannelCount = CodeInRange(*count, 1, kChannels);
    });
}

bool TFlowmeter::ReadBeamCount() {
    return Read(kReadBeamCount, [this](const TAnswer& a) {
        // The beam count is cut to an integer without a range check.
        if (std::optional<double> count = FirstNumber(a)) values_.BeamCount = int(*count);
    });
}

bool TFlowmeter::ReadSlots() {
    return ReadArray(kReadSlots, values_.SlotTypes,
                     QStringLiteral("Не считать информацию о слотах"),
                     [](double v) { return CodeInRange(v, 0, kMaxSlotType); });
}

bool TFlowmeter::ReadCurrentChannel() {
    return Read(kReadCurrentChannel, [this](const TAnswer& a) {
        if (std::optional<double> channel = FirstNumber(a)) {
            values_.CurrentChannel = CodeInRange(*channel, 0, kChannels - 1);
            emit ShowChannel(values_.CurrentChannel);
        }
    });
}

bool TFlowmeter::SetChannel(int channel) {
    if (!IsConnected() || channel < 0 || channel >= kChannels) return false;
    // The log line shows the channel 1-based (channel 0 logs 1) and is added once the write is
    // sent.
    const QString sent = QStringLiteral("Смена канала :") + QString::number(channel + 1);
    return Write(kSetChannel, channel, {.SentLog = sent}).Ok();
}

bool TFlowmeter::ReadFlow(int channel) {
    if (channel < 0 || channel >= kChannels) return false;
    auto pass = [this](const TAnswer& a) {
        // An error answer emits FlowFailed instead of a reading; an mbcOK answer without a number
        // emits neither.
        if (!a.Ok()) {
            emit FlowFailed();
        } else if (std::optional<double> flow = FirstNumber(a)) {
            values_.Flow = *flow;
            emit FlowReading(values_.Flow);
        }
    };
    // The failure line names the channel 0-based, as passed.
    return Read(kReadFlow, pass,
                QStringLiteral("Не считать значения расхода канала ") + QString::number(channel),
                channel);
}

bool TFlowmeter::ReadVolume(int channel) {
    if (channel < 0 || channel >= kChannels) return false;
    auto pass = [this](const TAnswer& a) {
        if (std::optional<double> volume = FirstNumber(a)) {
            values_.Volume = *volume;
            emit VolumeReading(values_.Volume);
        }
    };
    // Volume reads add no failure line.
    return Read(kReadVolume, pass, {}, channel);
}

bool TFlowmeter::StartVolume(int channel) {
    if (channel < 0 || channel >= kChannels) return false;
    // Writes 1 at the channel's position after the row's first register.
    return Write(kStartVolume, 1, {.Index = channel}).Ok();
}

bool TFlowmeter::ReadAutoCirculations() {
    return ReadArray(kReadAutoCirculations, values_.AutoCirculations);
}

bool TFlowmeter::ReadZeroOffsets() {
    return ReadArray(kReadZeroOffsets, values_.ZeroOffsets);
}

bool TFlowmeter::WriteZeroOffset(int channel, double value) {
    return WriteParam(kZeroOffset, value, channel);
}

bool TFlowmeter::WriteCutoff(int channel, double value) {
    return WriteParam(kCutoff, value, channel);
}

bool TFlowmeter::ReadCalibCurrents() {
    return ReadArray(kReadCalibCurrents, values_.CalibCurrents,
                     QStringLiteral("Не считать значения калибровочных токов"));
}

}  // namespace trelon::wizard
