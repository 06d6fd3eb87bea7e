/*
 * Splits x into floor and fraction; only an exact fraction of 0.5 looks at parity.
 */
#include "rounding.h"

#include <cmath>

namespace trelon::wizard {

double RoundHalfEven(double x) {
    double floor = std::floor(x), rest = x - floor;
    if (rest != 0.5) return rest < 0.5 ? floor : floor + 1;
    return std::fmod(floor, 2) == 0 ? floor : floor + 1;
}

}  // namespace trelon::wizard
