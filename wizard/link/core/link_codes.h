// Result and data type codes of the server's Modbus object as the wizard names them, and
// the texts the operator reads for result codes.
#pragma once

#include <QString>

#include "modbus_codes.h"

namespace trelon::wizard {

// The text shown in the status bar and the log for a result code.
QString ResultText(int result);

}  // namespace trelon::wizard
