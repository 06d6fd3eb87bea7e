// Makes the modem transport known to the factory: kind 2.
#pragma once

#include "core/model/server_factory.h"
#include "transports/com_settings.h"

namespace trelon {

void RegisterModemTransport(TServerFactory& factory, const TComSettings& settings);

}  // namespace trelon
