/*
 * Keeps the link setup page's port pages in ports_ and the found devices in devices_, and after
 * any change to either runs RefreshDevices, which recomputes the found kinds, refills the grid and
 * re-decides Next. AddPort creates each port page and wires its search, answer, connection and
 * removal signals back to this page. A removal request is posted as an event; when a main form
 * exists it runs only once that form's waits are idle. RemovePort then drops the port's devices,
 * telling the pages bound to them, renumbers the later ports and deletes the port. Instrument
 * pages bind to table entries through BindPage and hear of link state through LinkChanged; their
 * ready flags join the found kinds and the open ports in deciding Next.
 */
#include "sys_frm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controls.h"
#include "log_frame.h"
#include "main_form.h"
#include "page_messages.h"
#include "port_frm.h"
#include "port_link.h"

namespace trelon::wizard {

namespace {

// The message by which a port page asks to be removed.
class TRemovePortEvent : public QEvent {
  public:
    explicit TRemovePortEvent(TPortFrm* port) : QEvent(QEvent::Type(pmRemovePort)), Port(port) {}
    // A guarded pointer: if the port page is destroyed before the event is handled, this reads
    // null and the removal is skipped.
    QPointer<TPortFrm> Port;
};

}  // namespace

TSysFrm::TSysFrm(QWidget* parent) : TBaseFrame(parent) {
    SetFrameName(QStringLiteral("Setup links"));
    SetCaption(QStringLiteral("Настройки связи"));
    BuildControls();
    // With no devices yet, the grid gets one blank row. With no ports, allPortsOpen_ comes out
    // true, because all_of over an empty range is true.
    RefreshDevices();
}

TSysFrm::~TSysFrm() = default;

void TSysFrm::BuildControls() {
    btnAddPort_ = Named(new QPushButton(QStringLiteral("Добавить COM-порт"), this), "btnAddPort");
    btnClear_ = Named(new QPushButton(QStringLiteral("Очистить список приборов"), this), "Button2");
    sgDev_ = Named(new QTableWidget(1, 4, this), "SgDev", QStringLiteral("Список приборов"));
    sgDev_->setHorizontalHeaderLabels({QStringLiteral("Адрес"), QStringLiteral("Название"),
                                       QStringLiteral("ТИП"), QStringLiteral("Порт")});
    sgDev_->verticalHeader()->setVisible(false);
    sgDev_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgDev_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgDev_->setColumnWidth(0, 50);
    sgDev_->setColumnWidth(1, 170);
    sgDev_->setColumnWidth(2, 110);
    sgDev_->setMinimumWidth(400);
    sgDev_->horizontalHeader()->setStretchLastSection(true);

    auto* pnlPorts = Named(new QWidget, "PnlPorts", QStringLiteral("Порты"));
    pnlPortsLayout_ = new QVBoxLayout(pnlPorts);
    // The stretch stays the layout's last item; AddPort inserts each port just before it, so the
    // ports stay packed at the top of the scroll area.
    pnlPortsLayout_->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(pnlPorts);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(420);

    auto* left = new QVBoxLayout;
    left->addWidget(btnAddPort_);
    left->addWidget(scroll, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(sgDev_, 1);
    right->addWidget(btnClear_);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 0);
    layout->addLayout(right, 1);

    connect(btnAddPort_, &QPushButton::clicked, this, [this] { AddPort(); });
    connect(btnClear_, &QPushButton::clicked, this, &TSysFrm::ClearDevices);
}

TPortFrm* TSysFrm::AddPort() {
    auto* port = new TPortFrm;
    // Numbers follow the last port, not the count. Because RemovePort renumbers, they stay 1..n:
    // with ports 1, 2, 3 the new one is 4.
    port->SetNumber(ports_.empty() ? 1 : ports_.back()->Number() + 1);
    pnlPortsLayout_->insertWidget(pnlPortsLayout_->count() - 1, port);
    ports_.push_back(port);
    // A new search on a port first drops the devices that port found before, and tells the pages
    // bound to them.
    connect(port, &TPortFrm::SearchStarting, this, &TSysFrm::RemoveDevicesOfPort);
    connect(port, &TPortFrm::DeviceAnswered, this,
            [this](TPortFrm* p, int address, const QString& answer) {
                // The device is stored with the link the port has at the moment of the answer.
                AddFoundDevice(address, answer, p, p->Link());
            });
    connect(port, &TPortFrm::ConnectionChanged, this,
            [this](TPortFrm* p, bool connected) { LinkChanged(p->Link(), connected); });
    connect(port, &TPortFrm::RemoveRequested, this, &TSysFrm::RequestRemoval);
    // The new port counts toward allPortsOpen_, so Next is re-decided here.
    RefreshDevices();
    return port;
}

TPortFrm* TSysFrm::AddFirstPort(const QString& path) {
    // Only on an empty port list; otherwise nothing is added and the caller gets nullptr.
    if (!ports_.empty()) return nullptr;
    TPortFrm* port = AddPort();
    port->SetPortName(path);
    port->SetAddressText(QStringLiteral("1,3-5"));
    port->OpenPort();
    return port;
}

void TSysFrm::RequestRemoval(TPortFrm* port) {
    // Posted rather than called, so the port page is not deleted while its own signal emission is
    // still running.
    QCoreApplication::postEvent(this, new TRemovePortEvent(port));
}

bool TSysFrm::event(QEvent* event) {
    if (event->type() != QEvent::Type(pmRemovePort)) return TBaseFrame::event(event);
    // Copied out because the event object is gone once this returns, while the lambda may run
    // later.
    QPointer<TPortFrm> port = static_cast<TRemovePortEvent*>(event)->Port;
    // A wait in progress may be on this port's link: the port goes once it is over.
    if (TMainForm* form = MainForm())
        form->Waits().RunWhenIdle([this, port] {
            // Checked again because the port may have been destroyed while the waits were running.
            if (port) RemovePort(port);
        });
    else if (port)
        RemovePort(port);
    return true;
}

void TSysFrm::RemovePort(TPortFrm* port) {
    // A pointer not in the list is ignored, so a second request for the same port does nothing.
    auto it = std::find(ports_.begin(), ports_.end(), port);
    if (it == ports_.end()) return;
    // The devices go first, while the port and its link still exist, so the bound pages are told
    // with a live link.
    RemoveDevicesOfPort(port);
    it = ports_.erase(it);
    // Only the ports after the removed one are renumbered. Removing port 2 of 1–4: erase leaves
    // the old 3 at index 1, which becomes 2, and the old 4 becomes 3.
    for (; it != ports_.end(); ++it) (*it)->SetNumber(int(it - ports_.begin()) + 1);
    // Deleting the widget also takes it out of pnlPortsLayout_.
    delete port;
    RefreshDevices();
}

void TSysFrm::AddDevice(int address, const QString& answer, TPortFrm* port, TPortLink* link) {
    devices_.Add(address, answer, port, link);
    RefreshDevices();
}

void TSysFrm::AddFoundDevice(int address, const QString& answer, TPortFrm* port, TPortLink* link) {
    AddDevice(address, answer, port, link);
    // The kind is read from the table's last entry after the add.
    emit DeviceFound(devices_.Entries().back().Kind);
}

// Takes the removed entries by value. Each page still alive that was bound to an entry gets
// DeviceRemoved with that entry's link.
void TSysFrm::ForgetDevices(std::vector<TDevInfo> removed) {
    for (TDevInfo& entry : removed)
        for (const QPointer<TBaseFrame>& page : entry.BoundPages)
            if (page) page->DeviceRemoved(entry.Link);
}

void TSysFrm::RemoveDevicesOfPort(TPortFrm* port) {
    ForgetDevices(devices_.TakeOfPort(port));
    RefreshDevices();
}

void TSysFrm::ClearDevices() {
    // nullptr is passed as the port, and is used here to take the whole table.
    ForgetDevices(devices_.TakeOfPort(nullptr));
    RefreshDevices();
}

void TSysFrm::FillGrid() {
    const auto& entries = devices_.Entries();
    sgDev_->clearContents();
    // Never fewer than one row: 0 entries give one blank row, 3 entries give 3 rows.
    sgDev_->setRowCount(std::max(1, int(entries.size())));
    for (int row = 0; row < int(entries.size()); ++row) {
        const TDevInfo& e = entries[size_t(row)];
        const QString cells[] = {QString::number(e.Address), e.Answer, e.TypeName,
                                 e.Link ? QString::number(e.Link->Tag()) : QString()};
        for (int col = 0; col < 4; ++col)
            sgDev_->setItem(row, col, new QTableWidgetItem(cells[col]));
    }
}

void TSysFrm::RefreshDevices() {
    for (int kind = 0; kind < kDeviceKindCount; ++kind) found_[size_t(kind)] = devices_.Has(kind);
    FillGrid();
    UpdateNext();
}

void TSysFrm::UpdateNext() {
    allPortsOpen_ =
        std::all_of(ports_.begin(), ports_.end(), [](TPortFrm* p) { return p->IsOpen(); });
    // Next belongs to the current page: elsewhere the state waits for this page's Enter.
    TMainForm* form = MainForm();
    // Away from this page only allPortsOpen_ is stored, and Enter decides Next on arrival.
    if (!form || form->CurrentPage() != this) return;
    // Besides the open ports and the four found kinds, Next also needs the ready flags that the
    // three instrument pages set.
    const bool ready = allPortsOpen_ && found_[dkImr] && found_[dkIpt] && found_[dkUsi] &&
                       found_[dkFlowmeter] && imrReady_ && iptReady_ && usiReady_;
    form->SetNextEnabled(ready);
    ShowHint(ready);
}

void TSysFrm::ShowHint(bool ready) {
    if (TMainForm* form = MainForm())
        form->SetHint(ready ? QStringLiteral("Нажмите кнопку \"следующий\"")
                            : QStringLiteral("Для дальнейшей работы найдите все устройства\n"
                                             "ИМР, УСИ, ИПТ и поверяемый расходомер"));
}

// The old ordinal is not used; devices_.Bind gets only the kind and the new ordinal.
bool TSysFrm::BindPage(TBaseFrame* page, int, int kind, int newOrdinal) {
    const TDevInfo* entry = devices_.Bind(page, kind, newOrdinal);
    if (!entry) return false;
    TPortLink* link = entry->Link;
    // A null link is reported to the page as not connected.
    page->LinkChanged(link, link && link->IsOpen());
    return true;
}

void TSysFrm::SetImrPageReady(bool ready) {
    imrReady_ = ready;
    UpdateNext();
}

void TSysFrm::SetIptPageReady(bool ready) {
    iptReady_ = ready;
    UpdateNext();
}

void TSysFrm::SetUsiPageReady(bool ready) {
    usiReady_ = ready;
    UpdateNext();
}

void TSysFrm::Enter(QWidget* container) {
    TBaseFrame::Enter(container);
    if (TMainForm* form = MainForm()) {
        // Prev is disabled because this is the first page.
        form->SetPrevEnabled(false);
        const bool ready = IsReady();
        form->SetNextEnabled(ready);
        ShowHint(ready);
    }
}

bool TSysFrm::IsReady() {
    const bool ready =
        allPortsOpen_ && found_[dkFlowmeter] && found_[dkImr] && found_[dkIpt] && found_[dkUsi];
    // Logged on every call that finds the page not ready, including each Enter.
    if (!ready) AddLog(QStringLiteral("Не все COM-порты подключены"));
    return ready;
}

void TSysFrm::LinkChanged(QObject* link, bool connected) {
    // Copies: a page told of the change may bind itself elsewhere.
    std::vector<QPointer<TBaseFrame>> pages;
    for (const TDevInfo& entry : devices_.Entries())
        if (entry.Link == link)
            for (const QPointer<TBaseFrame>& page : entry.BoundPages) pages.push_back(page);
    // Pages destroyed while earlier pages were being told are skipped by the guarded pointers.
    for (const QPointer<TBaseFrame>& page : pages)
        if (page) page->LinkChanged(link, connected);
    // A port's connection change can change allPortsOpen_, so Next is re-decided.
    UpdateNext();
}

}  // namespace trelon::wizard
