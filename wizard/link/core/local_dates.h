// Dates and times as the operator reads them, the same in every place that shows or writes
// them as text: the log, its saved file, the flowmeter's clock and the report.
#pragma once

#include <QString>

class QDate;
class QDateTime;
class QLocale;

namespace trelon::wizard {

// The locale the texts follow: the default one (the system's unless the program set
// another); a system without a language chosen ("C") gets the program's own, Russian.
QLocale OperatorLocale();
// The locale's short date, e.g. "13.12.2026".
QString SystemDateText(const QDate& date);
// The short date, a blank and the locale's time with seconds, e.g. "13.12.2026 23:43:09".
QString SystemDateTimeText(const QDateTime& time);

}  // namespace trelon::wizard
