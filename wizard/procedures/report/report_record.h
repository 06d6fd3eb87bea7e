// The record beside a report, "<report name>.json": the snapshot the report was written from
// (program, time, project, flowmeter identity, rig devices, settings, both runs with every
// averaged sample, the computed values and verdicts) and the SHA-256 of the workbook it
// belongs to. Read back, it gives the snapshot again, so the report can be written anew.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "report_data.h"

namespace trelon::wizard {

// The path with the extension from (when it ends so) replaced by to.
QString ChangedExtension(const QString& path, const QString& from, const QString& to);

// The record's path beside the report: its name with ".json" for ".xlsx".
QString RecordPathOf(const QString& reportPath);

// The hex SHA-256 of the bytes.
QString Sha256Hex(const QByteArray& bytes);

QByteArray RecordJson(const TChannelReport& report, const QString& reportName,
                      const QString& workbookSha256);

// The snapshot of a record; nothing with the reason in error when the text is not one.
std::optional<TChannelReport> ReadRecord(const QByteArray& json, QString& error);

}  // namespace trelon::wizard
