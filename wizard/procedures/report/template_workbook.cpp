/*
 * Implements the report workbook over a template. Load parses the bytes and checks the defined
 * names. Run looks up the macro, checks its argument count and index, converts the arguments to
 * cell values and writes them into the defined name for that macro and index. Save produces the
 * .xlsx bytes. Fail keeps only the first message, so later calls still run, but Save refuses once
 * anything has failed.
 */
#include "template_workbook.h"

#include "report_macros.h"

namespace trelon::wizard {

namespace {

// A monostate argument becomes an empty cell; a QString is converted with toStdString.
xlsx::TCellValue CellOf(const TMacroArg& arg) {
    if (const auto* real = std::get_if<double>(&arg)) return *real;
    if (const auto* integer = std::get_if<qint64>(&arg)) return static_cast<long long>(*integer);
    if (const auto* text = std::get_if<QString>(&arg)) return text->toStdString();
    return std::monostate{};
}

}  // namespace

bool TTemplateWorkbook::Load(const QByteArray& bytes, bool withCurrent, const QString& name) {
    std::string error;
    // CheckNames runs only when the bytes loaded; both steps report into the same error text.
    loaded_ = book_.Load(std::string_view(bytes.constData(), std::size_t(bytes.size())), error) &&
              book_.CheckNames(withCurrent, error);
    if (!loaded_)
        Fail(QStringLiteral("Шаблон отчета \"%1\" не годится: %2")
                 .arg(name, QString::fromStdString(error)));
    return loaded_;
}

bool TTemplateWorkbook::Defines(const QString& macro) const {
    const xlsx::TReportMacro* found = xlsx::FindReportMacro(macro.toStdString());
    // An indexed macro is checked through its index-1 name. A macro missing from the table, or a
    // workbook not loaded, answers false.
    return loaded_ && found && book_.Defines(xlsx::DefinedNameOf(*found, found->Indexes ? 1 : 0));
}

void TTemplateWorkbook::Run(const QString& macro, const QList<TMacroArg>& args) {
    if (!loaded_) return Fail(QStringLiteral("Шаблон отчета не загружен"));
    const std::string name = macro.toStdString();
    const xlsx::TReportMacro* found = xlsx::FindReportMacro(name);
    if (!found) return Fail(QStringLiteral("Неизвестный макрос отчета \"%1\"").arg(macro));
    // Example: a macro with four values and indexes expects five arguments, the last of them the
    // index.
    const int expected = found->Values + (found->Indexes > 0 ? 1 : 0);
    if (args.size() != expected)
        return Fail(QStringLiteral("Макрос отчета \"%1\": %2 аргументов вместо %3")
                        .arg(macro)
                        .arg(args.size())
                        .arg(expected));
    int index = 0;
    if (found->Indexes > 0) {
        const auto* given = std::get_if<qint64>(&args.back());
        // The index must be an integer argument in 1..Indexes; a real or a text fails.
        if (!given || *given < 1 || *given > found->Indexes)
            return Fail(QStringLiteral("Макрос отчета \"%1\": номер вне 1..%2")
                            .arg(macro)
                            .arg(found->Indexes));
        index = int(*given);
    }
    std::vector<xlsx::TCellValue> values;
    for (int i = 0; i < found->Values; ++i) values.push_back(CellOf(args[i]));
    std::string error;
    if (!book_.Write(xlsx::DefinedNameOf(*found, index), values, error))
        Fail(QStringLiteral("Макрос отчета \"%1\": %2").arg(macro, QString::fromStdString(error)));
}

bool TTemplateWorkbook::Save(QByteArray& bytes) {
    // Saving without a successful Load records a failure, so Error() explains the refusal.
    if (!loaded_ && error_.isEmpty()) Fail(QStringLiteral("Шаблон отчета не загружен"));
    if (!error_.isEmpty()) return false;
    std::string out, error;
    if (!book_.Save(out, error)) {
        Fail(QStringLiteral("Книга отчета не записана: %1").arg(QString::fromStdString(error)));
        return false;
    }
    bytes = QByteArray(out.data(), qsizetype(out.size()));
    return true;
}

void TTemplateWorkbook::Fail(const QString& error) {
    if (error_.isEmpty()) error_ = error;
}

}  // namespace trelon::wizard
