/*
 * Registers kind 3 with a factory function that makes a new TTrivialFTPTransport on each call.
 */
#include "transports/tftp/tftp_transports.h"

#include "transports/tftp/tftp_transport.h"

namespace trelon {

void RegisterTftpTransport(TServerFactory& factory) {
    factory.RegisterTransportKind(tkTrivialFTP,
                                  [] { return std::make_shared<TTrivialFTPTransport>(); });
}

}  // namespace trelon
