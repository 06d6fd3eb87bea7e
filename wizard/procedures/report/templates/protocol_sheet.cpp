/*
 * Writes the default protocol sheet with libxlsxwriter: one A4 sheet laid out from top to bottom.
 * Each cell a report macro fills is written blank in its format and given the defined name that
 * macro writes into. TProtocol follows Write's order and keeps the next free row in row_; every
 * table advances it. The error cells are collected as A1 text so the verdict formula can judge
 * them. The current table and its tolerance cell exist only with a current output. WriteProtocol
 * creates the workbook, lays it out and closes it, and closing is what writes the file.
 */
#include "protocol_sheet.h"

#include <xlsxwriter.h>

#include <initializer_list>
#include <vector>

#include "cell_ref.h"
#include "report_macros.h"

namespace trelon::wizard::report_templates {

namespace {

using xlsx::CellRefText;
using xlsx::TCellRef;

// The sheet name is also quoted inside every defined name's formula.
constexpr const char* kSheet = "Протокол";
// Six columns: A holds labels and point numbers, B..F hold values.
constexpr lxw_col_t kLastColumn = 5;  // A..F

// The formats belong to the workbook and are freed when it is closed.
struct TFormats {
    lxw_format* Title;
    lxw_format* Section;
    lxw_format* Label;
    lxw_format* Header;
    lxw_format* Text;
    lxw_format* Real;
    lxw_format* Integer;
    lxw_format* Verdict;
    lxw_format* Note;
};

lxw_format* Bordered(lxw_workbook* book, const char* numberFormat) {
    lxw_format* format = workbook_add_format(book);
    format_set_border(format, LXW_BORDER_THIN);
    format_set_align(format, LXW_ALIGN_CENTER);
    format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    if (numberFormat) format_set_num_format(format, numberFormat);
    return format;
}

TFormats MakeFormats(lxw_workbook* book) {
    // Zero-initialised, so every pointer starts out null.
    TFormats formats{};
    formats.Title = workbook_add_format(book);
    format_set_bold(formats.Title);
    format_set_font_size(formats.Title, 14);
    format_set_align(formats.Title, LXW_ALIGN_CENTER);
    formats.Section = workbook_add_format(book);
    format_set_bold(formats.Section);
    formats.Label = workbook_add_format(book);
    format_set_border(formats.Label, LXW_BORDER_THIN);
    formats.Header = Bordered(book, nullptr);
    format_set_bold(formats.Header);
    format_set_text_wrap(formats.Header);
    formats.Text = workbook_add_format(book);
    format_set_border(formats.Text, LXW_BORDER_THIN);
    format_set_align(formats.Text, LXW_ALIGN_LEFT);
    // Reals are shown with three decimals.
    formats.Real = Bordered(book, "0.000");
    formats.Integer = Bordered(book, "0");
    formats.Verdict = Bordered(book, nullptr);
    format_set_bold(formats.Verdict);
    formats.Note = workbook_add_format(book);
    format_set_bold(formats.Note);
    format_set_font_color(formats.Note, LXW_COLOR_RED);
    format_set_align(formats.Note, LXW_ALIGN_CENTER);
    return formats;
}

// Lays the protocol out row by row; every value cell is written blank with its format so
// that it exists in the sheet, and named after the macro that fills it.
class TProtocol {
  public:
    TProtocol(lxw_workbook* book, bool withCurrent)
        : book_(book),
          sheet_(workbook_add_worksheet(book, kSheet)),
          formats_(MakeFormats(book)),
          current_(withCurrent) {}

    void Write() {
        PageSetup();
        worksheet_merge_range(sheet_, 0, 0, 0, kLastColumn, "Протокол поверки", formats_.Title);
        // Empty unless the run was accelerated: then the note says it is not a verification.
        worksheet_merge_range(sheet_, 1, 0, 1, kLastColumn, "", formats_.Note);
        // The note's name covers A2 only, the first cell of the A2:F2 merge.
        Name(xlsx::kRunNoteMacro.data(), 0, 1, 0, 1, 0);
        // Fields start at 0-based row 2, which is row 3 of the sheet.
        row_ = 2;
        Field("Дата", "EDate", formats_.Text);
        Field("Поверитель", "EFio", formats_.Text);
        Field("Рабочее место", "EPlace", formats_.Text);
        Field("Тип прибора", "EDevName", formats_.Text);
        Field("Заводской номер, канал", "EZavodN", formats_.Text);
        Field("Смещение нуля", "EShiftZero", formats_.Real);
        FlowTable();
        if (current_) CurrentTable();
        VolumeTable();
        LargestErrors();
        VerdictRow();
    }

  private:
    void PageSetup() {
        worksheet_set_paper(sheet_, 9);  // A4
        worksheet_set_portrait(sheet_);
        worksheet_fit_to_pages(sheet_, 1, 1);
        worksheet_set_margins(sheet_, 0.6, 0.4, 0.6, 0.6);
        worksheet_center_horizontally(sheet_);
        worksheet_set_column(sheet_, 0, 0, 30, nullptr);
        worksheet_set_column(sheet_, 1, kLastColumn, 14, nullptr);
    }

    // Names the cells row..row, first..last after the macro (and its index).
    void Name(const char* macro, int index, lxw_row_t row, lxw_col_t first, lxw_row_t lastRow,
              lxw_col_t last) {
        // Example: row 1, columns 0..0 of the note sheet gives ='Протокол'!$A$2.
        const std::string name = xlsx::DefinedNameOf(*xlsx::FindReportMacro(macro), index);
        // Converts libxlsxwriter's 0-based row and column to the 1-based cell reference.
        const TCellRef from{row + 1, first + 1u};
        const TCellRef to{lastRow + 1, last + 1u};
        std::string formula = std::string("='") + kSheet + "'!" + Absolute(from);
        // A single cell gets no range.
        if (to != from) formula += ":" + Absolute(to);
        workbook_define_name(book_, name.c_str(), formula.c_str());
    }

    static std::string Absolute(TCellRef cell) {
        const std::string text = CellRefText(cell);
        // Splits the letters from the digits: "B12" becomes "$B$12".
        const size_t digits = text.find_first_of("0123456789");
        return "$" + text.substr(0, digits) + "$" + text.substr(digits);
    }

    void Blank(lxw_row_t row, lxw_col_t first, lxw_col_t last, lxw_format* format) {
        for (lxw_col_t column = first; column <= last; ++column)
            worksheet_write_blank(sheet_, row, column, format);
    }

    void Field(const char* label, const char* macro, lxw_format* format) {
        worksheet_write_string(sheet_, row_, 0, label, formats_.Label);
        // Text fields span B..F merged; numeric fields take B only. The name always covers B, the
        // first cell of the merge.
        const lxw_col_t last = format == formats_.Text ? kLastColumn : 1;
        if (last > 1)
            worksheet_merge_range(sheet_, row_, 1, row_, last, "", format);
        else
            Blank(row_, 1, 1, format);
        Name(macro, 0, row_, 1, row_, 1);
        ++row_;
    }

    void Section(const char* title) {
        // A blank row is left before each section title.
        ++row_;
        worksheet_write_string(sheet_, row_++, 0, title, formats_.Section);
    }

    void Headers(std::initializer_list<const char*> headers) {
        // Row height 30 points leaves room for the wrapped header text.
        worksheet_set_row(sheet_, row_, 30, nullptr);
        lxw_col_t column = 0;
        for (const char* header : headers)
            worksheet_write_string(sheet_, row_, column++, header, formats_.Header);
        ++row_;
    }

    // Three points: four values of the point's macro in B..E and its error in F.
    void PointTable(const char* values, const char* error) {
        for (int point = 1; point <= 3; ++point) {
            worksheet_write_number(sheet_, row_, 0, point, formats_.Integer);
            Blank(row_, 1, 4, formats_.Real);
            Name(values, point, row_, 1, row_, 4);
            Blank(row_, 5, 5, formats_.Real);
            Name(error, point, row_, 5, row_, 5);
            (values == std::string("ETok") ? currentErrors_ : flowErrors_)
                .push_back(CellRefText({row_ + 1, 6}));
            ++row_;
        }
    }

    void FlowTable() {
        Section("Поверка по расходу, м3/ч");
        Headers({"Точка", "Расход имитации", "Минимум", "Максимум", "Среднее", "Погрешность, %"});
        PointTable("ERashod", "ERashodDelta");
    }

    void CurrentTable() {
        Section("Поверка токового выхода, мА");
        worksheet_write_string(sheet_, row_, 0, "Диапазон тока, мА", formats_.Label);
        Blank(row_, 1, 2, formats_.Integer);
        // Range low and high go into B and C, which are the two values of ELimitDownTok.
        Name("ELimitDownTok", 0, row_, 1, row_, 2);
        worksheet_write_string(sheet_, row_, 3, "Допуск, %", formats_.Header);
        Blank(row_, 4, 4, formats_.Real);
        Name("ELimitDeltaTok", 0, row_, 4, row_, 4);
        // The E cell's A1 text, used in the verdict as the limit for current errors.
        tolerance_ = CellRefText({row_ + 1, 5});
        ++row_;
        Headers({"Точка", "Ожидаемый ток", "Минимум", "Максимум", "Измеренный", "Погрешность, %"});
        PointTable("ETok", "ETokDelta");
    }

    void VolumeTable() {
        Section("Поверка по объему");
        Headers({"Величина", "Столбец 1", "Столбец 2", "Столбец 3"});
        const char* labels[] = {"Расход имитации, м3/ч", "Средний расход, м3/ч", "Ток, мА",
                                "Объем имитации, м3",    "Объем измеренный, м3", "Импульсы"};
        // Each column B..D is named down its six rows, so one EObjem call with index n fills
        // column n top to bottom.
        const lxw_row_t first = row_;
        for (const char* label : labels) {
            worksheet_write_string(sheet_, row_, 0, label, formats_.Label);
            // Row first + 5 is the pulses row, which gets the integer format.
            Blank(row_, 1, 3, row_ == first + 5 ? formats_.Integer : formats_.Real);
            ++row_;
        }
        for (int column = 1; column <= 3; ++column)
            Name("EObjem", column, first, column, first + 5, column);
    }

    // A labelled cell of a largest error; its A1 text goes into the verdict's formula.
    std::string Largest(const char* label, const char* macro, int index) {
        worksheet_write_string(sheet_, row_, 0, label, formats_.Label);
        Blank(row_, 1, 1, formats_.Real);
        Name(macro, index, row_, 1, row_, 1);
        // Returns the B cell's A1 text for the current row, then moves to the next row.
        return CellRefText({row_++ + 1, 2});
    }

    void LargestErrors() {
        Section("Наибольшие погрешности, %");
        flowErrors_.push_back(Largest("По расходу", "ERashodDelta", 4));
        if (current_) currentErrors_.push_back(Largest("По току", "ETokDelta", 4));
        // The volume and pulse largest errors join the flow list, so they share its 0.8 % limit.
        flowErrors_.push_back(Largest("По объему", "EObjemDelta", 0));
        flowErrors_.push_back(Largest("По импульсам", "EImpDelta", 0));
    }

    // Every error of the protocol present and within its limit: the flow, volume and pulse
    // errors (the points' and the columns' largest) below 0.8 %, the current errors below
    // the protocol's current tolerance.
    std::string Verdict() const {
        std::string terms;
        // Example: cells F9 and F10 with limit 0.8 add
        // ",ABS(F9)<0.8,ABS(F10)<0.8,COUNT(F9,F10)=2". An empty cell passes ABS(…)<limit because
        // Excel treats it as 0, so the COUNT term is what makes a missing value fail the verdict.
        auto within = [&](const std::vector<std::string>& cells, const std::string& limit) {
            std::string list;
            for (const std::string& cell : cells) {
                list += (list.empty() ? "" : ",") + cell;
                terms += ",ABS(" + cell + ")<" + limit;
            }
            terms += ",COUNT(" + list + ")=" + std::to_string(cells.size());
        };
        within(flowErrors_, "0.8");
        // The limit is the tolerance cell's reference, so the verdict follows whatever
        // ELimitDeltaTok writes there.
        if (current_) within(currentErrors_, tolerance_);
        // substr(1) drops the leading comma of the first term.
        return "=IF(AND(" + terms.substr(1) + "),\"Годен\",\"Не годен\")";
    }

    void VerdictRow() {
        ++row_;
        worksheet_write_string(sheet_, row_, 0, "Заключение", formats_.Section);
        worksheet_write_formula(sheet_, row_, 1, Verdict().c_str(), formats_.Verdict);
        ++row_;
        // The print area covers columns A..F from the title down to the verdict.
        worksheet_print_area(sheet_, 0, 0, row_, kLastColumn);
    }

    lxw_workbook* book_;
    lxw_worksheet* sheet_;
    TFormats formats_;
    bool current_;
    lxw_row_t row_ = 0;
    std::vector<std::string> flowErrors_, currentErrors_;  // A1 cells the verdict judges
    std::string tolerance_;                                // the current tolerance's cell
};

}  // namespace

bool WriteProtocol(const std::string& path, bool withCurrent, std::string& error) {
    lxw_workbook* book = workbook_new(path.c_str());
    // libxlsxwriter returns null when it cannot create the workbook.
    if (!book) return (error = "cannot create " + path), false;
    TProtocol(book, withCurrent).Write();
    // Closing writes the file and frees the workbook; the returned code explains a failure.
    const lxw_error result = workbook_close(book);
    if (result == LXW_NO_ERROR) return true;
    error = path + ": " + lxw_strerror(result);
    return false;
}

}  // namespace trelon::wizard::report_templates
