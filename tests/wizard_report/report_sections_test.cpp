// The report macros of a channel as the recording workbook sees them: the calls, their
// order and their arguments are the contract with every template.
#include <gtest/gtest.h>

#include <cmath>

#include "recording_log.h"
#include "recording_workbook.h"
#include "report_fixture.h"
#include "report_sections.h"

namespace trelon::wizard::test {
namespace {

using TCalls = std::vector<TMacroCall>;
// This is the empty-cell argument: a monostate writes nothing into its cell and prints as "-" in
// the recorded texts.
constexpr std::monostate kEmpty{};

// Same macros in the same order with the same arguments; reals within rounding.
void ExpectCalls(const TRecordingWorkbook& book, const TCalls& expected) {
    // This workbook only formats the expected calls the same way as the actual ones, for the
    // failure messages.
    TRecordingWorkbook wanted;
    wanted.Calls = expected;
    const QStringList actualTexts = book.Texts(), wantedTexts = wanted.Texts();
    // A count mismatch stops the test here, so the loop below never indexes past either list; both
    // lists are printed for comparison.
    ASSERT_EQ(book.Calls.size(), expected.size())
        << actualTexts.join(u'\n').toStdString() << "\n---\n"
        << wantedTexts.join(u'\n').toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TMacroCall& a = book.Calls[i];
        const TMacroCall& e = expected[i];
        // Arguments are compared only when the macro name and the argument count already match.
        bool same = a.Macro == e.Macro && a.Args.size() == e.Args.size();
        for (qsizetype j = 0; same && j < a.Args.size(); ++j) {
            const auto* ar = std::get_if<double>(&a.Args[j]);
            const auto* er = std::get_if<double>(&e.Args[j]);
            // Two doubles match within 1e-9, so 17.3 + 1.0/3 computed two ways still agrees. Any
            // other pair goes through variant equality, which is false when the alternatives
            // differ.
            same = ar && er ? std::abs(*ar - *er) < 1e-9 : a.Args[j] == e.Args[j];
        }
        EXPECT_TRUE(same) << "call " << i << ": " << actualTexts[qsizetype(i)].toStdString()
                          << " instead of " << wantedTexts[qsizetype(i)].toStdString();
    }
}

// Builds one flow point's block: ERashod(simulated, min, max, mean, point number), then the
// point's current calls, then its flow-error maxima. l is the one-based point number that each
// delta call also carries.
TCalls FlowPointCalls(qint64 l, TMacroArg s, TMacroArg min, TMacroArg max, TMacroArg mean,
                      TCalls current, TCalls flowDeltas) {
    TCalls calls{{"ERashod", {s, min, max, mean, l}}};
    calls.insert(calls.end(), current.begin(), current.end());
    calls.insert(calls.end(), flowDeltas.begin(), flowDeltas.end());
    return calls;
}

// Concatenates the blocks in the given order into one call list.
TCalls Joined(std::initializer_list<TCalls> parts) {
    TCalls all;
    for (const TCalls& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(ReportSections, WriteTheChannelInThePagesOrderWithTiesAndTheRulesForZero) {
    TRecordingWorkbook book;
    TRecordingLog log;
    WriteReportMacros(book, SampleReport(), log);
    // The volume maxima carry 4, one past the three flow points. Volume errors 0.2, 0.3, 0.3 give
    // two EObjemDelta(0.3). Pulse errors 0.1, 0, 0.05 give one EImpDelta(0.1). Three equal flow
    // errors of 0.2 give three calls, and current errors 0.4, 0.1, 0.2 give one.
    const qint64 i4 = 4;
    // The three volume columns share the simulated and measured flow and volume; only the current
    // (17.3 + k/3) and the counted pulses (10020 + k) change.
    auto volume = [](qint64 l, double current, qint64 pulses) {
        return TMacroCall{"EObjem", {250.0, 250.5, current, 10.0, 10.02, pulses, l}};
    };
    // The expected order is the header, then the zero offset as read and as computed, then the
    // points, then the volume. Point 1: flows 9.9 and 10.2 have mean 10.05, and errors against 10
    // of 1, 2 and 0.5 give 2. Point 2 expects 0, so errors are taken against 1: means 0.02, 0.01,
    // 0.03 give 98, 99, 97, so 99. Point 3: errors 0, 1, 1 tie, giving two calls, and currents 1,
    // 1, 0.5 also give two. Channel 1 is written one-based, as "_2".
    ExpectCalls(book, Joined({
                          {{"EDate", {QStringLiteral("07.03.2024")}},
                           {"ERunNote", {QStringLiteral("Ускоренный прогон ×20 — не для поверки")}},
                           {"EFio", {QStringLiteral("Иванов И.И.")}},
                           {"EPlace", {QStringLiteral("Стенд 2")}},
                           {"ELimitDownTok", {qint64(4), qint64(20)}},
                           {"EZavodN", {QStringLiteral("105123_2")}},
                           {"EDevName", {QStringLiteral("ОДКС-544")}},
                           {"EShiftZero", {-0.3}},
                           {"EShiftZero", {-(0.1 + 0.2)}}},
                          FlowPointCalls(1, 10.0, 9.9, 10.2, 10.05,
                                         {{"ELimitDeltaTok", {0.5}},
                                          {"ETok", {12.0, 12.0, 12.12, 12.06, qint64(1)}},
                                          {"ETokDelta", {1.0, qint64(1)}}},
                                         {{"ERashodDelta", {2.0, qint64(1)}}}),
                          // Simulated 0 and expected 0: the errors are taken against 1.
                          FlowPointCalls(2, 0.0, 0.01, 0.03, 0.02,
                                         {{"ELimitDeltaTok", {0.5}},
                                          {"ETok", {0.0, 1.0, 1.01, 1.005, qint64(2)}},
                                          {"ETokDelta", {1.0, qint64(2)}}},
                                         {{"ERashodDelta", {99.0, qint64(2)}}}),
                          FlowPointCalls(3, 100.0, 99.0, 101.0, 100.0,
                                         {{"ELimitDeltaTok", {0.5}},
                                          {"ETok", {10.0, 9.9, 10.05, 10.1, qint64(3)}},
                                          {"ETokDelta", {1.0, qint64(3)}},
                                          {"ETokDelta", {1.0, qint64(3)}}},
                                         {{"ERashodDelta", {1.0, qint64(3)}},
                                          {"ERashodDelta", {1.0, qint64(3)}}}),
                          {volume(1, 17.3, 10020),
                           volume(2, 17.3 + 1.0 / 3, 10021),
                           volume(3, 17.3 + 2.0 / 3, 10022),
                           {"EObjemDelta", {0.3}},
                           {"EObjemDelta", {0.3}},
                           {"EImpDelta", {0.1}},
                           {"ERashodDelta", {0.2, i4}},
                           {"ERashodDelta", {0.2, i4}},
                           {"ERashodDelta", {0.2, i4}},
                           {"ETokDelta", {0.4, i4}}},
                      }));

    // The log has one current-error and one flow-error line per flow point, even at point 3, where
    // each maximum is written twice.
    const QStringList expectedLog{"SetupFrm: запись данных в Excell",
                                  "StabilFrm: запись данных в Excell",
                                  "канал 2",
                                  "смещение нуля...0.3",
                                  "ток дельта...",
                                  "расход дельта...",
                                  "ток дельта...",
                                  "расход дельта...",
                                  "ток дельта...",
                                  "расход дельта...",
                                  "PoverVFrm: запись данных в Excell"};
    // The logs are compared as joined strings so that a mismatch prints both logs whole.
    EXPECT_EQ(log.Lines.join(u'\n').toStdString(), expectedLog.join(u'\n').toStdString());
}

TEST(ReportSections, WithoutACurrentOutputNoCurrentMacroRuns) {
    TChannelReport report = SampleReport();
    // With the current output unused, every current macro must be skipped, while flow and volume
    // are still written.
    report.Current = {0, 0, 0, false, false};
    TRecordingWorkbook book;
    TRecordingLog log;
    WriteReportMacros(book, report, log);
    const QStringList currentMacros{"ELimitDownTok", "ELimitDeltaTok", "ETok", "ETokDelta"};
    EXPECT_TRUE(book.Texts(currentMacros).isEmpty())
        << book.Texts(currentMacros).join(u' ').toStdString();
    // Three ERashod calls for the points and three EObjem calls for the columns.
    EXPECT_EQ(book.Texts({"ERashod", "EObjem"}).size(), 6);
    EXPECT_FALSE(log.Lines.contains(QStringLiteral("ток дельта...")));
}

// When the last flag is set, the stored range is written, as 0..5 in the first case. When the
// output is used without that flag, 4..20 is written even though L and H hold 0 and 5. When the
// output is unused, no call is made.
TEST(ReportSections, TheCurrentRangeIsTheAdaptersOrFourToTwenty) {
    struct TCase {
        TCurrentSetup Setup;
        QStringList Calls;
    } cases[] = {
        {{2, 0, 5, true, true}, {"ELimitDownTok(0, 5)"}},
        {{4, 4, 20, true, true}, {"ELimitDownTok(4, 20)"}},
        {{1, 0, 5, true, false}, {"ELimitDownTok(4, 20)"}},
        {{0, 0, 5, false, false}, {}},
    };
    for (const TCase& c : cases) {
        TChannelReport report = SampleReport();
        report.Current = c.Setup;
        TRecordingWorkbook book;
        // Only the setup section is written, so the texts hold just the range call, or nothing at
        // all.
        WriteSetupSection(book, report);
        EXPECT_EQ(book.Texts(), c.Calls) << c.Setup.Source;
    }
}

TEST(ReportSections, AValueNotComputedLeavesItsCellEmptyWithALogLine) {
    TChannelReport report = SampleReport();
    report.Flow->ZeroOffsetRead.reset();
    report.Flow->Points[0].Flow = TSampleStats();  // no flow averaged at point 1
    report.Flow->Points[2].MaximumCurrent.reset();
    report.Volume->Columns[1].PulseError.reset();
    TRecordingWorkbook book;
    TRecordingLog log;
    WriteReportMacros(book, report, log);
    // The filter keeps the order of the calls. Index 0 is the zero offset read, 1 the computed
    // offset, 2 point 1's ERashod, 3 its ETok, 4 its ETokDelta and 5 its ERashodDelta.
    const QStringList texts =
        book.Texts({"EShiftZero", "ERashod", "ERashodDelta", "ETok", "ETokDelta", "EImpDelta"});
    EXPECT_EQ(texts[0], "EShiftZero(-)");
    EXPECT_EQ(texts[2], "ERashod(10, -, -, -, 1)");
    // The largest of three with one unknown is unknown: one call with an empty cell.
    EXPECT_EQ(texts[5], "ERashodDelta(-, 1)");
    // Point 3's maximum current is left empty, while the other reals print with full round-trip
    // digits, so 9.9 appears as 9.9000000000000004.
    EXPECT_TRUE(texts.contains("ETok(10, 9.9000000000000004, -, 10.1, 3)"));
    EXPECT_TRUE(texts.contains("ETokDelta(-, 3)"));
    // Column 2's pulse error is unknown, so the maximum is unknown and a single empty EImpDelta is
    // written instead of 0.1.
    EXPECT_TRUE(texts.contains("EImpDelta(-)"));
    EXPECT_EQ(texts.filter("EImpDelta").size(), 1);
    // Each value left empty adds a log line, so at least six are expected, without fixing their
    // exact number.
    EXPECT_GE(log.Lines.filter("не вычислено").size(), 6);
}

// An accelerated run says so on the protocol where the template has the place, else in the
// log; a run in real time writes no note.
TEST(ReportSections, AnAcceleratedRunCarriesItsNote) {
    // The note carries the time scale, so scale 10 gives ×10.
    const QString note = QStringLiteral("Ускоренный прогон ×10 — не для поверки");
    struct TCase {
        double Scale;
        bool Defined;
        QStringList Calls;
        bool Logged;
    } cases[] = {
        {1.0, true, {}, false},
        {10.0, true, {QStringLiteral("ERunNote(\"%1\")").arg(note)}, false},
        {10.0, false, {}, true},
    };
    // At scale 1 no note is written anywhere. At scale 10 the note goes to ERunNote when the
    // template defines it, and otherwise only to the log.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Scale);
        TRecordingWorkbook book;
        // Undefined makes the recording workbook act as a template without this name.
        if (!c.Defined) book.Undefined << QStringLiteral("ERunNote");
        TRecordingLog log;
        TChannelReport report = SampleReport();
        report.TimeScale = c.Scale;
        WriteReportMacros(book, report, log);
        EXPECT_EQ(book.Texts({QStringLiteral("ERunNote")}), c.Calls);
        EXPECT_EQ(log.Lines.contains(QStringLiteral("В шаблоне нет места для пометки \"%1\": она "
                                                    "есть только в логе и в записи")
                                         .arg(note)),
                  c.Logged);
    }
}

// With both runs removed, every value cell must still get its call, written empty.
TEST(ReportSections, AChannelWithoutRunsWritesEveryCellEmpty) {
    TChannelReport report = SampleReport();
    report.Flow.reset();
    report.Volume.reset();
    TRecordingWorkbook book;
    TRecordingLog log;
    WriteReportMacros(book, report, log);
    for (const TMacroCall& call : book.Calls) {
        if (!QStringList{"EShiftZero", "ERashod", "ETok", "EObjem", "ERashodDelta", "ETokDelta",
                         "EObjemDelta", "EImpDelta"}
                 .contains(call.Macro))
            continue;
        // The last argument is the point or column number, and it stays filled. EShiftZero,
        // EObjemDelta and EImpDelta carry no number, so all of their arguments are values.
        const qsizetype values =
            call.Args.size() -
            (call.Macro == "EShiftZero" || call.Macro == "EObjemDelta" || call.Macro == "EImpDelta"
                 ? 0
                 : 1);
        for (qsizetype j = 0; j < values; ++j)
            EXPECT_EQ(call.Args[j], TMacroArg(kEmpty)) << call.Macro.toStdString();
    }
    // With every error unknown, each of the three points and the volume maxima write one
    // ERashodDelta, not one per tie.
    EXPECT_EQ(book.Texts({"ERashodDelta"}).size(), 4);  // one per point and one for the maxima
}

}  // namespace
}  // namespace trelon::wizard::test
