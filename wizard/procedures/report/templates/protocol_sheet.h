// The default report form: a one-page A4 protocol in Russian whose value cells carry the
// defined names the report macros write, written as an .xlsx file.
#pragma once

#include <string>

namespace trelon::wizard::report_templates {

// With a current output the form has the current table and the current-only names.
bool WriteProtocol(const std::string& path, bool withCurrent, std::string& error);

}  // namespace trelon::wizard::report_templates
