// The template of a report: "one_shablon_fix.xltx" when a current output takes part, else
// "one_shablon_fix_noIPT.xltx", looked up in the template folders in order (a laboratory's
// own template in the settings folder wins over the program's default).
#pragma once

#include <QStringList>

#include "template_workbook.h"

namespace trelon::wizard {

QString TemplateName(bool withCurrent);

// The folders searched, in order: the settings file's folder (a laboratory's form), the
// program's folder (the defaults of a build) and the program's data folder (an installed
// program's defaults, ../share/metrovik beside its bin/).
QStringList TemplateFolders(const QString& settingsPath);

// The path of the first folder's template of that name; empty when none has it.
QString FindTemplate(const QStringList& folders, const QString& name);

// Loads the template file into the workbook; false with the operator's message naming the
// file (missing, unreadable, not a template, a name missing).
bool LoadTemplate(TTemplateWorkbook& book, const QString& path, bool withCurrent, QString& error);

}  // namespace trelon::wizard
