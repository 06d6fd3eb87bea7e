// Where the wall time of a verified channel goes: the prescribed waits of the procedures
// (measuring windows, accumulations, the clock's sleeps at their asked length), and the
// program's own time beyond them, each instant counted once under the first label in the
// order of TLabel that covers it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace trelon::bench {

enum class TLabel {
    Window,     // a measuring window or accumulation, for its prescribed length
    Sleep,      // a sleep of the device clock, for the device time it asked
    SleepLate,  // the same beyond that time (the event loop's timer and whatever ran in it)
    Answer,     // waiting for a device's answer: the exchange on the line through the server
    Report,     // the report page making and saving the report
    InRun,      // the rest inside a procedure: its own work between waits
    Between,    // the rest: page switches, messages, starting the next run
    Count
};
constexpr size_t kLabels = size_t(TLabel::Count);
const char* LabelName(TLabel label);

struct TSpan {
    int64_t From, To;  // ns
    TLabel Label;
};

struct TChannelTime {
    int64_t From = 0, To = 0;  // ns
    std::array<int64_t, kLabels> Ns{};
    int Answers = 0;  // exchanges waited for outside the windows

    int64_t WallNs() const { return To - From; }
    int64_t PrescribedNs() const { return Ns[size_t(TLabel::Window)] + Ns[size_t(TLabel::Sleep)]; }
    int64_t OwnNs() const { return WallNs() - PrescribedNs(); }
};

// Splits [from, to) among the spans: each instant goes to the first label of TLabel that
// covers it, Between where none does.
TChannelTime Account(int64_t from, int64_t to, const std::vector<TSpan>& spans);

std::string Seconds(int64_t ns, int decimals = 1);

}  // namespace trelon::bench
