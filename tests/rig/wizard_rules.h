// How the wizard tells the rig's devices apart, written out here as the test's own oracle:
// the kind of a device from its name answer.
#pragma once

#include <string>

namespace trelon::rig::test {

// 0 unrecognised, 1 flow simulator, 2 current meter, 3 pulse counter, 4 flowmeter.
int DeviceKind(const std::string& answer);

}  // namespace trelon::rig::test
