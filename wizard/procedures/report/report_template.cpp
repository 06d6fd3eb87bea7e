/*
 * Finds and loads the report template. TemplateFolders lists where to look, and TemplateName picks
 * the file by whether a current output takes part. FindTemplate returns the first folder's file
 * that exists, and LoadTemplate reads it into a TTemplateWorkbook.
 */
#include "report_template.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "report_file_name.h"

namespace trelon::wizard {

QStringList TemplateFolders(const QString& settingsPath) {
    const QString program = QCoreApplication::applicationDirPath();
    // cleanPath resolves the "..", so /opt/x/bin becomes /opt/x/share/metrovik.
    return {QFileInfo(settingsPath).absolutePath(), program,
            QDir::cleanPath(program + QStringLiteral("/../share/metrovik"))};
}

QString TemplateName(bool withCurrent) {
    return withCurrent ? QStringLiteral("one_shablon_fix.xltx")
                       : QStringLiteral("one_shablon_fix_noIPT.xltx");
}

QString FindTemplate(const QStringList& folders, const QString& name) {
    for (const QString& folder : folders) {
        // An empty folder entry is skipped.
        if (folder.isEmpty()) continue;
        const QString path = JoinFolder(folder, name);
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

bool LoadTemplate(TTemplateWorkbook& book, const QString& path, bool withCurrent, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error =
            QStringLiteral("Шаблон отчета \"%1\" не открывается: %2").arg(path, file.errorString());
        return false;
    }
    // On a failed load, the workbook's message, which already names the file, becomes the error.
    if (book.Load(file.readAll(), withCurrent, path)) return true;
    error = book.Error();
    return false;
}

}  // namespace trelon::wizard
