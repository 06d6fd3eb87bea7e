/*
 * Joins the system locale's short date, a blank and the time as HH:mm:ss.
 */
#include "operator_log.h"

#include <QDateTime>
#include <QLocale>

namespace trelon::wizard {

QString SystemDateTimeText(const QDateTime& time) {
    return QLocale::system().toString(time.date(), QLocale::ShortFormat) + u' ' +
           time.time().toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace trelon::wizard
