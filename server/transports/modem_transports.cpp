/*
 * Registers kind tkModem with a maker that builds a TModemTransport from its own copy of the
 * settings.
 */
#include "transports/modem_transports.h"

#include "transports/modem/modem_transport.h"

namespace trelon {

void RegisterModemTransport(TServerFactory& factory, const TComSettings& settings) {
    factory.RegisterTransportKind(
        tkModem, [settings] { return std::make_shared<TModemTransport>(settings); });
}

}  // namespace trelon
