// What the wizard writes to the flow simulator to simulate a flow or a volume, free of
// I/O: the number of delayed pulses for a flow, the flow they really make, and the time a
// volume takes at that flow.
#pragma once

#include <QString>
#include <cstdint>

namespace trelon::wizard {

// The simulated flow per unit of delay at one delayed pulse per autocirculation, m3/h.
inline constexpr double kImrFlowPerDelay = 0.4913328;
inline constexpr int kImrMinCirculations = 700, kImrMaxCirculations = 850;
inline constexpr int kImrMaxPulses = 1023;

// Whether the simulator's autocirculation count (as read, not as shown) allows a
// simulation: 700 to 850.
bool ImrCirculationsInRange(int circulations);

struct TImrPulses {
    bool Ok = false;
    QString Failure;  // why not, for the log; empty when Ok
    double D = 0;     // flow · N / (0.4913328 · dT) − 1, before it is limited and rounded
    int Pulses = 0;   // k, the delayed pulses to write: 0 to 1023 and below N
    double Flow = 0;  // Qsim = 0.4913328 · dT · (k + 1) / N, m3/h
};

// The pulses for a flow (m3/h) with N autocirculations and the calibrated delay dT; it
// fails on a delay that is not a positive number, N below 1 or a flow that is no number.
TImrPulses ImrPulsesForFlow(double flow, int circulations, double delay);

struct TImrSimulationTime {
    bool Ok = false;
    QString Failure;                 // why not, for the log; empty when Ok
    float Seconds = 0;               // volume / Qsim · 3600, as a single
    std::uint32_t Duration = 0;      // whole seconds the simulation lasts: Seconds rounded + 1
    std::uint32_t Milliseconds = 0;  // Duration · 1000, written to the simulator
};

// The time to simulate a volume (m3) at the simulated flow (m3/h); it fails on a flow
// that is not a positive number, a volume that is negative or no number, and a time past
// what the simulator's 32-bit milliseconds hold.
TImrSimulationTime ImrSimulationTime(double volume, double simulatedFlow);

}  // namespace trelon::wizard
