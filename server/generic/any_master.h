// AnyMaster: the automation class through which a client runs a Modbus master over a
// transport of an AnyTransport object, bound by its identifier. Results come as OnExchange
// with the master's six-element result array; an in-place request is answered by the call
// itself, later, without holding up the bus.
#pragma once

#include <memory>

#include "any_master_link.h"
#include "bus_object.h"
#include "call_line.h"

namespace trelon {

class TAnyMaster : public TBusObject {
  public:
    explicit TAnyMaster(const TBusObjectInit& init);
    ~TAnyMaster() override;

  private:
    std::shared_ptr<TAnyMasterLink> link_;  // shared with an in-place call being served
    std::unique_ptr<TCallLine> calls_;
};

class TBusServer;
// Registers AnyTransport and AnyMaster with the bus server.
void RegisterGenericObjects(TBusServer& server);

}  // namespace trelon
