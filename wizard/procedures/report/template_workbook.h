// TTemplateWorkbook: the report workbook over a template file. Loading checks that the
// template defines every name the report writes; a macro run writes its values into the
// defined name of the macro and its index. The first failure is kept, and a workbook with a
// failure is not saved.
#pragma once

#include <QByteArray>

#include "report_workbook.h"
#include "xlsx_workbook.h"

namespace trelon::wizard {

class TTemplateWorkbook : public TReportWorkbook {
  public:
    // Reads the template's bytes; name is how a failure names the template.
    bool Load(const QByteArray& bytes, bool withCurrent, const QString& name);
    void Run(const QString& macro, const QList<TMacroArg>& args) override;
    QString Error() const override { return error_; }
    bool Defines(const QString& macro) const override;
    // The workbook as .xlsx bytes; false (and Error()) when a macro or the writing failed.
    bool Save(QByteArray& bytes);

  private:
    void Fail(const QString& error);

    xlsx::TXlsxWorkbook book_;
    bool loaded_ = false;
    QString error_;
};

}  // namespace trelon::wizard
