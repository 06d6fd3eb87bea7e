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

// Writes files that belong together (a report and its record) as one: each goes whole to
// its temporary file first, and only then are they renamed over the old ones, in order. A
// failed write leaves every old file as it was. Should a rename fail after an earlier one
// went through, the old files not replaced are removed, so no new file is left beside an old
// one that belongs to another report.
struct TFileBytes {
    QString Path;
    QByteArray Bytes;
};
bool SaveFilesSafely(const QList<TFileBytes>& files, QString& error);

}  // namespace trelon::wizard
