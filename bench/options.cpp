/*
 * Walks argv in order, matches each argument exactly against the option names and passes the next
 * argument to Take as the value. It stops at the first failure.
 */
#include "options.h"

#include <iostream>

namespace trelon::bench {

bool ReadOptions(int argc, char** argv, const std::vector<TOption>& options, const char* usage) {
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        const TOption* found = nullptr;
        for (const TOption& o : options)
            if (arg == o.Name) found = &o;
        // An option that needs a value fails when it is the last argument.
        bool ok = found && (!found->HasValue || k + 1 < argc);
        if (ok) {
            const std::string value = found->HasValue ? argv[++k] : "";
            try {
                found->Take(value);
            } catch (const std::exception&) {
                std::cerr << arg << ": bad value \"" << value << "\"\n";
                ok = false;
            }
        }
        if (!ok) {
            std::cerr << usage;
            return false;
        }
    }
    return true;
}

}  // namespace trelon::bench
