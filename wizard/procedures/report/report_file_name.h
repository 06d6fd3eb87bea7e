// The name of a channel's report file: the report folder, the date "yy_MM_dd_", "FZ" with
// the model suffix, the secondary serial, the channel (from 1) and the request number when
// there is one, as ".xlsx". The parts that come from a device or from the operator lose
// path separators, control characters and leading dots, so the file stays in the folder.
#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace trelon::wizard {

struct TReportNameParts {
    QDate Date;
    QString ModelSuffix;
    quint32 SecondarySerial = 0;
    int Channel = 0;  // 0-based
    QString RequestNumber;
};

// A part of a file name from device or operator text, made harmless.
QString CleanNamePart(const QString& text);

// The folder and the name joined with exactly one '/'.
QString JoinFolder(const QString& folder, const QString& name);

// The report's path, or nothing with the operator's message in error (the model is still
// unknown).
std::optional<QString> ReportFilePath(const QString& folder, const TReportNameParts& parts,
                                      QString& error);

}  // namespace trelon::wizard
