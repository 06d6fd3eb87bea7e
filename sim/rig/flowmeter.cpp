/*
 * Models the flowmeter on top of the shared register bank. The constructor fills the factory
 * registers, Publish copies the model state into input and holding registers, and CheckWrite and
 * AfterWrite vet and act on what a client writes. Each channel's measured flow comes from the true
 * flow the rig sets, corrected by the channel's errors and zero offsets. That flow drives the
 * current slots, the pulse outputs and the volumes that Integrate accumulates. A mode request
 * starts a timer that NextEvent exposes and Fire completes, unless a model fault blocks it.
 */
#include "flowmeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "flowmeter_map.h"

namespace trelon::rig {

using namespace fz;

namespace {

// Autocirculation counts that the constructor publishes, one per channel in order.
constexpr std::array<std::uint16_t, 4> kOwnCirculations = {812, 809, 815, 806};

// Address of element `index` in a block whose elements are `step` registers apart. Two-register
// values such as floats use step 2, so element 3 of a float block at base B is at B + 6.
std::uint16_t At(std::uint16_t base, int index, int step = 1) {
    return static_cast<std::uint16_t>(base + index * step);
}

// Whether a write touched the register.
bool Touches(const TRequest& request, std::uint16_t address) {
    // Only holding writes count, and the range is half-open: a write of Count registers from Start
    // covers Start to Start + Count - 1.
    return request.Area() == TArea::Holding && address >= request.Start &&
           address < request.Start + request.Count;
}

}  // namespace

// Adding tm_gmtoff shifts the epoch seconds by the local zone's offset, so the count reads as
// local wall time rather than UTC, as the device clock counts it.
std::uint32_t TFlowmeter::ComputerClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::uint32_t>(now + local.tm_gmtoff);
}

TFlowmeter::TFlowmeter(std::uint32_t clockStart)
    : TRigDevice("fz", kMap, "ОДКС-5 v76.05.02.11;"), clockStart_(clockStart) {
    TRegisterBank& bank = Bank();
    // Slot 0 gets type 2, the type SlotCurrent drives a current for. Slot 1 gets type 1, the type
    // OutputFrequency needs for outputs 5 to 8. Output 0 gets type 3, the only output type that
    // sends pulses.
    bank.Set(Holding, At(kSlotTypes, 0), 2);
    bank.Set(Holding, At(kSlotTypes, 1), 1);
    bank.Set(Holding, kOutputTypes, 3);
    // Calibrated at the factory: the values each slot really gave at the four points.
    for (int slot = 0; slot < kSlots; ++slot)
        for (int point = 0; point < 4; ++point)
            bank.Set(Holding, At(kCalibCurrents, 2 * point + slot, 2),
                     Dac(slot, kPointCurrents[point]));
    for (int channel = 0; channel < kChannels; ++channel)
        bank.Set(Input, At(kAutoCirculations, channel), kOwnCirculations[channel]);
}

// The channel register is clamped to the last channel the device has, so lowering the channel
// count never leaves a current channel outside it; Publish writes the clamped value back.
int TFlowmeter::CurrentChannel() const {
    return std::min(static_cast<int>(Reg(kChannel)), channels_ - 1);
}

int TFlowmeter::SlotType(int slot) const {
    return static_cast<int>(Reg(At(kSlotTypes, slot)));
}

// Example: true flow 10 m3/h, error 0.0012, true zero 0.03 and a written zero offset of -0.03 give
// 10 × 1.0012 + 0.03 - 0.03 = 10.012. Channels outside the reported count read 0.
double TFlowmeter::MeasuredFlow(int channel) const {
    if (channel < 0 || channel >= channels_) return 0;
    double flow = trueFlows_[channel] * (1 + errors_[channel] + failErrors_[channel]) +
                  zeros_[channel] + Reg(At(kZeroOffsets, channel, 2));
    // The cut-off applies only in verification mode: there a flow whose magnitude is under the
    // channel's cut-off reads 0.
    if (InVerification() && std::abs(flow) < Reg(At(kCutoffs, channel, 2))) return 0;
    return flow;
}

// Gain and offset model the slot's own error; the result never goes below 0 mA.
double TFlowmeter::Dac(int slot, double commanded) const {
    return std::max(0.0, commanded * (1 + dacGain_[slot]) + dacOffset_[slot]);
}

double TFlowmeter::SlotCurrent(int slot) const {
    if (SlotType(slot) != 2) return 0;
    // While calibrating, the slot drives the point its point register selects, clamped to 3, with
    // no correction, so a reading shows the slot's raw output at 0, 4, 5 or 20 mA.
    if (Reg(At(kSlotCalibration, slot)) == 1) {
        auto point = std::min<std::size_t>(static_cast<std::size_t>(Reg(At(kSlotPoint, slot))), 3);
        return Dac(slot, kPointCurrents[point]);
    }
    // The slot follows the flow of the current channel over the range of its first output;
    // its calibration currents at 4 and 20 mA correct what it drives.
    int output = 1 + 4 * slot;
    double low = Reg(At(kCurrentLows, output, 2)), high = Reg(At(kCurrentHighs, output, 2));
    // An empty or inverted range gives share 0, that is 4 mA.
    double share = high > low ? (MeasuredFlow(CurrentChannel()) - low) / (high - low) : 0;
    double target = 4 + 16 * std::clamp(share, 0.0, 1.0);
    double at4 = Reg(At(kCalibCurrents, 2 + slot, 2)), at20 = Reg(At(kCalibCurrents, 6 + slot, 2));
    // The stored 4 and 20 mA readings correct the target. With the factory values, which are Dac
    // of 4 and 20, this cancels the slot's gain and offset exactly as long as the result stays
    // above the 0 clamp. Example: range 0..100 m3/h and flow 50 give share 0.5 and a target of 12
    // mA, and Dac of the commanded value comes back to 12 mA. If the readings do not increase, the
    // target is driven uncorrected.
    double commanded = at20 > at4 ? 4 + 16 * (target - at4) / (at20 - at4) : target;
    return Dac(slot, commanded);
}

// Raw register value; OutputFrequency treats 0 as no limit.
double TFlowmeter::MaxFrequency(int output) const {
    return Reg(At(kMaxFrequencies, output, 2));
}

double TFlowmeter::OutputFrequency(int output) const {
    // Output 0 needs no slot. Outputs 1 to 4 belong to slot 0 and 5 to 8 to slot 1, so output 6
    // maps to (6 - 1) / 4 = slot 1, which must be of type 1.
    if (output != 0 && SlotType((output - 1) / 4) != 1) return 0;  // no universal slot there
    if (Reg(At(kOutputTypes, output)) != 3) return 0;
    // Channel code 0 follows the current channel, forward flow.
    int code = static_cast<int>(Reg(At(kUniversalChannels, output)));
    // Other codes pack channel and direction in threes: code 5 gives channel (5 - 1) / 3 = 1 and
    // direction (5 - 1) % 3 = 1, reverse flow only. Direction 2 takes the magnitude, and flow
    // against the chosen direction gives 0.
    int channel = code == 0 ? CurrentChannel() : (code - 1) / 3;
    int direction = code == 0 ? 0 : (code - 1) % 3;
    double flow = MeasuredFlow(channel);
    flow = direction == 0   ? std::max(flow, 0.0)
           : direction == 1 ? std::max(-flow, 0.0)
                            : std::abs(flow);
    // The constant is pulses per m3 and the flow is in m3/h: 36 m3/h at 1000 pulses per m3 gives
    // 10 Hz. Only a positive maximum caps the result.
    double frequency = flow * Reg(At(kFrequencyConstants, output, 2)) / 3600;
    double max = MaxFrequency(output);
    return std::max(0.0, max > 0 ? std::min(frequency, max) : frequency);
}

void TFlowmeter::Publish(TModelTime now) {
    TRegisterBank& bank = Bank();
    bank.Set(Input, kChannelCount, channels_);
    bank.Set(Input, kBeamCount, beams_);
    bank.Set(Input, kModeState, state_);
    bank.Set(Holding, kModeRequest, request_);
    bank.Set(Holding, kChannel, CurrentChannel());  // within the channel count it has now
    // The clock at model time 0 plus the model seconds elapsed, truncated to whole seconds.
    bank.SetU32(Holding, kClock, static_cast<std::uint32_t>(std::floor(clockStart_ + now)));
    // Flows and volumes are written for all four channels whatever channel count is reported.
    for (int channel = 0; channel < kChannels; ++channel) {
        bank.SetF32(Input, At(kFlows, channel, 2), static_cast<float>(MeasuredFlow(channel)));
        bank.SetF32(Input, At(kVolumes, channel, 2), static_cast<float>(volumes_[channel]));
    }
}

TException TFlowmeter::CheckWrite(const TRequest& request) const {
    // The base class's checks run first, and their exception wins.
    if (auto types = TRigDevice::CheckWrite(request); types != TException::None) return types;
    // Universal channel codes run from 0 to 3 × channels_, so with 4 channels codes up to 12 pass.
    // The channel register accepts only channels the device has.
    auto lastCode = static_cast<std::uint16_t>(3 * channels_);  // channel codes it has
    const TWordLimit limits[] = {
        {kSlotTypes, kSlotTypes + 1, 0, 3},
        {kUniversalLevels, kUniversalLevels + kOutputs - 1, 0, 1},
        {kUniversalChannels, kUniversalChannels + kOutputs - 1, 0, lastCode},
        {kSensitivities, kSensitivities + kChannels - 1, 0, 1},
        {kInversions, kInversions + kChannels - 1, 0, 1},
        {kAmplitudes, kAmplitudes + kChannels - 1, 0, 3},
        {kSlotCalibration, kSlotCalibration + 1, 0, 1},
        {kSlotPoint, kSlotPoint + 1, 0, 3},
        {kModeRequest, kModeRequest, 1, 2},
        {kChannel, kChannel, 0, static_cast<std::uint16_t>(channels_ - 1)},
        {kStartVolume, kStartVolume + 3, 0, 1},
    };
    return CheckLimits(request, limits);
}

void TFlowmeter::AfterWrite(const TRequest& request, TModelTime now) {
    // A mode request is acted on whenever the write covers its register, even if it writes the
    // value already there.
    if (Touches(request, kModeRequest)) RequestMode(static_cast<int>(Reg(kModeRequest)), now);
    // Writing either half of the 32-bit clock rebases clockStart_, so Publish shows the written
    // value counting on from now.
    if (Touches(request, kClock) || Touches(request, kClock + 1))
        clockStart_ = Bank().U32(Holding, kClock) - now;
    for (int channel = 0; channel < kChannels; ++channel) {
        if (!Touches(request, At(kStartVolume, channel))) continue;
        // A start-volume value of 1 restarts that channel's volume from 0; 0 stops accumulating
        // and keeps the volume.
        accumulating_[channel] = Reg(At(kStartVolume, channel)) == 1;
        if (accumulating_[channel]) volumes_[channel] = 0;
    }
}

void TFlowmeter::RequestMode(int requested, TModelTime now) {
    // Only a request to leave the current mode is a change: 2 from working (state 0), or 1 from
    // verification. Anything else clears request_.
    bool change = (requested == 2 && state_ == 0) || (requested == 1 && state_ == 1);
    request_ = change ? requested : 0;
    bool blocked = (requested == 2 && verificationBlocked_) || (requested == 1 && workingBlocked_);
    // A blocked change keeps request_ set but gets no due time, so it stays pending for ever.
    // Example: request 2 at model time 10 with the default 3 s delay falls due at 13.
    modeDue_ = change && !blocked ? std::optional(now + modeDelay_) : std::nullopt;
}

void TFlowmeter::Fire(TModelTime now) {
    // Fire may be called early or with nothing due; it acts only once the due time is reached.
    if (!modeDue_ || now < *modeDue_) return;
    state_ = request_ == 2 ? 1 : 0;
    request_ = 0;
    modeDue_.reset();
}

void TFlowmeter::Integrate(double seconds) {
    for (int channel = 0; channel < kChannels; ++channel)
        if (accumulating_[channel]) volumes_[channel] += MeasuredFlow(channel) * seconds / 3600;
}

void TFlowmeter::ClearFaults() {
    TRigDevice::ClearFaults();
    failErrors_ = {};
    verificationBlocked_ = workingBlocked_ = false;
    // A blocked request has no due time, so once the block is lifted it is dropped rather than
    // completed. A request that has a due time still completes in Fire.
    if (!modeDue_) request_ = 0;  // a request the fault held is forgotten
}

std::string TFlowmeter::SetFault(const std::string& name, std::span<const std::string> args) {
    if (name == "no-verification" || name == "no-working") {
        // These two faults take no arguments.
        if (!args.empty()) return "usage: fault fz " + name;
        (name == "no-working" ? workingBlocked_ : verificationBlocked_) = true;
        return {};
    }
    if (name != "fail") return TRigDevice::SetFault(name, args);
    auto channel = !args.empty() ? IndexArg(args[0], kChannels) : std::nullopt;
    // PERCENT defaults to 1.5 when omitted and is stored as the fraction 0.015, which MeasuredFlow
    // adds to the channel's relative error. More than two arguments are rejected.
    auto percent = args.size() == 2 ? NumberArg(args[1]) : std::optional(1.5);
    if (!channel || !percent || args.size() > 2)
        return "usage: fault fz fail CHANNEL [PERCENT] (default 1.5)";
    failErrors_[*channel] = *percent / 100;
    return {};
}

std::string TFlowmeter::FaultHelp() const {
    return "  fail CH [PCT]            channel CH measures PCT % off (default 1.5): it fails\n"
           "                           its 0.8 % limits\n"
           "  no-verification          a request for verification mode stays pending: the\n"
           "                           flowmeter never gets there\n"
           "  no-working               the same for the working mode\n";
}

std::vector<std::string> TFlowmeter::ModelFaults() const {
    std::vector<std::string> faults;
    char line[64];
    for (int c = 0; c < kChannels; ++c)
        if (failErrors_[c] != 0) {
            // Faults are listed in the form SetFault accepts, with channels printed from 1, so a
            // status line can be typed back as a command.
            std::snprintf(line, sizeof line, "fail %d %g", c + 1, failErrors_[c] * 100);
            faults.push_back(line);
        }
    if (verificationBlocked_) faults.push_back("no-verification");
    if (workingBlocked_) faults.push_back("no-working");
    return faults;
}

namespace {

// "[CH] VALUE": one channel or all of them.
std::string SetPerChannel(std::span<const std::string> args, int channels, double scale,
                          std::array<double, TFlowmeter::kChannels>& values) {
    if (args.empty() || args.size() > 2) return "usage: [CHANNEL] VALUE";
    auto value = NumberArg(args.back());
    // One argument sets every channel; two set only the named one, with -1 standing for all.
    auto channel = args.size() == 2 ? IndexArg(args[0], channels) : std::optional(-1);
    if (!value || !channel) return "usage: [CHANNEL 1.." + std::to_string(channels) + "] VALUE";
    for (int c = 0; c < TFlowmeter::kChannels; ++c)
        if (*channel < 0 || c == *channel) values[c] = *value * scale;
    return {};
}

}  // namespace

std::string TFlowmeter::SetParameter(const std::string& name, std::span<const std::string> args) {
    if (name == "error") return SetPerChannel(args, kChannels, 0.01, errors_);
    if (name == "zero") return SetPerChannel(args, kChannels, 1, zeros_);
    if (name == "channels" || name == "beams" || name == "mode-delay") {
        double number = 0;
        // These three take one number and reject a negative one. A channel count must also be 1 to
        // 4, and fractional values are truncated by the casts.
        if (!OneNumber(args, number) || number < 0) return "usage: " + name + " NUMBER";
        if (name == "channels") {
            if (number < 1 || number > kChannels) return "a flowmeter has 1 to 4 channels";
            channels_ = static_cast<int>(number);
        } else if (name == "beams") {
            beams_ = static_cast<int>(number);
        } else {
            modeDelay_ = number;
        }
        return {};
    }
    if (name == "dac") {
        // dac needs exactly three arguments; a GAIN_PERCENT of 0.1 becomes a gain of 0.001.
        auto slot = args.size() == 3 ? IndexArg(args[0], kSlots) : std::nullopt;
        auto gain = args.size() == 3 ? NumberArg(args[1]) : std::nullopt;
        auto offset = args.size() == 3 ? NumberArg(args[2]) : std::nullopt;
        if (!slot || !gain || !offset) return "usage: dac SLOT GAIN_PERCENT OFFSET_MA";
        dacGain_[*slot] = *gain / 100;
        dacOffset_[*slot] = *offset;
        return {};
    }
    // Any other name goes to the base class, which handles the shared parameters such as name.
    return TRigDevice::SetParameter(name, args);
}

std::string TFlowmeter::ParameterHelp() const {
    return "  error [CH] PERCENT       relative error of a channel (or all), e.g. 0.3\n"
           "  zero [CH] M3H            true zero offset of a channel (or all)\n"
           "  channels N, beams N      what the flowmeter reports (model 544: 4 and 3)\n"
           "  mode-delay SECONDS       time to reach the mode asked for\n"
           "  dac SLOT GAIN% OFFSET_MA own error of a current slot before calibration\n";
}

std::string TFlowmeter::Describe() const {
    char line[200];
    std::string text;
    const char* mode = state_ == 1 ? "verification" : "working";
    const char* asked = request_ == 2   ? ", verification asked"
                        : request_ == 1 ? ", working asked"
                                        : "";
    std::snprintf(line, sizeof line, "  mode %s%s; channel %d of %d; slots %d/%d\n", mode, asked,
                  CurrentChannel() + 1, channels_, SlotType(0), SlotType(1));
    text += line;
    // Only the reported channels are listed, and currents only for slots of type 2.
    for (int c = 0; c < channels_; ++c) {
        std::snprintf(line, sizeof line,
                      "  ch%d: flow %.4f m3/h, volume %.4f m3; error %.3f %%, true zero %.4f, "
                      "written zero %.4f, cut-off %.3f\n",
                      c + 1, MeasuredFlow(c), volumes_[c], (errors_[c] + failErrors_[c]) * 100,
                      zeros_[c], Reg(At(kZeroOffsets, c, 2)), Reg(At(kCutoffs, c, 2)));
        text += line;
    }
    for (int slot = 0; slot < kSlots; ++slot)
        if (SlotType(slot) == 2) {
            std::snprintf(line, sizeof line, "  slot %d current %.4f mA%s\n", slot + 1,
                          SlotCurrent(slot),
                          Reg(At(kSlotCalibration, slot)) == 1 ? " (calibrating)" : "");
            text += line;
        }
    return text;
}

}  // namespace trelon::rig
