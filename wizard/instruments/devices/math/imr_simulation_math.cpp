/*
 * Turns a requested flow and the calibrated delay into the delayed pulses to write, and a volume
 * into the time to write. Each function returns a result struct, with Ok and a failure text. Its
 * input checks run before any arithmetic, so a failed result carries only its reason.
 * StartSimulation passes the Flow that ImrPulsesForFlow makes on to ImrSimulationTime, so the time
 * follows the flow the pulses really give.
 */
#include "imr_simulation_math.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

#include "rounding.h"

namespace trelon::wizard {

namespace {

// Shortest round-trip form, so a failure text shows the rejected value exactly.
QString Number(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Only Failure is set; Ok keeps its default false, and the numbers stay 0.
template <typename TResult>
TResult Failed(QString reason) {
    TResult result;
    result.Failure = std::move(reason);
    return result;
}

// Integer division gives 4294967 seconds, the most whose milliseconds (4294967000) still fit in 32
// bits.
constexpr double kMaxDuration = std::numeric_limits<std::uint32_t>::max() / 1000;

}  // namespace

bool ImrCirculationsInRange(int circulations) {
    return circulations >= kImrMinCirculations && circulations <= kImrMaxCirculations;
}

TImrPulses ImrPulsesForFlow(double flow, int circulations, double delay) {
    if (!std::isfinite(delay) || delay <= 0)
        return Failed<TImrPulses>(QStringLiteral("Имитация: недопустимая задержка dT=") +
                                  Number(delay));
    if (circulations < 1)
        return Failed<TImrPulses>(
            QStringLiteral("Имитация: число автоциркуляций %1").arg(circulations));
    if (!std::isfinite(flow))
        return Failed<TImrPulses>(QStringLiteral("Имитация: недопустимый расход ") + Number(flow));
    TImrPulses p;
    // Example: flow 1 m3/h, N 800, dT 100 gives D = 800 / 49.13328 − 1 ≈ 15.28.
    p.D = flow * circulations / (kImrFlowPerDelay * delay) - 1;
    // A negative D (flow 0 or below) gives 0, and anything past 1023 gives 1023. Otherwise D + 0.5
    // is rounded half to even: 15.28 → 15.78 → 16, 15.0 → 15.5 → 16, and 16.0 → 16.5 → 16.
    p.Pulses = p.D > kImrMaxPulses ? kImrMaxPulses
               : p.D < 0           ? 0
                                   : static_cast<int>(RoundHalfEven(p.D + 0.5));
    // Keeps k + 1 at most N, so with N 700 even 1023 pulses become 699.
    if (p.Pulses + 1 > circulations) p.Pulses = circulations - 1;
    // The flow k really makes, from the limited k: for k 16 in the example, 49.13328 · 17 / 800 ≈
    // 1.044 m3/h.
    p.Flow = kImrFlowPerDelay * delay * (p.Pulses + 1) / circulations;
    p.Ok = true;
    return p;
}

TImrSimulationTime ImrSimulationTime(double volume, double simulatedFlow) {
    if (!std::isfinite(simulatedFlow) || simulatedFlow <= 0)
        return Failed<TImrSimulationTime>(QStringLiteral("Имитация: недопустимый расход ") +
                                          Number(simulatedFlow));
    if (!std::isfinite(volume) || volume < 0)
        return Failed<TImrSimulationTime>(QStringLiteral("Имитация: недопустимый объем ") +
                                          Number(volume));
    // Example: 0.1 m3 at 1.044 m3/h is about 344.8 s.
    const double seconds = volume / simulatedFlow * 3600;
    TImrSimulationTime t;
    // The clamp comes before the float cast, so a ratio that overflows to infinity stays finite.
    // 4294967 is exact in a float.
    t.Seconds = static_cast<float>(std::min(seconds, kMaxDuration));
    // 344.8 rounds to 345, plus 1 gives 346 s, which is 346000 ms.
    const double duration = RoundHalfEven(t.Seconds) + 1;
    // A clamped time fails here too, because the added second takes it past the limit.
    if (duration > kMaxDuration)  // more than the simulator's milliseconds hold
        return Failed<TImrSimulationTime>(
            QStringLiteral("Имитация: время имитации слишком велико ") + Number(seconds));
    t.Duration = static_cast<std::uint32_t>(duration);
    t.Milliseconds = t.Duration * 1000;
    t.Ok = true;
    return t;
}

}  // namespace trelon::wizard
