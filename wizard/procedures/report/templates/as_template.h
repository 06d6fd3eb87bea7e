// Turns a written .xlsx file into a template (.xltx): only the workbook part's content
// type differs.
#pragma once

#include <string>

namespace trelon::wizard::report_templates {

bool MarkAsTemplate(const std::string& path, std::string& error);

}  // namespace trelon::wizard::report_templates
