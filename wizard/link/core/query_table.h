// The query table of a port's link: who receives the answers of each query identifier
// (QID), what the status bar and the log call it, and the last result. QIDs count up and
// are never given out twice on a port, so a late answer to a QID that was cut away finds no
// entry and is dropped.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "modbus_codes.h"
#include "variant.h"

namespace trelon::wizard {

inline constexpr int kDescriptionLength = 50;  // characters
inline constexpr int kWaitingResult = -1;      // last result while an answer is awaited

// One answer of the link: its result (an MBResult) and value with the QID, address and
// function it came with. A request that could not be made has mbcERC and no value.
struct TAnswer {
    int Result = mbcERC;
    TVariant Value;
    int MbAddr = 0;
    int Qid = 0;
    int FunNumber = 0;
    bool Ok() const { return Result == mbcOK; }
};

// Receives the answers of a QID as they arrive, before any wait for them returns.
using TAnswerHandler = std::function<void(const TAnswer&)>;

struct TQueryInfo {
    TAnswerHandler Handler;  // may be empty: the answers only end waits
    QString Description;
    int LastResult = 0;
    bool Logged = true;
};

class TQueryTable {
  public:
    // Adds an entry and returns its QID: 0 for the first, then one above the last given.
    int Register(const QString& description, bool logged, TAnswerHandler handler = {});
    // The entry of a QID, nullptr when it was never registered or has been cut away.
    TQueryInfo* Find(int qid);
    const TQueryInfo* Find(int qid) const;
    // Removes every entry but QID 0; returns the QIDs removed.
    std::vector<int> CutToFirst();
    int Count() const { return int(entries_.size()); }
    // Entries ever registered.
    int Registered() const { return next_; }

  private:
    std::map<int, TQueryInfo> entries_;
    int next_ = 0;
};

}  // namespace trelon::wizard
