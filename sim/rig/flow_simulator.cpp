/*
 * Models a flow simulator behind Modbus registers. A write passes CheckWrite; AfterWrite then
 * reloads the quartz and turns a command word into a state change through Command. Publish copies
 * state, error, last command, circulations, elapsed time and quartz into the registers.
 * Time-driven changes, the end of a timed simulation and the end of a count, are reported by
 * NextEvent and applied by Fire. The faults set here change only what the registers show (the
 * status, the quartz, the circulation count); Flow and Calibrate keep using the true values.
 */
#include "flow_simulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "flow_simulator_map.h"
#include "imr_calibration.h"

namespace trelon::rig {

using namespace imr;

namespace {

// True when the request is for this area and its range covers the address: Start 10 with Count 2
// covers 10 and 11 but not 12.
bool Touches(const TRequest& request, TArea area, std::uint16_t address) {
    return request.Area() == area && address >= request.Start &&
           address < request.Start + request.Count;
}

}  // namespace

TFlowSimulator::TFlowSimulator()
    : TRigDevice("imr", kMap, "ЗРТ-ИМР v64.08.03.02;"), quartz_(Bank().U32(Holding, kQuartz)) {
    // Sets the second of the two floats that Calibrate reads from kTimes.
    Bank().SetF32(Holding, kTimes + 2, 2550);
}

double TFlowSimulator::Flow() const {
    // The +1 gives one delay's worth of flow even with 0 delayed pulses. Flow falls in inverse
    // proportion to circulations, so doubling them halves it.
    if (state_ != kSimulating) return 0;
    double pulses = Bank().Word(Holding, kDelayedPulses);
    return kFlowPerDelay * delay_ * (pulses + 1) / circulations_;
}

std::uint32_t TFlowSimulator::ElapsedMs(TModelTime now) const {
    if (state_ != kSimulating) return elapsedMs_;
    // Model time is in seconds: started at 10.0, now 12.3456 gives 2345 ms. Negative values are
    // raised to 0.
    double ms = std::floor((now - startedAt_) * 1000);
    if (durationMs_ > 0) ms = std::min(ms, static_cast<double>(durationMs_));
    return static_cast<std::uint32_t>(std::max(ms, 0.0));
}

void TFlowSimulator::Publish(TModelTime now) {
    TRegisterBank& bank = Bank();
    // A stuck fault replaces the true state in the status word.
    bank.Set(Input, kStatus, stuckState_.value_or(state_));
    bank.Set(Input, kStatus + 1, error_);
    bank.Set(Input, kStatus + 2, last_);
    bank.Set(Input, kCirculations, shownCirculations_);
    bank.SetU32(Input, kElapsed, ElapsedMs(now));
    // The register is rewritten from quartz_ each time, so a hidden quartz reads 0 while Calibrate
    // still uses the true value.
    bank.SetU32(Holding, kQuartz, quartzHidden_ ? 0 : quartz_);
}

TException TFlowSimulator::CheckWrite(const TRequest& request) const {
    if (auto types = TRigDevice::CheckWrite(request); types != TException::None) return types;
    if (Touches(request, Holding, kCommand)) {
        static constexpr std::uint16_t kKnown[] = {
            kStart, kStop, kCalibrate, kCount, kStopTuning, kStopContinuous, kStopDelayLine};
        // Touches has proved that kCommand lies inside the request, so this index is in range.
        std::uint16_t command = request.Values[kCommand - request.Start];
        if (std::find(std::begin(kKnown), std::end(kKnown), command) == std::end(kKnown))
            return TException::IllegalValue;
    }
    // Delayed pulses must stay within 0..1023.
    const TWordLimit limits[] = {{kDelayedPulses, kDelayedPulses, 0, 1023}};
    return CheckLimits(request, limits);
}

void TFlowSimulator::AfterWrite(const TRequest& request, TModelTime now) {
    // The quartz spans two words as a 32-bit value, so a write to either word reloads it.
    if (Touches(request, Holding, kQuartz) || Touches(request, Holding, kQuartz + 1))
        quartz_ = Bank().U32(Holding, kQuartz);
    if (Touches(request, Holding, kCommand)) Command(Bank().Word(Holding, kCommand), now);
}

void TFlowSimulator::Halt(TModelTime now) {
    elapsedMs_ = ElapsedMs(now);
    state_ = kIdle;
}

void TFlowSimulator::Command(int command, TModelTime now) {
    Halt(now);  // every command ends what was going on
    countDue_.reset();
    error_ = 0;
    switch (command) {
        case kStart:
            state_ = kSimulating;
            startedAt_ = now;
            durationMs_ = Bank().U32(Holding, kSimulationTime);
            elapsedMs_ = 0;
            last_ = kStartDone;
            break;
        case kStop:
            last_ = kStopDone;
            break;
        case kCalibrate:
            Calibrate();
            break;
        case kCount:
            state_ = kCounting;
            last_ = kCountRunning;
            countDue_ = now + countTime_;
            break;
        case kStopTuning:
            last_ = kTuningStopped;
            break;
        case kStopContinuous:
            last_ = kContinuousStopped;
            break;
        // Of the seven commands CheckWrite admits, only kStopDelayLine reaches here.
        default:
            last_ = kDelayLineStopped;
            break;
    }
}

void TFlowSimulator::Calibrate() {
    TCalibrationInputs in{quartz_, Bank().F32(Holding, kTimes), Bank().F32(Holding, kTimes + 2),
                          Bank().Word(Holding, kConversions), delay_};
    auto sums = CalibrationSums(in);
    // Ten 32-bit sums of two words each; a failed calibration writes zeros in their place.
    for (int k = 0; k < 10; ++k) Bank().SetU32(Input, kSums + 2 * k, sums ? (*sums)[k] : 0);
    last_ = sums ? kCalibrated : kCalibrationFailed;
    error_ = sums ? 0 : kCalibrationError;
}

std::optional<TModelTime> TFlowSimulator::NextEvent() const {
    std::optional<TModelTime> end;
    // Returns the earlier of the timed simulation's end and the count's due time; it is empty when
    // neither is pending.
    if (state_ == kSimulating && durationMs_ > 0) end = startedAt_ + durationMs_ / 1000.0;
    if (countDue_ && (!end || *countDue_ < *end)) end = countDue_;
    return end;
}

void TFlowSimulator::Fire(TModelTime now) {
    if (countDue_ && now >= *countDue_) {
        countDue_.reset();
        state_ = kIdle;
        last_ = kCountDone;
        // A circulations fault is shown in place of the true count.
        shownCirculations_ = countFault_.value_or(circulations_);
    }
    if (state_ == kSimulating && durationMs_ > 0 && now >= startedAt_ + durationMs_ / 1000.0) {
        state_ = kIdle;
        elapsedMs_ = durationMs_;  // it ran its whole time
        last_ = kStopDone;
    }
}

std::string TFlowSimulator::SetParameter(const std::string& name,
                                         std::span<const std::string> args) {
    double number = 0;
    bool isNumber = OneNumber(args, number);
    if (name == "delay") {
        if (!isNumber || number <= 0) return "usage: delay UNITS";
        delay_ = number;
    } else if (name == "circulations") {
        if (!isNumber || number < 1 || number > 65535) return "usage: circulations N";
        circulations_ = static_cast<int>(number);
    } else if (name == "state") {
        // The activities only its own panel starts; the stop commands end them.
        static constexpr int kStarted[] = {kDa2Started, kDa1Started, kDelayLineStarted,
                                           kContinuousStarted};
        // Only 5..8 and only while idle, so state_ - kTuningDa2 indexes kStarted from 0 to 3.
        if (!isNumber || number < kTuningDa2 || number > kContinuous || state_ != kIdle)
            return "usage: state 5..8 (while idle)";
        state_ = static_cast<int>(number);
        last_ = kStarted[state_ - kTuningDa2];
        error_ = 0;
    } else if (name == "channel") {
        bool follow = args.size() == 1 && args[0] == "current";
        auto channel = args.size() == 1 ? IndexArg(args[0], 4) : std::nullopt;
        if (!follow && !channel) return "usage: channel 1..4|current";
        // -1 means follow the current channel; otherwise the index is zero-based, which is why
        // Describe adds 1.
        channel_ = follow ? -1 : *channel;
    } else {
        return TRigDevice::SetParameter(name, args);
    }
    return {};
}

std::string TFlowSimulator::ParameterHelp() const {
    return "  delay UNITS              true delay of one delayed pulse (620 gives up to\n"
           "                           305 m3/h); its calibration reports it\n"
           "  circulations N           autocirculation count (the wizard wants 700..850)\n"
           "  channel CH|current       flowmeter channel it is connected to (default: the\n"
           "                           current channel, as the operator is asked to do)\n"
           "  state 5..8               (while idle) as if its panel had started tuning DA2\n"
           "                           (5) or DA1 (6), the delay-line verification (7) or\n"
           "                           the continuous verification of delayed pulses (8);\n"
           "                           commands 9, 15 and 12 stop them\n";
}

std::string TFlowSimulator::SetFault(const std::string& name, std::span<const std::string> args) {
    double number = 0;
    bool isNumber = OneNumber(args, number);
    if (name == "stuck") {
        if (!isNumber || number < 1 || number > 255) return "usage: fault imr stuck STATE (1..255)";
        stuckState_ = static_cast<int>(number);
    } else if (name == "circulations") {
        if (!isNumber || number < 0 || number > 65535)
            return "usage: fault imr circulations N (0..65535)";
        // Unlike the circulations parameter, this fault accepts 0.
        countFault_ = static_cast<int>(number);
    } else if (name == "quartz-zero") {
        if (!args.empty()) return "usage: fault imr quartz-zero";
        quartzHidden_ = true;
    } else {
        return TRigDevice::SetFault(name, args);
    }
    return {};
}

std::string TFlowSimulator::FaultHelp() const {
    return "  stuck STATE              its status shows STATE (1..255) whatever it does: it\n"
           "                           never comes back to state 0\n"
           "  quartz-zero              its quartz frequency reads 0 (its calibration still\n"
           "                           succeeds)\n"
           "  circulations N           its autocirculation count gives N (the wizard wants\n"
           "                           700..850); the flow it makes keeps the true count\n";
}

std::vector<std::string> TFlowSimulator::ModelFaults() const {
    std::vector<std::string> faults;
    // Each entry uses the same words that SetFault accepts, so a listed fault can be set again.
    if (stuckState_) faults.push_back("stuck " + std::to_string(*stuckState_));
    if (quartzHidden_) faults.push_back("quartz-zero");
    if (countFault_) faults.push_back("circulations " + std::to_string(*countFault_));
    return faults;
}

void TFlowSimulator::ClearFaults() {
    // The base class's faults are cleared as well.
    TRigDevice::ClearFaults();
    stuckState_.reset();
    countFault_.reset();
    quartzHidden_ = false;
}

std::string TFlowSimulator::Describe() const {
    // snprintf cuts text longer than 159 characters. The temporary channel string's c_str stays
    // valid until the call returns.
    char line[160];
    std::snprintf(
        line, sizeof line,
        "  state %d, error %d, last command %d; flow %.4f m3/h on %s; pulses %u\n"
        "  delay %g, autocirculations %d\n",
        state_, error_, last_, Flow(),
        channel_ < 0 ? "the current channel" : ("channel " + std::to_string(channel_ + 1)).c_str(),
        unsigned{Bank().Word(Holding, kDelayedPulses)}, delay_, circulations_);
    return line;
}

}  // namespace trelon::rig
