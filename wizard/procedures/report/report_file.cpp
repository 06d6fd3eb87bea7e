/*
 * Checks that a report can be written and then writes one or several files through QSaveFile. The
 * checks are that the folder exists and that no office lock file lies beside the target. Writing a
 * file this way replaces the old one with a renamed, complete temporary file. The checks only
 * return messages; the writers return a bool and fill the error text.
 */
#include "report_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>
#include <vector>

#include "report_file_name.h"

namespace trelon::wizard {

QString CheckReportFolder(const QString& folder) {
    // An empty path is rejected on its own, before any filesystem query.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return {};
    return QStringLiteral("Указанный путь \"") + folder + QStringLiteral("\" не существует.\r") +
           QStringLiteral("Укажите правильный каталог в \"настройках\"");
}

QString CheckNotOpenElsewhere(const QString& path) {
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    const QString name = file.fileName();
    // LibreOffice's lock file, and Excel's owner file.
    for (const QString& lock :
         {QStringLiteral(".~lock.") + name + u'#', QStringLiteral("~$") + name}) {
        // The lock names are built from the file name and looked for in the file's own folder, so
        // a report not saved before always passes.
        if (QFileInfo::exists(JoinFolder(folder, lock)))
            return QStringLiteral("Файл \"") + path +
                   QStringLiteral("\" открыт в другой программе.\rЗакройте его и повторите.");
    }
    return {};
}

bool SaveFileSafely(const QString& path, const QByteArray& bytes, QString& error) {
    // A single file goes through the same path as a group of one.
    return SaveFilesSafely({{path, bytes}}, error);
}

bool SaveFilesSafely(const QList<TFileBytes>& files, QString& error) {
    auto failed = [&](const QSaveFile& file) {
        error = QStringLiteral("Не удалось записать файл \"") + file.fileName() +
                QStringLiteral("\": ") + file.errorString();
        return false;
    };
    // Unbuffered, so that a full disk fails the write itself, before any rename; the
    // temporary files of a failed write are removed with their QSaveFile.
    std::vector<std::unique_ptr<QSaveFile>> saves;
    for (const TFileBytes& f : files) {
        auto& file = saves.emplace_back(std::make_unique<QSaveFile>(f.Path));
        if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            file->write(f.Bytes) != f.Bytes.size())
            return failed(*file);
    }
    for (std::size_t i = 0; i < saves.size(); ++i) {
        // Commits go in list order, so the second file is renamed only after the first one is in
        // place.
        if (saves[i]->commit()) continue;
        failed(*saves[i]);
        // When i is 0 nothing was replaced and every old file stays. Otherwise the old files from
        // i on are removed: a committed report whose record fails to commit is left without a
        // stale record beside it.
        if (i > 0)
            for (std::size_t j = i; j < saves.size(); ++j) QFile::remove(files[qsizetype(j)].Path);
        return false;
    }
    return true;
}

}  // namespace trelon::wizard
