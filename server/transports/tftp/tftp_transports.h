// Makes the TFTP transport known to the factory as kind 3.
#pragma once

#include "core/model/server_factory.h"

namespace trelon {

void RegisterTftpTransport(TServerFactory& factory);

}  // namespace trelon
