// The parts of a zip package in memory: read from bytes, written to bytes (deflated, in the
// order given). Directory entries are not parts and are left out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trelon::wizard::xlsx {

struct TPart {
    std::string Name;
    std::string Bytes;
};

// False with the reason when the bytes are not a zip or a part cannot be read.
bool ReadZip(std::string_view bytes, std::vector<TPart>& parts, std::string& error);
bool WriteZip(const std::vector<TPart>& parts, std::string& bytes, std::string& error);

}  // namespace trelon::wizard::xlsx
