/*
 * Makes a channel's report in a fixed order. First comes the check that needs no data (the
 * folder). Then the snapshot and its checks follow: channel known, both runs present, name
 * buildable, file not locked. Next come the template, the workbook bytes and the record, and only
 * at the end the write of both files. Each failure goes to the operator log with a common prefix
 * and comes back as the result's message with Saved false, so no file is touched before every
 * check has passed.
 */
#include "report_maker.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "operator_log.h"
#include "procedures.h"
#include "report_file.h"
#include "report_file_name.h"
#include "report_record.h"
#include "report_sections.h"
#include "report_template.h"

namespace trelon::wizard {

TReportMaker::TReportMaker(TVerificationContext& context, const TVerificationRecords& records,
                           const TProcedures& procedures)
    : context_(context), records_(records), procedures_(procedures) {}

TReportResult TReportMaker::Make(const TReportOptions& options) {
    TOperatorLog& log = context_.Log();
    TReportResult result;
    // Returns the same result object, which still has Saved false and an empty Path.
    auto fail = [&](const QString& message) {
        log.AddLog(QStringLiteral("Отчет не сформирован: ") + message);
        result.Message = message;
        return result;
    };
    QString message = CheckReportFolder(options.ReportFolder);
    if (!message.isEmpty()) return fail(message);

    // An empty version in the options falls back to the application's version, which ends up in
    // the snapshot and the record.
    const QString version = options.ProgramVersion.isEmpty()
                                ? QCoreApplication::applicationVersion()
                                : options.ProgramVersion;
    const TChannelReport report =
        TakeSnapshot(context_, records_, procedures_, {options.Now, version, options.TimeScale});
    const TReportIdentity& id = report.Identity;
    // A negative channel means the flowmeter's current channel is not known, and no name or record
    // can be made for it.
    if (id.Channel < 0) return fail(QStringLiteral("Текущий канал прибора не известен."));
    // A verdict only for a verification that ran to its end on this flowmeter.
    message = MissingRuns(report);
    if (!message.isEmpty()) return fail(message);
    const std::optional<QString> path = ReportFilePath(
        options.ReportFolder,
        {report.Made.date(), id.ModelSuffix, id.SecondarySerial, id.Channel, id.RequestNumber},
        message);
    if (!path) return fail(message);
    message = CheckNotOpenElsewhere(*path);
    if (!message.isEmpty()) return fail(message);

    // Both the template's name and its loading depend on whether the current output was used in
    // the setup.
    const QString name = TemplateName(report.WithCurrent());
    const QString templatePath = FindTemplate(options.TemplateFolders, name);
    if (templatePath.isEmpty())
        return fail(QStringLiteral("Шаблон отчета \"%1\" не найден (%2)")
                        .arg(name, options.TemplateFolders.join(QStringLiteral(", "))));
    TTemplateWorkbook book;
    if (!LoadTemplate(book, templatePath, report.WithCurrent(), message)) return fail(message);
    WriteReportMacros(book, report, log);
    QByteArray bytes;
    if (!book.Save(bytes)) return fail(book.Error());

    log.AddLog(*path);
    // The hash is taken over the exact bytes about to be written, so the record names and matches
    // this workbook. The record's path is the report path with .json in place of .xlsx.
    const QByteArray record = RecordJson(report, QFileInfo(*path).fileName(), Sha256Hex(bytes));
    // The report goes first and the record second, so the record is renamed only after the
    // workbook is in place.
    if (!SaveFilesSafely({{*path, bytes}, {RecordPathOf(*path), record}}, message))
        return fail(message);

    result.Saved = true;
    result.Path = *path;
    // The channel is shown from 1, and '\r' puts the path on its own line.
    result.Message = QStringLiteral("Отчет о поверке канала ") + QString::number(id.Channel + 1) +
                     QStringLiteral(" сохранен в файл ") + u'\r' + *path;
    return result;
}

}  // namespace trelon::wizard
