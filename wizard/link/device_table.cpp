/*
 * Keeps found devices in a vector in the order they were added. Add tells the kind from the
 * NUL-cut answer and builds the type name, and Insert cuts both texts to their limits for every
 * entry. Pages bind by kind and ordinal into QPointer slots. A slot goes null when its page is
 * destroyed or rebound, and it is then reused.
 */
#include "device_table.h"

#include <algorithm>

#include "base_frame.h"
#include "port_frm.h"
#include "port_link.h"

namespace trelon::wizard {

const TDevInfo& TDeviceTable::Add(int address, const QString& answer, TPortFrm* port,
                                  TPortLink* link) {
    // The kind is identified on the whole text before the NUL, ahead of Insert's 20-character cut,
    // so a version pattern past character 20 still counts.
    const QString text = CutAtNul(answer);
    const TDeviceKind kind = IdentifyKind(text);
    return Insert(TDevInfo{DeviceTypeName(kind, address), text, kind, link, address, port, {}});
}

const TDevInfo& TDeviceTable::Insert(TDevInfo info) {
    info.TypeName = LeftChars(info.TypeName, kTypeNameLength);
    info.Answer = LeftChars(CutAtNul(info.Answer), kAnswerLength);
    entries_.push_back(std::move(info));
    return entries_.back();
}

std::vector<TDevInfo> TDeviceTable::TakeOfPort(const TPortFrm* port) {
    std::vector<TDevInfo> taken;
    // Walks backwards so each erase only shifts entries already visited; for that reason the taken
    // list comes out last first.
    for (size_t i = entries_.size(); i-- > 0;) {
        // A null port matches every entry.
        if (port && entries_[i].PortPage != port) continue;
        taken.push_back(std::move(entries_[i]));
        entries_.erase(entries_.begin() + std::ptrdiff_t(i));
    }
    return taken;
}

const TDevInfo* TDeviceTable::Bind(TBaseFrame* page, int kind, int ordinal) {
    // Clears the page from every slot first, so a page is bound to at most one entry, even when it
    // is rebound to the same entry.
    for (TDevInfo& entry : entries_)
        for (QPointer<TBaseFrame>& slot : entry.BoundPages)
            if (slot == page) slot = nullptr;
    int n = 0;
    for (TDevInfo& entry : entries_) {
        if (entry.Kind != kind) continue;
        // Example: with kind dkImr and ordinal 1, the first ИМР entry moves n from 0 to 1 and is
        // skipped, and the second one is bound.
        if (n++ != ordinal) continue;
        // A null slot is left by a page that was rebound or destroyed, and it is filled before the
        // vector grows.
        auto empty = std::find_if(entry.BoundPages.begin(), entry.BoundPages.end(),
                                  [](const QPointer<TBaseFrame>& p) { return p.isNull(); });
        if (empty != entry.BoundPages.end())
            *empty = page;
        else
            entry.BoundPages.emplace_back(page);
        return &entry;
    }
    return nullptr;
}

std::vector<const TDevInfo*> TDeviceTable::OfKind(int kind) const {
    std::vector<const TDevInfo*> out;
    for (const TDevInfo& entry : entries_)
        if (entry.Kind == kind) out.push_back(&entry);
    return out;
}

bool TDeviceTable::Has(int kind) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [kind](const TDevInfo& e) { return e.Kind == kind; });
}

}  // namespace trelon::wizard
