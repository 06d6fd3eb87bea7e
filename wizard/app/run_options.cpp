/*
 * Reads metrovik's command line into TRunOptions. WantsReportFrom scans the raw argv before any
 * application object exists, so the caller can choose a windowless QCoreApplication for a report
 * reissue. ParseRunOptions then parses the whole list with QCommandLineParser. exitCode is set to
 * 2 first and becomes 0 only for help, version or a valid set of options, and the error string
 * carries the help text, the version line or the failure message.
 */
#include "run_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cmath>

namespace trelon::wizard {

bool WantsReportFrom(int argc, char** argv) {
    // Starts at 1 to skip the program name, and accepts both "--report-from RECORD" and
    // "--report-from=RECORD".
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--report-from" || arg.startsWith("--report-from=")) return true;
    }
    return false;
}

std::optional<TRunOptions> ParseRunOptions(const QStringList& arguments, QString& error,
                                           int& exitCode) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Metrovik, the flowmeter verification wizard"));
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    QCommandLineOption config(QStringLiteral("config"),
                              QStringLiteral("Settings file to use instead of ZRT.ini."),
                              QStringLiteral("FILE"));
    QCommandLineOption timeScale(QStringLiteral("time-scale"),
                                 QStringLiteral("Run waits and countdowns X times faster."),
                                 QStringLiteral("X"), QStringLiteral("1"));
    QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Serial port of a first port page, opened at start, when the settings "
                       "file has no ports (first run)."),
        QStringLiteral("PATH"));
    QCommandLineOption reportFrom(
        QStringLiteral("report-from"),
        QStringLiteral("Write the report again from its record, without a rig or a window."),
        QStringLiteral("RECORD"));
    QCommandLineOption reportTemplate(
        QStringLiteral("template"),
        QStringLiteral("Template for --report-from instead of the default one."),
        QStringLiteral("FILE"));
    QCommandLineOption reportOut(
        QStringLiteral("out"),
        QStringLiteral("Workbook --report-from writes (default: RECORD.reissued.xlsx)."),
        QStringLiteral("FILE"));
    parser.addOption(config);
    parser.addOption(timeScale);
    parser.addOption(port);
    parser.addOption(reportFrom);
    parser.addOption(reportTemplate);
    parser.addOption(reportOut);
    // Every failure return below leaves this 2; only the help, version and success paths overwrite
    // it with 0.
    exitCode = 2;
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    // --help-all is checked by name, since only --help has an option object here.
    bool wantsHelp = parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
    if (wantsHelp || parser.isSet(version)) {
        exitCode = 0;
        // The version text is the description joined to the version that Describe set on the
        // application.
        error = wantsHelp ? parser.helpText()
                          : parser.applicationDescription() + u' ' +
                                QCoreApplication::applicationVersion();
        return std::nullopt;
    }
    // The parser leaves the program name out of the positional list, so any bare word here is
    // rejected, e.g. "metrovik foo" gives "Unexpected argument: foo".
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first();
        return std::nullopt;
    }
    TRunOptions options;
    options.ConfigPath = parser.value(config);
    options.FirstPort = parser.value(port);
    options.ReportFrom = parser.value(reportFrom);
    options.ReportTemplate = parser.value(reportTemplate);
    options.ReportOut = parser.value(reportOut);
    // --template or --out without --report-from is an error, even when given an empty value.
    if (options.ReportFrom.isEmpty() && (parser.isSet(reportTemplate) || parser.isSet(reportOut))) {
        error = QStringLiteral("--template and --out go with --report-from");
        return std::nullopt;
    }
    bool ok = false;
    // The default "1" gives 1.0. "abc" fails the parse, "inf" and "nan" parse but are not finite,
    // and "0" or "-2" are not positive, so all of these end here with exit code 2.
    options.TimeScale = parser.value(timeScale).toDouble(&ok);
    if (!ok || !std::isfinite(options.TimeScale) || options.TimeScale <= 0) {
        error = QStringLiteral("--time-scale needs a positive number, not \"%1\"")
                    .arg(parser.value(timeScale));
        return std::nullopt;
    }
    exitCode = 0;
    return options;
}

}  // namespace trelon::wizard
