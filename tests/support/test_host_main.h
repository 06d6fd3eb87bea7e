// The main of a test server: the real server's start-up with one class of test objects.
#pragma once

#include <QString>
#include <memory>

#include "bus_server.h"
#include "server_main.h"

namespace trelon::test {

template <class TObject>
int RunTestHost(int argc, char** argv, const QString& className) {
    return RunServer(argc, argv,
                     [className](TBusServer& server, TServerFactory&, const TServerSettings&) {
                         server.RegisterClass(className, [](const TBusObjectInit& init) {
                             return std::make_unique<TObject>(init);
                         });
                     });
}

}  // namespace trelon::test
