/*
 * Turns a channel's report snapshot into report-macro calls on a workbook, section by section, in
 * the order WriteReportMacros fixes. Every value passes through Value or Count. These turn a
 * missing value (or, for reals, a non-finite one) into an empty argument plus a log line naming
 * it, so the macro still runs and its cell stays empty. Errors are handled in threes, one per
 * point or volume column, and RunLargest writes the largest of each three. Flow and current errors
 * are recomputed here from each point's samples, while the volume errors come already stored in
 * the columns.
 */
#include "report_sections.h"

#include <array>
#include <cmath>

#include "local_dates.h"
#include "operator_log.h"
#include "report_macros.h"

namespace trelon::wizard {

namespace {

using TThree = std::array<std::optional<double>, 3>;

// Suffix of each page's "writing data" log line.
const QString kWriting = QStringLiteral(": запись данных в Excell");

// NaN and infinities are treated like missing values, so no such number reaches a cell.
TMacroArg Value(const std::optional<double>& value, const QString& what, TOperatorLog& log) {
    if (value && std::isfinite(*value)) return *value;
    log.AddLog(what + QStringLiteral(": значение не вычислено, ячейка остается пустой"));
    return std::monostate{};
}

// Integers have no non-finite case, so only absence leads to an empty cell.
TMacroArg Count(const std::optional<qint64>& value, const QString& what, TOperatorLog& log) {
    if (value) return *value;
    log.AddLog(what + QStringLiteral(": значение не вычислено, ячейка остается пустой"));
    return std::monostate{};
}

// One call for each value that is at least both others (ties give one call each); when a
// value is missing the largest is unknown: one call with an empty cell.
void RunLargest(TReportWorkbook& book, const QString& macro, const TThree& values,
                std::optional<qint64> index, TOperatorLog& log) {
    // The index, when given, goes last, which is where indexed macros expect it.
    auto call = [&](TMacroArg value) {
        QList<TMacroArg> args{std::move(value)};
        if (index) args.append(*index);
        book.Run(macro, args);
    };
    // If any of the three is missing or non-finite, the largest is unknown: there is exactly one
    // call with an empty argument, and the log line names the macro.
    for (const auto& value : values) {
        if (!value || !std::isfinite(*value)) {
            call(Value(std::nullopt, macro, log));
            return;
        }
    }
    // Each value is compared with all three, itself included, as signed numbers. Example: {0.3,
    // 0.5, 0.5} gives two calls with 0.5; {0.2, 0.2, 0.2} gives three calls with 0.2.
    for (std::size_t i = 0; i < values.size(); ++i) {
        bool largest = true;
        for (const auto& other : values) largest = largest && *values[i] >= *other;
        if (largest) call(*values[i]);
    }
}

// Text for the log only; a missing value shows as a dash.
QString Number(const std::optional<double>& value) {
    return value ? QString::number(*value) : QStringLiteral("—");
}

// The flow errors of the report: against the simulated flow S, or 1 when S is 0.
TThree FlowErrors(const TFlowPoint& point) {
    // With no simulated flow, all three errors stay empty, and RunLargest turns that into one
    // empty cell.
    if (!point.Simulated) return {};
    // A zero S is passed to FlowError as 1; for example S = 0 and a mean of 0.002 gives
    // FlowError(1, 0.002).
    const double s = *point.Simulated == 0 ? 1.0 : *point.Simulated;
    auto error = [s](const std::optional<double>& q) {
        return q ? FlowError(s, *q) : std::nullopt;
    };
    return {error(point.Flow.Mean()), error(point.Flow.Minimum()), error(point.Flow.Maximum())};
}

// The current errors of the report: against the expected current E, or 1 when E is 0.
TThree CurrentErrors(const TFlowPoint& point, const std::optional<TCurrentScale>& scale) {
    // Both the expected current and the scale are needed; if either is missing, all three errors
    // stay empty.
    if (!point.ExpectedCurrent || !scale) return {};
    const double e = *point.ExpectedCurrent == 0 ? 1.0 : *point.ExpectedCurrent;
    auto error = [&](const std::optional<double>& i) {
        return i ? CurrentError(*scale, e, *i) : std::nullopt;
    };
    return {error(point.MeasuredCurrent), error(point.MinimumCurrent), error(point.MaximumCurrent)};
}

// l is the point number 1..3, which is the index range the template's point macros accept.
void WriteFlowPoint(TReportWorkbook& book, const TChannelReport& report, const TFlowPoint& point,
                    qint64 l, TOperatorLog& log) {
    const QString at = QStringLiteral(" (точка %1)").arg(l);
    book.Run(QStringLiteral("ERashod"),
             {Value(point.Simulated, QStringLiteral("имитируемый расход") + at, log),
              Value(point.Flow.Minimum(), QStringLiteral("минимальный расход") + at, log),
              Value(point.Flow.Maximum(), QStringLiteral("максимальный расход") + at, log),
              Value(point.Flow.Mean(), QStringLiteral("средний расход") + at, log), l});
    if (report.WithCurrent()) {
        // With no flow run, the tolerance falls back to kCurrentTolerance; the same value is
        // written again for each point.
        const double tolerance = report.Flow ? report.Flow->CurrentTolerance : kCurrentTolerance;
        book.Run(QStringLiteral("ELimitDeltaTok"), {tolerance});
        // The argument order (expected, minimum, maximum, measured) follows the current table's
        // columns B..E.
        book.Run(QStringLiteral("ETok"),
                 {Value(point.ExpectedCurrent, QStringLiteral("расчетный ток") + at, log),
                  Value(point.MinimumCurrent, QStringLiteral("минимальный ток") + at, log),
                  Value(point.MaximumCurrent, QStringLiteral("максимальный ток") + at, log),
                  Value(point.MeasuredCurrent, QStringLiteral("измеренный ток") + at, log), l});
        log.AddLog(QStringLiteral("ток дельта..."));
        RunLargest(book, QStringLiteral("ETokDelta"),
                   CurrentErrors(point, report.Flow ? report.Flow->Scale : std::nullopt), l, log);
    }
    log.AddLog(QStringLiteral("расход дельта..."));
    RunLargest(book, QStringLiteral("ERashodDelta"), FlowErrors(point), l, log);
}

}  // namespace

void WriteDateSection(TReportWorkbook& book, const TChannelReport& report) {
    // Uses the date the snapshot was made, not today's, so a report written again from its record
    // shows the same date.
    book.Run(QStringLiteral("EDate"), {SystemDateText(report.Made.date())});
}

void WriteProjectSection(TReportWorkbook& book, const TChannelReport& report, TOperatorLog& log) {
    log.AddLog(QStringLiteral("SetupFrm") + kWriting);
    book.Run(QStringLiteral("EFio"), {report.Project.Verifier});
    book.Run(QStringLiteral("EPlace"), {report.Project.Workplace});
}

void WriteSetupSection(TReportWorkbook& book, const TChannelReport& report) {
    // The template without a current output has no place for the range, so nothing is written.
    if (!report.WithCurrent()) return;
    const bool adapter = report.Current.AdapterMode;
    // Outside adapter mode the range is always 4..20 mA.
    book.Run(QStringLiteral("ELimitDownTok"), {qint64(adapter ? report.Current.RangeLow : 4),
                                               qint64(adapter ? report.Current.RangeHigh : 20)});
}

void WriteFlowmeterSection(TReportWorkbook& book, const TChannelReport& report) {
    const TReportIdentity& id = report.Identity;
    // Example: secondary serial 1234 on channel 0 gives "1234_1"; channels are stored from 0 and
    // shown from 1.
    book.Run(QStringLiteral("EZavodN"),
             {QString::number(id.SecondarySerial) + u'_' + QString::number(id.Channel + 1)});
    book.Run(QStringLiteral("EDevName"), {QStringLiteral("ОДКС-") + id.ModelSuffix});
}

void WriteFlowSection(TReportWorkbook& book, const TChannelReport& report, TOperatorLog& log) {
    log.AddLog(QStringLiteral("StabilFrm") + kWriting);
    // Without a flow run, every value in this section is written empty, each with a log line.
    const TFlowRun* run = report.Flow ? &*report.Flow : nullptr;
    book.Run(QStringLiteral("EShiftZero"), {Value(run ? run->ZeroOffsetRead : std::nullopt,
                                                  QStringLiteral("смещение нуля прибора"), log)});
    log.AddLog(QStringLiteral("канал ") + QString::number(report.Identity.Channel + 1));
    const std::optional<double> t = run ? std::optional(run->ZeroOffset) : std::nullopt;
    log.AddLog(QStringLiteral("смещение нуля...") + Number(t));
    // EShiftZero runs a second time, now with the computed offset negated; both calls target the
    // same defined name.
    book.Run(QStringLiteral("EShiftZero"),
             {Value(t ? std::optional(-*t) : std::nullopt,
                    QStringLiteral("рассчитанное смещение нуля"), log)});
    // An empty point used when there is no flow run, so each of the three points still gets its
    // calls with empty cells.
    const TFlowPoint none;
    for (qint64 l = 1; l <= 3; ++l)
        WriteFlowPoint(book, report, run ? run->Points[std::size_t(l - 1)] : none, l, log);
}

void WriteVolumeSection(TReportWorkbook& book, const TChannelReport& report, TOperatorLog& log) {
    log.AddLog(QStringLiteral("PoverVFrm") + kWriting);
    const TVolumeColumn none;
    // The reference points either into the report or to none, and both live until this function
    // returns.
    auto column = [&](std::size_t k) -> const TVolumeColumn& {
        return report.Volume ? report.Volume->Columns[k] : none;
    };
    for (qint64 l = 1; l <= 3; ++l) {
        const TVolumeColumn& c = column(std::size_t(l - 1));
        const QString at = QStringLiteral(" (столбец %1)").arg(l);
        TMacroArg current = std::monostate{};
        // With a current output, a missing current is logged; without one, a current present is
        // still written and an absent one leaves the cell empty without a log line.
        if (report.WithCurrent())
            current = Value(c.MeasuredCurrent, QStringLiteral("измеренный ток") + at, log);
        else if (c.MeasuredCurrent)
            current = *c.MeasuredCurrent;
        // The six values follow the volume table's rows from top to bottom; l picks the column.
        book.Run(QStringLiteral("EObjem"),
                 {Value(c.Simulated, QStringLiteral("имитируемый расход") + at, log),
                  Value(c.Flow.Mean(), QStringLiteral("средний расход") + at, log), current,
                  Value(c.SimulatedVolume, QStringLiteral("имитируемый объем") + at, log),
                  Value(c.MeasuredVolume, QStringLiteral("измеренный объем") + at, log),
                  Count(c.CountedPulses, QStringLiteral("импульсы") + at, log), l});
    }
    // The member pointer takes the same field from each of the three columns.
    auto three = [&](auto member) {
        return TThree{column(0).*member, column(1).*member, column(2).*member};
    };
    RunLargest(book, QStringLiteral("EObjemDelta"), three(&TVolumeColumn::VolumeError),
               std::nullopt, log);
    RunLargest(book, QStringLiteral("EImpDelta"), three(&TVolumeColumn::PulseError), std::nullopt,
               log);
    // Index 4 is the slot after the three points: the protocol names it for the largest flow and
    // current errors.
    RunLargest(book, QStringLiteral("ERashodDelta"), three(&TVolumeColumn::FlowError), 4, log);
    if (report.WithCurrent())
        RunLargest(book, QStringLiteral("ETokDelta"), three(&TVolumeColumn::CurrentError), 4, log);
}

void WriteRunNote(TReportWorkbook& book, const TChannelReport& report, TOperatorLog& log) {
    const QString note = RunNote(report.TimeScale);
    // An empty note writes nothing and logs nothing.
    if (note.isEmpty()) return;
    const QString macro = QString::fromLatin1(xlsx::kRunNoteMacro);
    // A laboratory's own template may lack this place; the note is then kept only in the log.
    if (book.Defines(macro))
        book.Run(macro, {note});
    else
        log.AddLog(QStringLiteral("В шаблоне нет места для пометки \"") + note +
                   QStringLiteral("\": она есть только в логе и в записи"));
}

// Each call's log lines come in the order of the wizard's pages; the date and run note go first.
void WriteReportMacros(TReportWorkbook& book, const TChannelReport& report, TOperatorLog& log) {
    WriteDateSection(book, report);
    WriteRunNote(book, report, log);
    WriteProjectSection(book, report, log);
    WriteSetupSection(book, report);
    WriteFlowmeterSection(book, report);
    WriteFlowSection(book, report, log);
    WriteVolumeSection(book, report, log);
}

}  // namespace trelon::wizard
