// Texts on the BitBus line: instruments send code page 866, the server keeps Windows-1251.
#pragma once

#include <string>
#include <string_view>

namespace trelon {

// A Windows-1251 text from the line as UTF-8, cut at its first NUL byte.
std::string BusTextToUtf8(std::string_view cp1251);

// Windows-1251 bytes of a UTF-8 literal, for comparing with texts from the line.
std::string Win(std::string_view utf8);

// True when the Windows-1251 text is one of the instruments' refusals, matched whole and
// with case.
bool IsRefusalText(std::string_view cp1251);

}  // namespace trelon
