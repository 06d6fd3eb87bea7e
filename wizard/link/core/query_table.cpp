/*
 * Keeps the entries in a map keyed by QID, while next_ only grows, so a QID removed by CutToFirst
 * is never given out again and a late answer to it finds no entry.
 */
#include "query_table.h"

#include "short_text.h"

namespace trelon::wizard {

int TQueryTable::Register(const QString& description, bool logged, TAnswerHandler handler) {
    // Post-increment: the first call returns 0, and next_ then equals the count of entries ever
    // registered.
    const int qid = next_++;
    entries_[qid] =
        TQueryInfo{std::move(handler), LeftChars(description, kDescriptionLength), 0, logged};
    return qid;
}

TQueryInfo* TQueryTable::Find(int qid) {
    auto it = entries_.find(qid);
    return it == entries_.end() ? nullptr : &it->second;
}

const TQueryInfo* TQueryTable::Find(int qid) const {
    auto it = entries_.find(qid);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<int> TQueryTable::CutToFirst() {
    std::vector<int> removed;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->first == 0) {
            ++it;
            continue;
        }
        removed.push_back(it->first);
        it = entries_.erase(it);
    }
    return removed;
}

}  // namespace trelon::wizard
