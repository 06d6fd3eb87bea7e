/*
 * Reads the flow-log switch from the settings, builds the log file's path and appends each flow as
 * a fixed-width text line.
 */
#include "flow_log.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ini_file.h"

namespace trelon::wizard {

bool FlowLogSwitchedOn(const QString& settingsFile) {
    return TIniFile(settingsFile.toStdString()).ReadBool("StabilFrm", "logq", false);
}

QString FlowLogPath(const QString& reportFolder, quint32 serial) {
    return reportFolder + QString::number(serial) + QStringLiteral(".logq");
}

QString FlowLogText(double flow) {
    char text[40];
    // %.14E gives a two- or three-digit exponent; it is parsed and rewritten with four digits,
    // e.g. -13 becomes "-1.30000000000000E+0001".
    std::snprintf(text, sizeof text, "%.14E", flow);  // "-1.30000000000000E+01"
    char* e = std::strchr(text, 'E');
    if (!e) return QString::fromLatin1(text);  // inf, nan
    const int exponent = std::atoi(e + 1);
    std::snprintf(e, sizeof text - size_t(e - text), "E%c%04d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    const QString written = QString::fromLatin1(text);
    // A leading blank takes the place of a plus sign so that every line has the same width.
    return written.startsWith(u'-') ? written : u' ' + written;
}

bool AppendFlowLog(const QString& path, double flow) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray line = FlowLogText(flow).toLatin1() + '\n';
    return file.write(line) == line.size();
}

}  // namespace trelon::wizard
