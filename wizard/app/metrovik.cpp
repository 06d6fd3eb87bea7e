#include "metrovik.h"

#include <QApplication>
#include <cstdio>

#include "main_form.h"
#include "pages.h"
#include "program_devices.h"
#include "report_maker.h"
#include "report_reissue.h"
#include "report_template.h"
#include "run_options.h"
#include "settings_path.h"
#include "sys_frm.h"
#include "ver_info.h"

namespace trelon::wizard {

namespace {

void Describe() {
    TVerInfoRes version;
    QCoreApplication::setApplicationName(QString::fromLatin1(kProductTitle));
    QCoreApplication::setApplicationVersion(version.Item(QStringLiteral("FileVersion")));
}

std::optional<TRunOptions> Options(int& exitCode) {
    QString message;
    std::optional<TRunOptions> options =
        ParseRunOptions(QCoreApplication::arguments(), message, exitCode);
    if (!options) std::fputs(qPrintable(message + u'\n'), exitCode == 0 ? stdout : stderr);
    return options;
}

// The report again from its record: the template from the settings folder, else the
// program's; the workbook's checksum on stdout, the log and a failure on stderr.
int ReportFromRecord(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Describe();
    int exitCode = 0;
    std::optional<TRunOptions> options = Options(exitCode);
    if (!options) return exitCode;
    const QString settings = ResolveSettingsPath(options->ConfigPath, CurrentPathEnvironment());
    const TReissueResult result = ReissueReport({options->ReportFrom, options->ReportTemplate,
                                                 options->ReportOut, TemplateFolders(settings)});
    for (const QString& line : result.Messages) std::fputs(qPrintable(line + u'\n'), stderr);
    if (!result.Output.isEmpty()) std::fputs(qPrintable(result.Output + u'\n'), stdout);
    return result.ExitCode;
}

}  // namespace

int RunMetrovik(int argc, char** argv) {
    if (WantsReportFrom(argc, argv)) return ReportFromRecord(argc, argv);
    QApplication app(argc, argv);
    // Ties the windows to metrovik.desktop: its name and icon in docks and on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral("metrovik"));
    Describe();
    int exitCode = 0;
    std::optional<TRunOptions> options = Options(exitCode);
    if (!options) return exitCode;
    TPathEnvironment env = CurrentPathEnvironment();
    TProgramDevices devices(options->TimeScale);
    // The report page reports the channel from the program's context and records.
    auto makeReport = [&devices](const TReportOptions& reportOptions) {
        return TReportMaker(devices.Context, devices.Records, devices.Procedures)
            .Make(reportOptions);
    };
    TMainForm form(ProgramPages(devices.Context, devices.Dialogs, devices.Procedures, makeReport),
                   {ResolveSettingsPath(options->ConfigPath, env), DefaultReportPath(env),
                    options->TimeScale});
    if (!options->FirstPort.isEmpty())
        form.PageAs<TSysFrm>(TPageId::SysFrm)->AddFirstPort(options->FirstPort);
    form.show();
    return app.exec();
}

}  // namespace trelon::wizard
