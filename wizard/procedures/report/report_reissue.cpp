/*
 * Rebuilds a report workbook from a saved record, with no rig and no window. ReissueReport reads
 * and parses the record, then picks the template: the given path, or else the default name for the
 * record's current setup, searched in the template folders. It loads that template, runs the same
 * report macros into it and saves the bytes to the output path. Every failing step stops the chain
 * through fail, which appends the message and sets exit code 1. TMessageLog puts the writers' log
 * lines straight into result.Messages, so the warnings and the failure end up in one list.
 */
#include "report_reissue.h"

#include <QFile>

#include "operator_log.h"
#include "report_file.h"
#include "report_record.h"
#include "report_sections.h"
#include "report_template.h"

namespace trelon::wizard {

namespace {

// Operator log with no window: AddLog lines go into the referenced list, status updates are
// dropped, and FullLog answers false.
class TMessageLog : public TOperatorLog {
  public:
    explicit TMessageLog(QStringList& lines) : lines_(lines) {}
    void AddLog(const QString& text) override { lines_ << text; }
    void ShowStatus(const QString&) override {}
    bool FullLog() const override { return false; }

  private:
    // Refers to the caller's list, which must outlive the log; here it is result.Messages.
    QStringList& lines_;
};

}  // namespace

QString ReissuedPathOf(const QString& recordPath) {
    // Example: "run.json" becomes "run.reissued.xlsx", so the default output never overwrites
    // "run.xlsx", the report the record sits beside.
    return ChangedExtension(recordPath, QStringLiteral(".json"), QStringLiteral(".reissued.xlsx"));
}

TReissueResult ReissueReport(const TReissueOptions& options) {
    TReissueResult result;
    // Returns result by value, so each early return carries the log lines gathered before the
    // failure.
    auto fail = [&](const QString& message) {
        result.Messages << message;
        result.ExitCode = 1;
        return result;
    };
    QFile file(options.RecordPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read the record \"%1\": %2")
                        .arg(options.RecordPath, file.errorString()));
    QString error;
    const std::optional<TChannelReport> report = ReadRecord(file.readAll(), error);
    if (!report)
        return fail(QStringLiteral("The record \"%1\" is %2").arg(options.RecordPath, error));

    QString templatePath = options.TemplatePath;
    if (templatePath.isEmpty()) {
        const QString name = TemplateName(report->WithCurrent());
        templatePath = FindTemplate(options.TemplateFolders, name);
        if (templatePath.isEmpty())
            return fail(QStringLiteral("No template \"%1\" in %2")
                            .arg(name, options.TemplateFolders.join(QStringLiteral(", "))));
    }
    TTemplateWorkbook book;
    if (!LoadTemplate(book, templatePath, report->WithCurrent(), error)) return fail(error);
    TMessageLog log(result.Messages);
    WriteReportMacros(book, *report, log);
    QByteArray bytes;
    // Save refuses once any macro run has failed, so a partly filled workbook never reaches the
    // disk.
    if (!book.Save(bytes)) return fail(book.Error());

    const QString out =
        options.OutPath.isEmpty() ? ReissuedPathOf(options.RecordPath) : options.OutPath;
    error = CheckNotOpenElsewhere(out);
    if (!error.isEmpty()) return fail(error);
    if (!SaveFileSafely(out, bytes, error)) return fail(error);
    // The hash is taken from the same bytes that were written.
    result.Output = Sha256Hex(bytes) + QStringLiteral("  ") + out;
    return result;
}

}  // namespace trelon::wizard
