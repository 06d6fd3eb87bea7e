// How the instrument writes and reads the texts it carries: Russian letters in code page
// 866 on the way out, numbers with "." whatever the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trelon::bbsim {

// UTF-8 to code page 866 (Russian letters, Ё and ё; other characters become '?').
std::string Utf8ToCp866(std::string_view text);
std::string Cp866ToUtf8(std::string_view text);

// Shortest general form with up to 15 significant digits, "." and "E": 12.5, 1E+15.
std::string FloatText(double value);
// Blanks around the number are allowed; anything else fails.
std::optional<double> ReadFloatText(std::string_view text);
std::optional<std::int64_t> ReadIntText(std::string_view text);

}  // namespace trelon::bbsim
