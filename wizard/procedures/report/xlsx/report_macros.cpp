/*
 * Holds the fixed report macro table and derives from it the defined names a template must
 * contain.
 */
#include "report_macros.h"

#include <array>

namespace trelon::wizard::xlsx {

namespace {

// Fields are name, values per name, index count, current-only and optional. Only ERunNote sets the
// last, so RequiredNames never demands it.
constexpr std::array<TReportMacro, 16> kMacros = {{
    {"EDate", 1, 0, false},
    {"EFio", 1, 0, false},
    {"EPlace", 1, 0, false},
    {"ELimitDownTok", 2, 0, true},
    {"EZavodN", 1, 0, false},
    {"EDevName", 1, 0, false},
    {"EShiftZero", 1, 0, false},
    {"ERashod", 4, 3, false},
    {"ELimitDeltaTok", 1, 0, true},
    {"ETok", 4, 3, true},
    {"ETokDelta", 1, 4, true},
    {"ERashodDelta", 1, 4, false},
    {"EObjem", 6, 3, false},
    {"EObjemDelta", 1, 0, false},
    {"EImpDelta", 1, 0, false},
    {kRunNoteMacro, 1, 0, false, true},
}};

}  // namespace

std::span<const TReportMacro> ReportMacros() {
    return kMacros;
}

const TReportMacro* FindReportMacro(std::string_view name) {
    for (const TReportMacro& macro : kMacros)
        if (macro.Name == name) return &macro;
    return nullptr;
}

std::string DefinedNameOf(const TReportMacro& macro, int index) {
    std::string name(macro.Name);
    if (macro.Indexes > 0) name += "_" + std::to_string(index);
    return name;
}

std::vector<TRequiredName> RequiredNames(bool withCurrent) {
    std::vector<TRequiredName> names;
    for (const TReportMacro& macro : kMacros) {
        // Optional macros are skipped whatever withCurrent says. Current-only macros are skipped
        // only when no current output takes part.
        if ((macro.CurrentOnly && !withCurrent) || macro.Optional) continue;
        if (macro.Indexes == 0) names.push_back({DefinedNameOf(macro, 0), macro.Values});
        // ERashod (4 values, 3 indexes) yields ERashod_1 to ERashod_3, each needing 4 cells. An
        // unindexed macro yields one name.
        for (int index = 1; index <= macro.Indexes; ++index)
            names.push_back({DefinedNameOf(macro, index), macro.Values});
    }
    return names;
}

}  // namespace trelon::wizard::xlsx
