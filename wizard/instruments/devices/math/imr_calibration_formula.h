// The flow simulator's calibration as the wizard evaluates it, free of I/O: from the ten
// sums of its conversions, its quartz frequency and the times of its delay line to the
// delay dT of one delayed pulse that turns a flow into pulses.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace trelon::wizard {

inline constexpr int kImrConversions = 10;  // conversions per calibration

struct TImrCalibrationInput {
    std::array<std::uint32_t, 10> Sums{};  // S0..S4 of set 0, then of set 1
    std::uint32_t Quartz = 0;              // quartz frequency Fq
    double T1 = 0, T2 = 0;                 // times of the delay line's first and last step
    int Conversions = kImrConversions;
    double Offset = 0;  // G as the previous calibrations left it (0 at program start)
};

// One set of sums: d0, d1 (mean count), d2 (its variance), d3 (mean tap), d4 (its
// variance), its result r and whether its tap variance flags it as noisy (d4 > 5).
struct TImrSet {
    std::array<double, 5> D{};
    double R = 0;
    bool Flagged = false;
};

struct TImrCalibration {
    bool Ok = false;
    QString Failure;          // why not, for the log; empty when Ok
    double QuartzPeriod = 0;  // Tq
    double Step = 0;          // delay step (T2 - T1) / 255
    std::array<TImrSet, 2> Sets{};
    int Selected = 0;   // the set dT comes from: 0, 1, or -1 when both are flagged
    double Delay = 0;   // dT, positive and finite when Ok
    double Offset = 0;  // G from now on: set 0's mean count in steps when its variance
                        // is below 5, else the previous G
};

// A failed calibration (quartz 0, fewer than 2 conversions, a delay that is not a
// positive number) gives its reason and the previous G, and nothing else.
TImrCalibration EvaluateImrCalibration(const TImrCalibrationInput& input);

}  // namespace trelon::wizard
