// Order statistics of a set of samples.
#pragma once

#include <cstddef>
#include <vector>

namespace trelon::bench {

struct TPercentiles {
    double P50 = 0, P99 = 0, P999 = 0, Max = 0;
    std::size_t Count = 0;
};

// Nearest-rank percentiles; all zero for no samples.
TPercentiles PercentilesOf(std::vector<double> samples);

}  // namespace trelon::bench
