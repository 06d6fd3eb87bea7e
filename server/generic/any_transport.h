// AnyTransport: the automation class through which a client opens a link of any kind
// (RS-232, RS-485, modem, TFTP), follows its state through OnStateChanged and hands its
// identifier to AnyMaster objects.
#pragma once

#include <memory>

#include "any_transport_link.h"
#include "bus_object.h"

namespace trelon {

class TAnyTransport : public TBusObject {
  public:
    explicit TAnyTransport(const TBusObjectInit& init);
    ~TAnyTransport() override;

  private:
    std::unique_ptr<TAnyTransportLink> link_;
};

}  // namespace trelon
