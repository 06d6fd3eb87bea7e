// trelonsrv: the communication server.
#include "any_master.h"
#include "bbcommaster.h"
#include "core/model/server_factory.h"
#include "mbcommaster.h"
#include "modbus_master.h"
#include "server_main.h"
#include "transports/modem_transports.h"
#include "transports/serial_transports.h"
#include "transports/tftp/tftp_transports.h"

// RunServer calls this callback once, after the settings are read and the factory and bus server
// exist but before the server starts, so every kind registered here is in place before any client
// reaches the bus.
int main(int argc, char** argv) {
    return trelon::RunServer(argc, argv,
                             [](trelon::TBusServer& bus, trelon::TServerFactory& factory,
                                const trelon::TServerSettings& settings) {
                                 // The serial and modem transports get the settings path; the TFTP
                                 // transport and Modbus master need only the factory.
                                 trelon::RegisterSerialTransports(factory, {settings.Path});
                                 trelon::RegisterModemTransport(factory, {settings.Path});
                                 trelon::RegisterTftpTransport(factory);
                                 trelon::RegisterModbusMaster(factory);
                                 // The MBCom and BitBus masters and the generic objects are
                                 // registered on the bus server rather than the factory.
                                 trelon::RegisterMBComMaster(bus);
                                 trelon::RegisterBBComMaster(bus);
                                 trelon::RegisterGenericObjects(bus);
                             });
}
