// The device selector of an instrument page: a combo box of the devices of one kind in the
// link setup page's device table. Choosing one binds the page to its table entry and the
// page's device object to the entry's port link and address; the page is told through
// its LinkChanged (from the table) and through Changed.
#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "device_table.h"

class QComboBox;

namespace trelon {
class TIniFile;
}

namespace trelon::wizard {

class TBaseFrame;
class TDevice;

class TDeviceSelector : public QObject {
    Q_OBJECT
  public:
    TDeviceSelector(TBaseFrame& page, QComboBox& box, int kind, TDevice& device);

    // Unless the page is prepared: lists the devices of the kind anew; exactly one is chosen
    // at once. The page is prepared when at least one was found.
    void Refill();
    // A search found a device of this kind. A page without its device lists the devices
    // anew as on entering, so the only one of the kind is chosen at once; a page with its
    // device lists the newcomer too and keeps its choice.
    void Found(int kind);
    // The page's device left the table: unbound, the list emptied, the page not prepared.
    void DeviceRemoved();
    // The index of the choice in the page's section (-1 for none). Loading refills the list
    // and sets the index without binding: only a choice binds; an index outside the list
    // chooses none.
    void Save(TIniFile& ini, const std::string& section, const std::string& key) const;
    void Load(const TIniFile& ini, const std::string& section, const std::string& key);

    int Index() const;
    // Tells the link setup page whether the page has its device, for the kinds whose pages
    // it waits for (the flow simulator, the current meter, the pulse counter).
    void ReportReady(bool ready);
    const std::vector<TDevInfo>& Entries() const { return entries_; }

  signals:
    // A choice was handled (the device may be bound to another link, or to none).
    void Changed();

  private:
    void Choose();
    // Lists the devices of the kind from the table as they are now; none chosen.
    void Relist();
    // Listens to the link setup page's searches once it exists.
    void Listen();

    TBaseFrame& page_;
    QComboBox& box_;
    int kind_;
    TDevice& device_;
    std::vector<TDevInfo> entries_;  // copies of the table's entries, in list order
    int bound_ = -1;                 // the index the page was bound with last
};

}  // namespace trelon::wizard
