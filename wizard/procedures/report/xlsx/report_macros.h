// The report macros the wizard runs on a report workbook: each writes its values into the
// cells of a defined name of the template. A macro with an index writes "<Macro>_<index>"
// (its last argument is the index), one without writes "<Macro>". The table is what a
// template must define; docs/report.md says it for whoever edits a laboratory's form.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trelon::wizard::xlsx {

struct TReportMacro {
    std::string_view Name;
    int Values;             // cells written, the arguments without the index
    int Indexes;            // 0: no index; else the index runs 1..Indexes
    bool CurrentOnly;       // run only when a current output takes part
    bool Optional = false;  // a template may lack it: the report then writes it elsewhere
};

std::span<const TReportMacro> ReportMacros();
// The note of an accelerated run: optional, so that a laboratory's older form still works.
inline constexpr std::string_view kRunNoteMacro = "ERunNote";
// The macro of that name, or nullptr.
const TReportMacro* FindReportMacro(std::string_view name);
// The defined name a macro writes: "<Macro>" or "<Macro>_<index>".
std::string DefinedNameOf(const TReportMacro& macro, int index);
// Every defined name a template must hold, with the cells each must span.
struct TRequiredName {
    std::string Name;
    int Cells;
};
std::vector<TRequiredName> RequiredNames(bool withCurrent);

}  // namespace trelon::wizard::xlsx
