// What a client of the fault tests asks for, and whether what came back fits it: every
// one-shot request one result, none for QIDs never asked, successful reads with the value
// the device holds.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mb_client.h"

namespace trelon::test {

inline constexpr int kDeviceAddress = 1;
// Registers below kWriteBase are only read; each holds ReadValue(register).
inline constexpr int kWriteBase = 200;
std::uint16_t ReadValue(int reg);

struct TPlanned {
    int QID = 0;
    bool Write = false;
    int Register = 0;
    std::uint16_t Value = 0;  // written, or expected back
    int Period = 0;           // ms; 0 for a one-shot request
};

// Client `index` (0, 1, ...): periodic reads, then one-shot reads and writes in turn. QIDs
// count from 1000 × (index + 1); reads and writes use registers of their own per client.
std::vector<TPlanned> PlanRequests(int index, int oneShots, int periodic, int period);

struct TVerdict {
    std::vector<std::string> Faults;  // each broken rule, in words
    std::map<int, int> Codes;         // result code -> results of planned requests
    bool Fine() const { return Faults.empty(); }
};

// Checks the events of one client against its plan. `extra`: QIDs asked besides the plan
// (fresh requests), checked elsewhere. `upToOnce`: a one-shot request may have no result
// (the server died), but never two.
TVerdict CheckResults(const std::vector<TPlanned>& plan, const std::deque<TExchange>& events,
                      const std::set<int>& extra, bool upToOnce = false);

}  // namespace trelon::test
