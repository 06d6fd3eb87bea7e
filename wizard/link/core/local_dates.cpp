/*
 * Formats dates and date-times in the operator's locale, using Russian when the process has the C
 * locale, and adds seconds to the locale's short time.
 */
#include "local_dates.h"

#include <QDateTime>
#include <QLocale>

namespace trelon::wizard {

namespace {

// The locale's short time with the seconds put after the minutes, with the same separator.
QString TimeFormatWithSeconds(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // The locale's time already shows seconds.
    if (format.contains(u's')) return format;
    const qsizetype minutes = format.indexOf(QStringLiteral("mm"));
    // minutes < 1 covers both "mm" missing (-1) and "mm" at the start (0), where no separator
    // comes before it to copy.
    if (minutes < 1) return QStringLiteral("HH:mm:ss");
    // For "HH:mm", minutes is 3 and the separator at 2 is ':', giving "HH:mm:ss".
    return format.insert(minutes + 2, format.at(minutes - 1) + QStringLiteral("ss"));
}

}  // namespace

QLocale OperatorLocale() {
    QLocale locale;
    if (locale.language() == QLocale::C) return QLocale(QLocale::Russian, QLocale::Russia);
    return locale;
}

QString SystemDateText(const QDate& date) {
    return OperatorLocale().toString(date, QLocale::ShortFormat);
}

QString SystemDateTimeText(const QDateTime& time) {
    const QLocale locale = OperatorLocale();
    return locale.toString(time.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(time.time(), TimeFormatWithSeconds(locale));
}

}  // namespace trelon::wizard
