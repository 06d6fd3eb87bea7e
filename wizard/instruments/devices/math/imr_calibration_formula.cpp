#include "imr_calibration_formula.h"

#include <QLocale>
#include <cmath>

namespace trelon::wizard {

namespace {

constexpr double kNoiseLimit = 5;  // a variance above it marks a noisy set
constexpr double kMiddleTap = 128;
constexpr int kSteps = 255;  // of the delay line between T1 and T2

// The variance of n samples from their sum and the sum of their squares; the square of
// the sum is taken in 64 bits, as it outgrows 32.
double Variance(std::uint32_t squares, std::uint32_t sum, double n) {
    double square = static_cast<double>(std::uint64_t{sum} * sum);
    return (squares - square / n) / (n - 1);
}

std::array<double, 5> Derived(const std::uint32_t* s, double n) {
    return {s[0] / (8 * n), s[1] / n, Variance(s[2], s[1], n), s[3] / n, Variance(s[4], s[3], n)};
}

int SelectSet(const std::array<TImrSet, 2>& sets) {
    if (sets[0].Flagged) return sets[1].Flagged ? -1 : 1;
    if (sets[1].Flagged) return 0;
    return std::abs(sets[0].D[3] - kMiddleTap) >= std::abs(sets[1].D[3] - kMiddleTap) ? 1 : 0;
}

TImrCalibration Failed(QString reason, double offset) {
    TImrCalibration result;
    result.Failure = std::move(reason);
    result.Offset = offset;
    return result;
}

}  // namespace

TImrCalibration EvaluateImrCalibration(const TImrCalibrationInput& in) {
    if (in.Quartz == 0)
        return Failed(QStringLiteral("Калибровка ИМР: частота кварца 0"), in.Offset);
    if (in.Conversions < 2)
        return Failed(
            QStringLiteral("Калибровка ИМР: число конверсий %1 меньше 2").arg(in.Conversions),
            in.Offset);
    // Equal times leave the delay line without a step: no delay can be measured with it.
    if (in.T1 == in.T2)
        return Failed(QStringLiteral("Калибровка ИМР: времена T1 и T2 равны"), in.Offset);
    const double n = in.Conversions;
    TImrCalibration c;
    c.QuartzPeriod = 1000 / (in.Quartz / 1e8);
    c.Step = (in.T2 - in.T1) / kSteps;
    const double tq = c.QuartzPeriod, step = c.Step;
    for (int k = 0; k < 2; ++k) {
        c.Sets[k].D = Derived(&in.Sums[5 * k], n);
        c.Sets[k].Flagged = c.Sets[k].D[4] > kNoiseLimit;
    }
    const auto& d0 = c.Sets[0].D;
    const auto& d1 = c.Sets[1].D;
    c.Offset = d0[2] < kNoiseLimit ? d0[1] * step : in.Offset;
    double r0 = (d0[0] + 1) * tq - d0[3] * step;
    c.Sets[0].R = tq / 2 > c.Offset ? r0 + c.Offset : r0 - (tq - c.Offset);
    c.Sets[1].R = (d1[0] + 0.5) * tq - d1[3] * step - (tq / 2 - step * d1[1]);
    c.Selected = SelectSet(c.Sets);
    const bool noisier0 = d0[4] >= d1[4];
    c.Delay = c.Selected == 0 || (c.Selected < 0 && !noisier0) ? c.Sets[0].R : c.Sets[1].R;
    if (!std::isfinite(c.Delay) || c.Delay <= 0)
        return Failed(QStringLiteral("Калибровка ИМР: недопустимая задержка dT=%1")
                          .arg(QString::number(c.Delay, 'g', QLocale::FloatingPointShortest)),
                      in.Offset);
    c.Ok = true;
    return c;
}

}  // namespace trelon::wizard
