// A report workbook that records the macro calls, and the calls as text for comparing.
#pragma once

#include <QStringList>

#include "report_workbook.h"

namespace trelon::wizard::test {

struct TMacroCall {
    QString Macro;
    QList<TMacroArg> Args;
};

class TRecordingWorkbook : public TReportWorkbook {
  public:
    void Run(const QString& macro, const QList<TMacroArg>& args) override {
        Calls.push_back({macro, args});
    }
    QString Error() const override { return {}; }
    bool Defines(const QString& macro) const override { return !Undefined.contains(macro); }

    // The calls as "Macro(arg, ...)": reals with every digit, "-" for a missing value, a
    // text in quotes; only those of the macros named, when any are.
    QStringList Texts(const QStringList& macros = {}) const {
        QStringList texts;
        for (const TMacroCall& call : Calls) {
            if (!macros.isEmpty() && !macros.contains(call.Macro)) continue;
            QStringList args;
            for (const TMacroArg& arg : call.Args) args << ArgText(arg);
            texts << call.Macro + u'(' + args.join(QStringLiteral(", ")) + u')';
        }
        return texts;
    }

    static QString ArgText(const TMacroArg& arg) {
        if (const auto* real = std::get_if<double>(&arg)) return QString::number(*real, 'g', 17);
        if (const auto* integer = std::get_if<qint64>(&arg)) return QString::number(*integer);
        if (const auto* text = std::get_if<QString>(&arg)) return u'"' + *text + u'"';
        return QStringLiteral("-");
    }

    std::vector<TMacroCall> Calls;
    QStringList Undefined;  // macros whose place the workbook lacks
};

}  // namespace trelon::wizard::test
