/*
 * Builds the request plan of one fault-test client and checks that client's result events against
 * it. PlanRequests lays out periodic reads first, then one-shot reads and writes in turn, each
 * with a QID, register and expected or written value. CheckResults indexes that plan by QID,
 * checks each event in turn, counts results per code, then compares each planned QID's result
 * count with what its kind allows.
 */
#include "request_plan.h"

namespace trelon::test {

namespace {

constexpr int kReadFunction = 3, kWriteOneFunction = 6;
constexpr int kRegistersPerClient = 50;

std::string Text(const TExchange& e) {
    return "QID " + std::to_string(e.QID) + " (function " + std::to_string(e.Function) +
           ", result " + std::to_string(e.Result) + ", value " + e.Value.Debug() + ")";
}

}  // namespace

std::uint16_t ReadValue(int reg) {
    // The uint16_t cast keeps the low 16 bits; for example, register 2 gives 0x4000 + 74.
    return std::uint16_t(0x4000 + reg * 37);
}

std::vector<TPlanned> PlanRequests(int index, int oneShots, int periodic, int period) {
    std::vector<TPlanned> plan;
    // Example: index 1, oneShots 4, periodic 2. QIDs run 2000–2005, reads use registers 50–53, and
    // writes start at 200 + 1 × (4 / 2 + 1) = 203. So 2003 writes 2003 to register 203, and 2005
    // writes 2005 to register 204.
    int qid = 1000 * (index + 1);
    int read = index * kRegistersPerClient;
    int write = kWriteBase + index * (oneShots / 2 + 1);
    for (int k = 0; k < periodic; ++k) {
        TPlanned p;
        p.QID = qid++;
        p.Register = read++;
        p.Value = ReadValue(p.Register);
        p.Period = period;
        plan.push_back(p);
    }
    for (int k = 0; k < oneShots; ++k) {
        TPlanned p;
        p.QID = qid++;
        // Odd k are writes, so a plan has oneShots / 2 writes. That is fewer than the gap of
        // oneShots / 2 + 1 between clients' write bases.
        p.Write = k % 2 == 1;
        p.Register = p.Write ? write++ : read++;
        p.Value = p.Write ? std::uint16_t(p.QID) : ReadValue(p.Register);
        plan.push_back(p);
    }
    return plan;
}

TVerdict CheckResults(const std::vector<TPlanned>& plan, const std::deque<TExchange>& events,
                      const std::set<int>& extra, bool upToOnce) {
    TVerdict v;
    std::map<int, const TPlanned*> byQid;
    for (const TPlanned& p : plan) byQid[p.QID] = &p;
    std::map<int, int> results;
    for (const TExchange& e : events) {
        // Extra QIDs are skipped before counting, so they never show up in Codes or in the per-QID
        // counts.
        if (extra.count(e.QID)) continue;
        auto found = byQid.find(e.QID);
        if (found == byQid.end()) {
            v.Faults.push_back("a result for a QID never asked: " + Text(e));
            continue;
        }
        const TPlanned& p = *found->second;
        ++results[e.QID];
        ++v.Codes[e.Result];
        if (e.Address != kDeviceAddress) v.Faults.push_back("another address: " + Text(e));
        // A failed result is counted under its code, but its function and value are not checked.
        if (e.Result != 0) continue;
        const int function = p.Write ? kWriteOneFunction : kReadFunction;
        if (e.Function != function) v.Faults.push_back("another function: " + Text(e));
        if (!p.Write && e.Value.ToInt() != p.Value)
            v.Faults.push_back("a value of another register (" + std::to_string(p.Value) +
                               " expected): " + Text(e));
    }
    for (const TPlanned& p : plan) {
        const int n = results[p.QID];
        // A periodic request needs at least one result, or any number when upToOnce is set. A
        // one-shot request needs exactly one result, or none when upToOnce is set.
        const bool fits = p.Period != 0 ? (upToOnce || n >= 1) : (n == 1 || (upToOnce && n == 0));
        if (!fits)
            v.Faults.push_back("QID " + std::to_string(p.QID) + (p.Period ? " (periodic)" : "") +
                               " has " + std::to_string(n) + " results");
    }
    return v;
}

}  // namespace trelon::test
