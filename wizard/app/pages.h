// The pages of the program, one factory each; the instrument pages get the devices they
// drive.
#pragma once

#include "page_table.h"
#include "program_devices.h"

namespace trelon::wizard {

TPageTable ProgramPages(TProgramDevices& devices);

}  // namespace trelon::wizard
