// The command lines of the benchmark programs: "--name value" and "--flag" options.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace trelon::bench {

struct TOption {
    const char* Name;  // with its dashes: "--minutes"
    // Takes the value (empty for a flag); may throw std::exception for a bad one.
    std::function<void(const std::string&)> Take;
    bool HasValue = true;
};

// Reads argv[1..] into the options; on an unknown option, a missing or bad value prints
// `usage` to standard error and returns false.
bool ReadOptions(int argc, char** argv, const std::vector<TOption>& options, const char* usage);

}  // namespace trelon::bench
