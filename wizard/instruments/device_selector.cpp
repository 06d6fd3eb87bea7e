/*
 * Keeps an instrument page's combo box in step with the link setup page's device table for one
 * device kind. Relist copies the table's entries of that kind into entries_ and into the box.
 * Choose binds the device and the page to the chosen entry. Found and Refill rebuild the list when
 * searches report devices, and DeviceRemoved clears it. The page's prepared flag is shared with
 * the page and stops Refill from rebuilding a list the page already has.
 */
#include "device_selector.h"

#include <QComboBox>
#include <algorithm>

#include "device.h"
#include "device_kind.h"
#include "ini_file.h"
#include "main_form.h"
#include "sys_frm.h"

namespace trelon::wizard {

namespace {

// Null when there is no main form or its link setup page is not made yet; every caller then skips
// the table and the page binding.
TSysFrm* LinkSetupPage() {
    TMainForm* form = MainForm();
    return form ? form->PageAs<TSysFrm>(TPageId::SysFrm) : nullptr;
}

}  // namespace

TDeviceSelector::TDeviceSelector(TBaseFrame& page, QComboBox& box, int kind, TDevice& device)
    : QObject(&page), page_(page), box_(box), kind_(kind), device_(device) {
    // Only the operator's choice runs the change: a choice set by loading does not bind.
    connect(&box_, &QComboBox::activated, this, &TDeviceSelector::Choose);
    // Connects now if the link setup page already exists; otherwise a later Refill connects.
    Listen();
}

// The link setup page is made before the instrument pages; every page's settings are
// loaded (and refill) once all exist, which covers another order.
void TDeviceSelector::Listen() {
    // UniqueConnection lets every Refill call this again without Found running twice for one
    // search.
    if (TSysFrm* sys = LinkSetupPage())
        connect(sys, &TSysFrm::DeviceFound, this, &TDeviceSelector::Found, Qt::UniqueConnection);
}

void TDeviceSelector::Relist() {
    box_.clear();
    entries_.clear();
    if (TSysFrm* sys = LinkSetupPage())
        for (const TDevInfo* entry : sys->Devices().OfKind(kind_)) {
            entries_.push_back(*entry);
            box_.addItem(entry->TypeName);
        }
    box_.setCurrentIndex(-1);
}

void TDeviceSelector::Refill() {
    Listen();
    // A prepared page keeps its list and its choice; Found clears the flag first when it needs a
    // new list.
    if (page_.IsPrepared()) return;
    Relist();
    // Exactly one device is chosen and bound as the operator's choice would be; with none or
    // several, the operator must pick.
    if (entries_.size() == 1) {
        box_.setCurrentIndex(0);
        Choose();
    }
    page_.SetPrepared(!entries_.empty());
}

void TDeviceSelector::Choose() {
    const int index = box_.currentIndex();
    if (index < 0 || index >= int(entries_.size())) {
        device_.Unbind();
        emit Changed();
        return;
    }
    const TDevInfo& entry = entries_[size_t(index)];
    device_.Bind(entry.Link, entry.Address);
    // The link setup page gets the previous index before bound_ takes the new one. For example,
    // moving from entry 0 to entry 2 passes 0 and 2.
    if (TSysFrm* sys = LinkSetupPage()) sys->BindPage(&page_, bound_, kind_, index);
    bound_ = index;
    emit Changed();
}

void TDeviceSelector::Found(int kind) {
    if (kind != kind_) return;
    // For a bound device the table is read again, and its link and address are looked up. If they
    // are still there, their new position is selected without binding again. For example, a
    // newcomer listed ahead of it moves it from index 0 to 1.
    if (device_.Link()) {
        Relist();
        const auto same = [this](const TDevInfo& e) {
            return e.Link == device_.Link() && e.Address == device_.Address();
        };
        const auto kept = std::find_if(entries_.begin(), entries_.end(), same);
        if (kept != entries_.end()) {
            bound_ = int(kept - entries_.begin());
            box_.setCurrentIndex(bound_);
            page_.SetPrepared(true);
            return;
        }
    }
    // Otherwise the flag is cleared so that Refill rebuilds the list and chooses the only device,
    // if there is one.
    page_.SetPrepared(false);
    Refill();
}

void TDeviceSelector::DeviceRemoved() {
    device_.Unbind();
    box_.clear();
    entries_.clear();
    bound_ = -1;
    page_.SetPrepared(false);
    emit Changed();
}

void TDeviceSelector::Save(TIniFile& ini, const std::string& section,
                           const std::string& key) const {
    ini.WriteInteger(section, key, box_.currentIndex());
}

void TDeviceSelector::Load(const TIniFile& ini, const std::string& section,
                           const std::string& key) {
    Refill();
    // A missing key gives 0, the first entry; an index not within the refilled list selects
    // nothing. setCurrentIndex does not emit activated, so nothing is bound.
    const long long index = ini.ReadInteger(section, key, 0);
    box_.setCurrentIndex(index >= 0 && index < box_.count() ? int(index) : -1);
}

int TDeviceSelector::Index() const {
    return box_.currentIndex();
}

void TDeviceSelector::ReportReady(bool ready) {
    TSysFrm* sys = LinkSetupPage();
    if (!sys) return;
    switch (kind_) {
        case dkImr:
            sys->SetImrPageReady(ready);
            break;
        case dkIpt:
            sys->SetIptPageReady(ready);
            break;
        case dkUsi:
            sys->SetUsiPageReady(ready);
            break;
        default:
            break;
    }
}

}  // namespace trelon::wizard
