// TReportMaker: the report of the channel just verified. It takes one snapshot of what the
// channel's runs measured (with the flowmeter's identity, the project and the settings),
// writes the report macros of the template into a workbook, saves it under the channel's
// file name in the report folder, and writes the traceable record beside it.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace trelon::wizard {

class TProcedures;
class TVerificationContext;
struct TVerificationRecords;

struct TReportOptions {
    QString ReportFolder;         // as the settings give it, with or without a trailing '/'
    QStringList TemplateFolders;  // searched in order: the settings folder, the program's
    double TimeScale = 1.0;       // of the run, for the record
    QString ProgramVersion;       // for the record; empty: the application's version
    QDateTime Now;                // when the report is made; invalid: now
};

struct TReportResult {
    bool Saved = false;
    QString Path;     // the workbook written
    QString Message;  // for the operator: where it was saved, or why it was not
};

class TReportMaker {
  public:
    TReportMaker(TVerificationContext& context, const TVerificationRecords& records,
                 const TProcedures& procedures);
    TReportResult Make(const TReportOptions& options);

  private:
    TVerificationContext& context_;
    const TVerificationRecords& records_;
    const TProcedures& procedures_;
};

}  // namespace trelon::wizard
