// The command line of metrovik (Qt's own options, such as --platform, are taken by Qt
// before these are read).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace trelon::wizard {

struct TRunOptions {
    QString ConfigPath;      // --config FILE: the settings file to use
    double TimeScale = 1.0;  // --time-scale X: waits and countdowns run X times faster
    QString FirstPort;       // --port PATH: a port page on this line when the settings have none
    // --report-from RECORD.json [--template FILE] [--out FILE]: the report written again
    // from its record, without a rig and without a window.
    QString ReportFrom, ReportTemplate, ReportOut;
};

// Whether the command line asks for a report from a record, which needs no window.
bool WantsReportFrom(int argc, char** argv);

// The options, or nothing with the message in error; --help and --version give nothing
// and their text in error, with exitCode 0.
std::optional<TRunOptions> ParseRunOptions(const QStringList& arguments, QString& error,
                                           int& exitCode);

}  // namespace trelon::wizard
