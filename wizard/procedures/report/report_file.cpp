#include "report_file.h"

#include <QFileInfo>
#include <QSaveFile>

#include "report_file_name.h"

namespace trelon::wizard {

QString CheckReportFolder(const QString& folder) {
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
        if (QFileInfo::exists(JoinFolder(folder, lock)))
            return QStringLiteral("Файл \"") + path +
                   QStringLiteral("\" открыт в другой программе.\rЗакройте его и повторите.");
    }
    return {};
}

bool SaveFileSafely(const QString& path, const QByteArray& bytes, QString& error) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    error = QStringLiteral("Не удалось записать файл \"") + path + QStringLiteral("\": ") +
            file.errorString();
    file.cancelWriting();
    return false;
}

}  // namespace trelon::wizard
