// The queue of a BitBus channel: one-shot requests first in arrival order, then periodic ones
// by due time. Not locked: the channel guards it with its queue lock. No threads, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "bb_task.h"

namespace trelon {

using TChanTaskPtr = std::unique_ptr<TChanTask>;

class TBBQueue {
  public:
    // A one-shot task goes before the first periodic task; a periodic task before the first
    // periodic task due later than it (behind equal ones); otherwise at the end.
    void Insert(TChanTaskPtr task);
    TChanTask* Front() const { return tasks_.empty() ? nullptr : tasks_.front().get(); }
    // Takes the task out of the queue wherever it stands now; nothing when it is not there.
    TChanTaskPtr Take(const TChanTask* task);
    // Marks the owner's tasks (those with the QID when one is given) as cancelled.
    void Cancel(const TBBOwner* owner, std::optional<int32_t> qid = std::nullopt);
    // Empties the queue.
    std::vector<TChanTaskPtr> TakeAll();

    bool Empty() const { return tasks_.empty(); }
    size_t Size() const { return tasks_.size(); }
    const TChanTask& At(size_t index) const { return *tasks_[index]; }

  private:
    std::deque<TChanTaskPtr> tasks_;
};

}  // namespace trelon
