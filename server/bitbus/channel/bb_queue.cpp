/*
 * Keeps the channel's tasks in a deque of owning pointers, ordered on insert so that Front is the
 * next to run. Cancel only sets a flag and removes nothing; tasks leave only through Take or
 * TakeAll.
 */
#include "bb_queue.h"

#include <algorithm>

namespace trelon {

void TBBQueue::Insert(TChanTaskPtr task) {
    auto place = std::find_if(tasks_.begin(), tasks_.end(), [&](const TChanTaskPtr& other) {
        // One-shot tasks are never passed over, so a new task always lands behind every one-shot
        // already queued.
        if (other->Period == 0) return false;
        // The strict > keeps equal due times in arrival order: inserting a periodic task due 5
        // into [one-shot, P3, P5, P7] stops at P7.
        return task->Period == 0 || other->DueTime > task->DueTime;
    });
    tasks_.insert(place, std::move(task));
}

TChanTaskPtr TBBQueue::Take(const TChanTask* task) {
    auto it = std::find_if(tasks_.begin(), tasks_.end(),
                           [&](const TChanTaskPtr& t) { return t.get() == task; });
    if (it == tasks_.end()) return nullptr;
    TChanTaskPtr taken = std::move(*it);
    tasks_.erase(it);
    return taken;
}

void TBBQueue::Cancel(const TBBOwner* owner, std::optional<int32_t> qid) {
    for (auto& task : tasks_) {
        if (task->Owner.get() == owner && (!qid || task->QID == *qid)) task->Cancelled = true;
    }
}

std::vector<TChanTaskPtr> TBBQueue::TakeAll() {
    std::vector<TChanTaskPtr> all(std::make_move_iterator(tasks_.begin()),
                                  std::make_move_iterator(tasks_.end()));
    tasks_.clear();
    return all;
}

}  // namespace trelon
