/*
 * Turns device and operator text into file-name parts that cannot leave the folder, and builds the
 * report path from them.
 */
#include "report_file_name.h"

#include "fz_rules.h"

namespace trelon::wizard {

QString CleanNamePart(const QString& text) {
    QString clean;
    for (QChar c : text) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) continue;
        clean += c;
    }
    qsizetype dots = 0;
    while (dots < clean.size() && clean[dots] == u'.') ++dots;
    return clean.mid(dots);
}

QString JoinFolder(const QString& folder, const QString& name) {
    // An empty folder yields the bare name, and a trailing '/' is not doubled.
    if (folder.isEmpty() || folder.endsWith(u'/')) return folder + name;
    return folder + u'/' + name;
}

std::optional<QString> ReportFilePath(const QString& folder, const TReportNameParts& parts,
                                      QString& error) {
    const QString model = CleanNamePart(parts.ModelSuffix);
    // The raw suffix is compared as well, so the unknown-model marker is rejected even when
    // cleaning leaves text.
    if (parts.ModelSuffix == fz::kUnknownModel || model.isEmpty()) {
        error = QStringLiteral("Версия прибора не определена: отчет не сформирован.");
        return std::nullopt;
    }
    // Model "A1", serial 123, channel 0 and no request give yy_MM_dd_FZA1_123_1.xlsx, with the
    // date's digits in front.
    QString name = parts.Date.toString(QStringLiteral("yy_MM_dd_")) + QStringLiteral("FZ") + model +
                   u'_' + QString::number(parts.SecondarySerial) + u'_' +
                   QString::number(parts.Channel + 1);
    const QString request = CleanNamePart(parts.RequestNumber);
    if (!request.isEmpty()) name += u'_' + request;
    return JoinFolder(folder, name + QStringLiteral(".xlsx"));
}

}  // namespace trelon::wizard
