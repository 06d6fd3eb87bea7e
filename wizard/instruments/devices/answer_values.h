// Values taken from device answers: the numbers of an answer element by element, and codes
// checked against their range before anything uses them to choose or index.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "query_table.h"

namespace trelon::wizard {

// Stands for a code read from a device that is outside its range.
inline constexpr int kInvalidCode = -1;

// The numbers of an answer's value: the elements of an array, or the one value. Nothing
// unless the answer is mbcOK; the list ends before the first element that is no number.
std::vector<double> AnswerNumbers(const TAnswer& answer);

// The first of them: the value of an answer about one value.
std::optional<double> FirstNumber(const TAnswer& answer);

// The integer value when it lies in low..high, otherwise kInvalidCode.
int CodeInRange(double value, int low, int high);

// A number stored as it is (cut to an integer for integer values).
template <class T>
struct TAsIs {
    T operator()(double value) const { return static_cast<T>(value); }
};

// Stores the answer's numbers element by element, as many as the answer has and the array
// holds, each made a value by convert.
template <class T, std::size_t N, class F = TAsIs<T>>
void StoreNumbers(const TAnswer& answer, std::array<T, N>& values, F convert = {}) {
    const std::vector<double> numbers = AnswerNumbers(answer);
    for (std::size_t i = 0; i < N && i < numbers.size(); ++i) values[i] = convert(numbers[i]);
}

}  // namespace trelon::wizard
