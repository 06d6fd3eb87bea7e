// The statistics of the samples a point averages: count, sum, smallest and largest. The
// mean, minimum and maximum exist only once a sample was taken.
#pragma once

#include <optional>

namespace trelon::wizard {

class TSampleStats {
  public:
    // The statistics as a record kept them; a count of 0 gives empty statistics.
    static TSampleStats Restored(int count, double sum, double minimum, double maximum) {
        TSampleStats stats;
        if (count <= 0) return stats;
        stats.count_ = count;
        stats.sum_ = sum;
        stats.min_ = minimum;
        stats.max_ = maximum;
        return stats;
    }
    void Add(double value) {
        ++count_;
        sum_ += value;
        if (count_ == 1 || value < min_) min_ = value;
        if (count_ == 1 || value > max_) max_ = value;
    }
    // Moves every sample by -offset: the correction by a zero offset found afterwards.
    void Subtract(double offset) {
        if (count_ == 0) return;
        sum_ -= offset * count_;
        min_ -= offset;
        max_ -= offset;
    }
    int Count() const { return count_; }
    double Sum() const { return sum_; }
    std::optional<double> Mean() const {
        return count_ ? std::optional<double>(sum_ / count_) : std::nullopt;
    }
    std::optional<double> Minimum() const { return count_ ? std::optional(min_) : std::nullopt; }
    std::optional<double> Maximum() const { return count_ ? std::optional(max_) : std::nullopt; }

  private:
    int count_ = 0;
    double sum_ = 0, min_ = 0, max_ = 0;
};

}  // namespace trelon::wizard
