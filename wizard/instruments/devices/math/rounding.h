// Rounding as the device math needs it, the same whatever the floating-point rounding mode.
#pragma once

namespace trelon::wizard {

// To the nearest whole number, a half to the even one: 2.5 → 2, 3.5 → 4, −0.5 → −0.
double RoundHalfEven(double x);

}  // namespace trelon::wizard
