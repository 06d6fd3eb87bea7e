// Writes the default report templates into the folder given: one_shablon_fix.xltx (with a
// current output) and one_shablon_fix_noIPT.xltx (without).
#include <cstdio>
#include <string>

#include "as_template.h"
#include "protocol_sheet.h"

using namespace trelon::wizard::report_templates;

// Exits with 2 on wrong usage, 1 on the first template that fails, and 0 when both are written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    for (const auto& [name, withCurrent] : {std::pair{"one_shablon_fix.xltx", true},
                                            std::pair{"one_shablon_fix_noIPT.xltx", false}}) {
        const std::string path = folder + name;
        std::string error;
        if (!WriteProtocol(path, withCurrent, error) || !MarkAsTemplate(path, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            // The failed file is removed so that FindTemplate cannot pick up a half-written or
            // unmarked template.
            std::remove(path.c_str());
            return 1;
        }
    }
    return 0;
}
