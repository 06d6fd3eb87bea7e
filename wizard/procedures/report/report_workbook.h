// The report workbook as the wizard writes it: the template's report macros run by name
// with their arguments. A failed macro is kept: the first failure is Error(), later calls
// still run, and a workbook with an error is never saved.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <variant>

namespace trelon::wizard {

// An argument of a report macro: a missing value (its cell stays empty), a real, an
// integer (an index is the last integer of an indexed macro) or a text.
using TMacroArg = std::variant<std::monostate, double, qint64, QString>;

class TReportWorkbook {
  public:
    virtual ~TReportWorkbook() = default;
    virtual void Run(const QString& macro, const QList<TMacroArg>& args) = 0;
    virtual QString Error() const = 0;
    // Whether the workbook holds the place a macro writes: an optional macro's may be
    // missing in a laboratory's own template.
    virtual bool Defines(const QString& macro) const = 0;
};

}  // namespace trelon::wizard
