/*
 * Puts a TAnyTransportLink on the bus. The constructor builds the link with a handler that fires
 * OnStateChanged through the object's event sink. It then wires SetProps, GetID, AddTask and the
 * Connected property straight to the link. The destructor detaches the sink before it destroys the
 * link.
 */
#include "any_transport.h"

namespace trelon {

namespace {
const QString kIface = QStringLiteral("TrelonSrv.IAnyTransport");
const QString kEvents = QStringLiteral("TrelonSrv.IAnyTransportEvents");
}  // namespace

TAnyTransport::TAnyTransport(const TBusObjectInit& init) : TBusObject(init, {kIface, kEvents}) {
    link_ = std::make_unique<TAnyTransportLink>(
        [sink = Events()](int32_t oldState, int32_t newState, int32_t id) {
            sink->Fire(QStringLiteral("OnStateChanged"), {oldState, newState, id});
        });
    AddMethod(kIface, "SetProps", [this](TBusCall& c) { link_->SetProps(c.Value(0)); });
    AddProperty(
        kIface, "Connected", [this] { return QVariant(link_->Connected()); },
        [this](const QVariant& v) { link_->SetConnected(v.toBool()); });
    AddMethod(kIface, "GetID", [this](TBusCall& c) { c.Reply({link_->GetID()}); });
    AddMethod(kIface, "AddTask", [this](TBusCall& c) { link_->AddTask(c.Value(0)); });
}

TAnyTransport::~TAnyTransport() {
    Events()->Detach();
    link_.reset();  // unregisters, abandons a connection under way, releases the transport
}

}  // namespace trelon
