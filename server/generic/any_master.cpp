/*
 * Builds the AnyMaster bus object around a shared TAnyMasterLink. Each IAnyMaster method hands its
 * call to a TCallLine, which runs the matching link operation and sends the reply. Results the
 * link reports are fired to clients as OnExchange events. AddInplaceTask goes through RunAside and
 * answers with the request's result array. The destructor tears things down in a fixed order:
 * events, then the line, then the link, then the line's thread.
 */
#include "any_master.h"

#include "any_transport.h"
#include "bus_server.h"

namespace trelon {

namespace {
const QString kIface = QStringLiteral("TrelonSrv.IAnyMaster");
const QString kEvents = QStringLiteral("TrelonSrv.IAnyMasterEvents");
}  // namespace

TAnyMaster::TAnyMaster(const TBusObjectInit& init)
    : TBusObject(init, {kIface, kEvents}), calls_(std::make_unique<TCallLine>()) {
    // The handler captures the event sink, not this, so it never reaches back into the bus object.
    link_ = std::make_shared<TAnyMasterLink>([sink = Events()](const TVariant& result) {
        sink->Fire(QStringLiteral("OnExchange"), {Wire(result)});
    });
    // Every call goes through the line, so none overtakes an in-place request.
    auto queued = [this](void (*op)(TAnyMasterLink&, const TBusCall&)) {
        return [this, op](TBusCall& c) {
            // The job holds its own reference to the link and a copy of the call. Both stay valid
            // after the method handler has returned. The reply is an empty list.
            calls_->Run(c, [link = link_, op, call = c]() {
                op(*link, call);
                return QVariantList();
            });
        };
    };
    AddMethod(kIface, "SetProps",
              queued([](TAnyMasterLink& l, const TBusCall& c) { l.SetProps(c.Value(0)); }));
    AddMethod(kIface, "SetTransportID",
              queued([](TAnyMasterLink& l, const TBusCall& c) { l.SetTransportID(c.Int(0)); }));
    AddMethod(kIface, "AddTask",
              queued([](TAnyMasterLink& l, const TBusCall& c) { l.AddTask(c.Value(0)); }));
    AddMethod(kIface, "FreeTask",
              queued([](TAnyMasterLink& l, const TBusCall& c) { l.FreeTask(c.Int(0)); }));
    AddMethod(kIface, "FreeAllTasks",
              queued([](TAnyMasterLink& l, const TBusCall&) { l.FreeAllTasks(); }));
    AddMethod(kIface, "AddInplaceTask", [this](TBusCall& c) {
        // The raw timeout is passed on; the link clamps it with InplaceTimeout.
        calls_->RunAside(c, [link = link_, request = c.Value(0), timeout = c.Int(1)] {
            return QVariantList{Wire(link->AddInplaceTask(request, timeout))};
        });
    });
}

TAnyMaster::~TAnyMaster() {
    // Events are detached first, so a result handed on during teardown reaches no client.
    Events()->Detach();
    calls_->Close();  // calls still waiting are answered with an error, before anything else
    link_->Close();   // cancels its requests, so an in-place wait ends at once
    calls_.reset();   // and its thread is joined
}

void RegisterGenericObjects(TBusServer& server) {
    server.RegisterClass(QStringLiteral("AnyTransport"), [](const TBusObjectInit& init) {
        return std::make_unique<TAnyTransport>(init);
    });
    server.RegisterClass(QStringLiteral("AnyMaster"), [](const TBusObjectInit& init) {
        return std::make_unique<TAnyMaster>(init);
    });
}

}  // namespace trelon
