// What goes into a cell's XML: numbers as the shortest text that reads back to the same
// value whatever the locale, and texts without the characters XML 1.0 cannot carry.
#pragma once

#include <string>
#include <string_view>

namespace trelon::wizard::xlsx {

// The shortest round-trip text ("1.5", "1e+20"); never locale-dependent.
std::string NumberText(double value);
std::string NumberText(long long value);
// The UTF-8 text without control characters other than tab and LF, without U+FFFE, U+FFFF
// and surrogates, and without bytes that are not UTF-8. Line ends become LF (CR LF and a
// lone CR), as every XML reader would read them anyway.
std::string XmlSafeText(std::string_view text);

}  // namespace trelon::wizard::xlsx
