// The conversion of a client's Value or DataType parameter as the automation objects pass
// it on to a master, free of the bus.
#pragma once

#include "variant.h"

namespace trelon {

// Single values unchanged, one-dimensional arrays as arrays of values (recursively), more
// dimensions empty.
TVariant ToRequestValue(const TVariant& v);

}  // namespace trelon
