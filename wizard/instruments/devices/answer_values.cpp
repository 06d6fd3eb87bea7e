/*
 * Turns device answers into numbers and checked codes; FirstNumber and StoreNumbers both go
 * through AnswerNumbers and its AddNumber step.
 */
#include "answer_values.h"

#include <cmath>

namespace trelon::wizard {

namespace {

bool AddNumber(const TVariant& value, std::vector<double>& numbers) {
    if (!value.IsNumeric()) return false;
    // A value that passes IsNumeric but fails to convert counts as no number rather than letting
    // the error escape.
    try {
        numbers.push_back(value.ToDouble());
    } catch (const EVariantError&) {
        return false;
    }
    return true;
}

}  // namespace

std::vector<double> AnswerNumbers(const TAnswer& answer) {
    std::vector<double> numbers;
    if (!answer.Ok()) return numbers;
    if (!answer.Value.IsArray()) {
        AddNumber(answer.Value, numbers);
        return numbers;
    }
    for (const TVariant& item : answer.Value.Items())
        if (!AddNumber(item, numbers)) break;
    return numbers;
}

std::optional<double> FirstNumber(const TAnswer& answer) {
    const std::vector<double> numbers = AnswerNumbers(answer);
    if (numbers.empty()) return std::nullopt;
    return numbers.front();
}

int CodeInRange(double value, int low, int high) {
    // The negated test also rejects NaN; a fraction such as 2.5 in 0..4 gives kInvalidCode.
    if (!(value >= low && value <= high) || std::trunc(value) != value) return kInvalidCode;
    return int(value);
}

}  // namespace trelon::wizard
