// A report written again from its record, without a rig and without a window: the record's
// snapshot through the same report macros into a template (the one given, else the default
// of the record's current setup from the template folders), saved as safely as a report.
#pragma once

#include <QString>
#include <QStringList>

namespace trelon::wizard {

struct TReissueOptions {
    QString RecordPath;
    QString TemplatePath;  // empty: the default template found in TemplateFolders
    QString OutPath;       // empty: the record's path with ".xlsx" for ".json"
    QStringList TemplateFolders;
};

struct TReissueResult {
    int ExitCode = 0;
    QString Output;        // "<sha256>  <path>" of the workbook written
    QStringList Messages;  // the log lines and the failure, for stderr
};

TReissueResult ReissueReport(const TReissueOptions& options);

// The workbook's default path beside its record; never the report the record belongs to.
QString ReissuedPathOf(const QString& recordPath);

}  // namespace trelon::wizard
