// Saving a report file: the folder must exist and the file must not be open in another
// program; the bytes go to a temporary file in the same folder, which is flushed, synced
// and renamed over the old file, so an old report survives until the new one is complete
// and a failed save leaves nothing behind.
#pragma once

#include <QByteArray>
#include <QString>

namespace trelon::wizard {

// The operator's message when the report folder does not exist; empty when it does.
QString CheckReportFolder(const QString& folder);

// The operator's message when a spreadsheet program holds the file open (its lock file lies
// beside it); empty otherwise.
QString CheckNotOpenElsewhere(const QString& path);

// Writes the bytes as the file at path; false with the operator's message.
bool SaveFileSafely(const QString& path, const QByteArray& bytes, QString& error);

}  // namespace trelon::wizard
