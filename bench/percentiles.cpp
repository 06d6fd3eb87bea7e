/*
 * Computes nearest-rank percentiles over a sorted copy of the samples.
 */
#include "percentiles.h"

#include <algorithm>
#include <cmath>

namespace trelon::bench {

TPercentiles PercentilesOf(std::vector<double> samples) {
    TPercentiles p;
    p.Count = samples.size();
    if (samples.empty()) return p;
    std::sort(samples.begin(), samples.end());
    auto rank = [&](double q) {
        // The rank is ceil(q·n), one-based. With 10 samples, 0.99 gives ceil(9.9) = 10, which is
        // samples[9]. The clamp keeps the result inside the vector.
        size_t k = size_t(std::ceil(q * double(samples.size())));
        return samples[std::clamp<size_t>(k, 1, samples.size()) - 1];
    };
    p.P50 = rank(0.50);
    p.P99 = rank(0.99);
    p.P999 = rank(0.999);
    p.Max = samples.back();
    return p;
}

}  // namespace trelon::bench
