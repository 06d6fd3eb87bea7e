// The operator's time: the whole verification of the 4-channel simulated flowmeter, as the
// operator test does it (the rig simulator on a virtual line, the real server, the wizard's
// window offscreen, every question answered Yes, every self-closing message closed at once),
// with the program's default procedure settings. Prints the wall time of each channel and of
// the whole run, and where each channel's time goes: the prescribed waits of the procedures
// and the program's own time beyond them.
//
// Usage: trelon_bench_operator [--scale X] [--runs N] [--channels 1|4] [--volume M3]
//                              [--workplace] [--test-server] [--keep-reports DIR]
//   --channels 1  channel 1 only (the run stops the flow-rate verification of channel 2 as
//                 soon as it starts); --volume M3 the volume to accumulate instead of the
//                 default; --workplace the verifier's workplace (one accumulation) instead
//                 of the metrologist's (three); --test-server the server as the operator
//                 test starts it (a wide gap after each answer, the log on) instead of with
//                 its default settings; --keep-reports DIR copies the reports and records
//                 written there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "operator_fixture.h"
#include "operator_timeline.h"
#include "procedures.h"
#include "rep_frm.h"
#include "report_record.h"
#include "report_steps.h"
#include "wait_observer.h"

namespace trelon::wizard::test {
namespace {

using bench::Seconds;
using bench::TChannelTime;
using bench::TLabel;
using bench::TSpan;
using trelon::test::WaitUntil;

struct TOptions {
    double Scale = 30;
    int Runs = 3;
    int Channels = kChannels;
    std::optional<double> Volume;
    bool Workplace = false;
    bool TestServer = false;
    std::string KeepReports;  // a folder the reports and records are copied to
};
TOptions g_options;

struct TColumnFigures {
    int Channel, Column;
    double Simulated, Measured, Error;
    int DurationS;
};

struct TRunFigures {
    int64_t BeforeNs = 0;  // the operator's steps up to channel 1's flow-rate run
    int64_t TotalNs = 0;
    std::vector<TChannelTime> Channels;
    std::vector<int> AllAnswers;        // per channel, exchanges waited for in all
    std::vector<int64_t> AllAnswersNs;  // their time
    std::vector<TColumnFigures> Columns;
    std::vector<std::pair<std::string, bool>> Verdicts;  // each record written, passed
    bool Complete = false;
};
std::vector<TRunFigures> g_runs;

constexpr int kDayMs = 24 * 3600 * 1000;  // a run in real time takes as long as it takes

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Each record in the report folder with its verdict: passed when both of its runs passed.
std::vector<std::pair<std::string, bool>> VerdictsIn(const QString& folder) {
    std::vector<std::pair<std::string, bool>> verdicts;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        QString error;
        const std::optional<TChannelReport> record =
            file.open(QIODevice::ReadOnly) ? ReadRecord(file.readAll(), error) : std::nullopt;
        verdicts.push_back({name.toStdString(), record && record->Flow && record->Volume &&
                                                    record->Flow->Passed &&
                                                    record->Volume->Passed});
    }
    return verdicts;
}

// Every wait of the program, as spans of the timeline.
class TRecorder : public TWaitObserver {
  public:
    explicit TRecorder(double scale) : scale_(scale) { TWaitObserver::Set(this); }
    ~TRecorder() override { TWaitObserver::Set(nullptr); }

    void Waited(TWaitKind kind, qint64 startedNs, qint64 endedNs, int requestedMs,
                int depth) override {
        if (depth > 0) return;  // inside another wait, whose time it is
        if (kind == TWaitKind::Answer) {
            Spans.push_back({startedNs, endedNs, TLabel::Answer});
            Answers.push_back({startedNs, endedNs, TLabel::Answer});
            return;
        }
        const int64_t asked = startedNs + int64_t(std::llround(requestedMs * 1e6 / scale_));
        Spans.push_back({startedNs, std::min<int64_t>(asked, endedNs), TLabel::Sleep});
        if (endedNs > asked) Spans.push_back({asked, endedNs, TLabel::SleepLate});
    }

    std::vector<TSpan> Spans;
    std::vector<TSpan> Answers;

  private:
    double scale_;
};

class OperatorTime : public OperatorVerifies {
  protected:
    OperatorTime() : OperatorVerifies(g_options.Scale) {}

    bool TakesScreenshots() const override { return false; }
    // The server as installed: its default settings, the log off; or the operator test's.
    std::optional<std::string> ServerSettings() const override {
        if (g_options.TestServer) return std::nullopt;
        return std::string();
    }

    std::string SettingsText() const override {
        std::string text;
        if (g_options.Workplace) text += "[MainForm]\nPlaceMetrolog=0\n";
        if (g_options.Volume)
            text += "[PoverVFrm]\nObjem=" + std::to_string(*g_options.Volume) + "\n";
        return text;
    }

    // The procedures' runs, windows and reports as spans; the channels' starts.
    void Watch() {
        TProcedures& p = Program().Procedures;
        const double scale = g_options.Scale;
        const auto window = [this, scale](int64_t from, int seconds) {
            recorder_.Spans.push_back(
                {from, from + int64_t(std::llround(seconds * 1e9 / scale)), TLabel::Window});
        };
        const auto busy = [this](auto* source, auto signal, TLabel label) {
            auto since = std::make_shared<int64_t>(0);
            QObject::connect(source, signal, source, [this, since, label](bool on) {
                if (on)
                    *since = NowNs();
                else
                    recorder_.Spans.push_back({*since, NowNs(), label});
            });
        };
        busy(static_cast<TProcedure*>(&p.Flow()), &TProcedure::BusyChanged, TLabel::InRun);
        busy(static_cast<TProcedure*>(&p.Volume()), &TProcedure::BusyChanged, TLabel::InRun);
        auto* steps = Form().Page(TPageId::RepFrm)->findChild<TReportSteps*>();
        ASSERT_NE(steps, nullptr);
        busy(steps, &TReportSteps::BusyChanged, TLabel::Report);

        QObject::connect(
            &p.Flow(), &TFlowVerification::PointStarted, &p.Flow(),
            [window](int, qint64, int, int totalS, double) { window(NowNs(), totalS); });
        auto column = std::make_shared<std::optional<int64_t>>();
        QObject::connect(&p.Volume(), &TVolumeVerification::ColumnStarted, &p.Volume(),
                         [column](int k) {
                             if (k >= 0) *column = NowNs();
                         });
        // The first progress of a column tells its length: the accumulation and the reads
        // after it.
        QObject::connect(&p.Volume(), &TVolumeVerification::ProgressChanged, &p.Volume(),
                         [column, window](int, int end) {
                             if (!*column || end <= 0) return;
                             window(**column, end);
                             column->reset();
                         });
        QObject::connect(&p.Flow(), &TProcedure::BusyChanged, &p.Flow(), [this](bool on) {
            if (!on) return;
            starts_.push_back(NowNs());
            // One channel only: the operator stops channel 2 once it has begun.
            if (int(starts_.size()) > g_options.Channels)
                QTimer::singleShot(0, &Program().Procedures.Flow(),
                                   [this] { Program().Procedures.Flow().Stop(); });
        });
    }

    void Measure() {
        TRecorder& recorder = recorder_;
        Watch();
        if (HasFatalFailure()) return;
        TRunFigures run;
        const int64_t begun = NowNs();
        StartFlowmeter();
        if (HasFatalFailure()) return;
        TFlowVerification& flow = Program().Procedures.Flow();
        if (g_options.Channels == kChannels) {
            FinishFlowmeter(person_);
        } else {
            // Channel 1 to its end: the next channel's run has started and been stopped.
            FinishFlowmeter(
                person_, [&] { return int(starts_.size()) > g_options.Channels && !flow.IsBusy(); },
                kDayMs);
        }
        if (HasFatalFailure()) return;
        const int64_t ended = NowNs();
        starts_.push_back(ended);
        EXPECT_TRUE(stops_.isEmpty()) << stops_.join(u'|').toStdString();
        ASSERT_GE(starts_.size(), size_t(g_options.Channels + 1));
        run.BeforeNs = starts_[0] - begun;
        run.TotalNs = ended - begun;
        for (int ch = 0; ch < g_options.Channels; ++ch) {
            const int64_t from = starts_[size_t(ch)], to = starts_[size_t(ch + 1)];
            TChannelTime time = bench::Account(from, to, recorder.Spans);
            int all = 0;
            int64_t allNs = 0;
            for (const TSpan& answer : recorder.Answers)
                if (answer.From >= from && answer.From < to) {
                    ++all;
                    allNs += answer.To - answer.From;
                }
            // The exchanges whose wait was not all inside a window.
            time.Answers = int(std::count_if(
                recorder.Answers.begin(), recorder.Answers.end(), [&](const TSpan& answer) {
                    if (answer.From < from || answer.From >= to) return false;
                    return !std::any_of(recorder.Spans.begin(), recorder.Spans.end(),
                                        [&answer](const TSpan& s) {
                                            return s.Label == TLabel::Window &&
                                                   s.From <= answer.From && answer.To <= s.To;
                                        });
                }));
            run.Channels.push_back(time);
            run.AllAnswers.push_back(all);
            run.AllAnswersNs.push_back(allNs);
            if (const auto& volume = Program().Records.Volume[size_t(ch)])
                for (int k = 0; k < volume->Accumulations; ++k) {
                    const TVolumeColumn& c = volume->Columns[size_t(k)];
                    run.Columns.push_back({ch + 1, k + 1, c.SimulatedVolume.value_or(NAN),
                                           c.MeasuredVolume.value_or(NAN),
                                           c.VolumeError.value_or(NAN), c.DurationS});
                }
        }
        run.Verdicts = VerdictsIn(reports_.path());
        if (!g_options.KeepReports.empty()) {
            const QDir from(reports_.path());
            const QString to = QString::fromStdString(g_options.KeepReports);
            QDir().mkpath(to);
            for (const QString& name : from.entryList(QDir::Files))
                QFile::copy(from.filePath(name), QDir(to).filePath(name));
        }
        run.Complete = true;
        g_runs.push_back(run);
    }

    // The window goes first (the fixture's own teardown): the spans and the operator outlive
    // everything it may still emit.

    TRecorder recorder_{g_options.Scale};
    TYesOperator person_;
    std::vector<int64_t> starts_;  // each flow-rate run's start, then the end
};

TEST_F(OperatorTime, WholeVerification) {
    Measure();
}

int64_t Median(std::vector<int64_t> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string Percent(int64_t part, int64_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %%", whole ? 100.0 * double(part) / double(whole) : 0);
    return text;
}

void PrintRun(size_t number, const TRunFigures& run) {
    std::printf("\n### Run %zu: %s s in all, %s s before channel 1's flow-rate run\n\n", number + 1,
                Seconds(run.TotalNs).c_str(), Seconds(run.BeforeNs).c_str());
    std::printf(
        "| Channel | Wall, s | Prescribed: windows + sleeps, s | Program's own, s | Own share |");
    for (size_t k = size_t(TLabel::SleepLate); k < bench::kLabels; ++k)
        std::printf(" %s, s |", bench::LabelName(TLabel(k)));
    std::printf(
        " Exchanges outside windows | All exchanges: count x mean |\n|---|---|---|---|---|");
    for (size_t k = size_t(TLabel::SleepLate); k < bench::kLabels; ++k) std::printf("---|");
    std::printf("---|---|\n");
    for (size_t ch = 0; ch < run.Channels.size(); ++ch) {
        const TChannelTime& t = run.Channels[ch];
        std::printf("| %zu | %s | %s + %s | %s | %s |", ch + 1, Seconds(t.WallNs()).c_str(),
                    Seconds(t.Ns[size_t(TLabel::Window)]).c_str(),
                    Seconds(t.Ns[size_t(TLabel::Sleep)]).c_str(), Seconds(t.OwnNs(), 2).c_str(),
                    Percent(t.OwnNs(), t.WallNs()).c_str());
        for (size_t k = size_t(TLabel::SleepLate); k < bench::kLabels; ++k)
            std::printf(" %s |", Seconds(t.Ns[k], 2).c_str());
        const int all = run.AllAnswers[ch];
        std::printf(" %d | %d x %.1f ms |\n", t.Answers, all,
                    all ? double(run.AllAnswersNs[ch]) / all / 1e6 : 0.0);
    }
    for (const auto& [record, passed] : run.Verdicts)
        std::printf("Verdict: %s %s\n", record.c_str(), passed ? "Годен" : "Не годен");
    if (run.Columns.empty()) return;
    std::printf(
        "\n| Channel | Column | Accumulation, s | Simulated, m3 | Measured, m3 | Error |\n"
        "|---|---|---|---|---|---|\n");
    for (const TColumnFigures& c : run.Columns)
        std::printf("| %d | %d | %d | %.4f | %.4f | %.3f %% |\n", c.Channel, c.Column, c.DurationS,
                    c.Simulated, c.Measured, c.Error);
}

void PrintSummary() {
    std::vector<const TRunFigures*> complete;
    for (const TRunFigures& run : g_runs)
        if (run.Complete) complete.push_back(&run);
    std::printf(
        "\n## Operator's time: scale %g, %d channel(s), %s workplace, server %s%s, %zu run(s)\n",
        g_options.Scale, g_options.Channels, g_options.Workplace ? "verifier's" : "metrologist's",
        g_options.TestServer ? "as in the operator test" : "with default settings",
        g_options.Volume ? (", volume " + std::to_string(*g_options.Volume) + " m3").c_str() : "",
        complete.size());
    for (size_t k = 0; k < complete.size(); ++k) PrintRun(k, *complete[k]);
    if (complete.empty()) return;
    std::vector<int64_t> totals, walls, owns;
    int64_t worstOwnShare = 0, worstTotal = 0;
    double worstShare = 0;
    for (const TRunFigures* run : complete) {
        totals.push_back(run->TotalNs);
        worstTotal = std::max(worstTotal, run->TotalNs);
        for (const TChannelTime& t : run->Channels) {
            walls.push_back(t.WallNs());
            owns.push_back(t.OwnNs());
            const double share = double(t.OwnNs()) / double(t.WallNs());
            if (share > worstShare) worstShare = share, worstOwnShare = t.OwnNs();
        }
    }
    std::printf(
        "\nWhole run: median %s s, worst %s s. Channel: median %s s, program's own "
        "median %s s; worst share %.2f %% (%s s).\n",
        Seconds(Median(totals)).c_str(), Seconds(worstTotal).c_str(),
        Seconds(Median(walls)).c_str(), Seconds(Median(owns), 2).c_str(), 100 * worstShare,
        Seconds(worstOwnShare, 2).c_str());
    int records = 0, passed = 0;
    for (const TRunFigures* run : complete)
        for (const auto& verdict : run->Verdicts) records += 1, passed += verdict.second;
    std::printf("Verdicts: %d of %d channels \"Годен\", %d \"Не годен\".\n", passed, records,
                records - passed);
    std::vector<double> errors;
    for (const TRunFigures* run : complete)
        for (const TColumnFigures& c : run->Columns) errors.push_back(c.Error);
    if (errors.empty()) return;
    std::sort(errors.begin(), errors.end());
    std::printf("Volume errors over %zu accumulations: median %.3f %%, from %.3f to %.3f %%.\n",
                errors.size(), errors[errors.size() / 2], errors.front(), errors.back());
}

bool ParseOptions(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        const bool value = k + 1 < argc;
        if (arg == "--scale" && value)
            g_options.Scale = std::atof(argv[++k]);
        else if (arg == "--runs" && value)
            g_options.Runs = std::atoi(argv[++k]);
        else if (arg == "--channels" && value)
            g_options.Channels = std::atoi(argv[++k]);
        else if (arg == "--volume" && value)
            g_options.Volume = std::atof(argv[++k]);
        else if (arg == "--workplace")
            g_options.Workplace = true;
        else if (arg == "--test-server")
            g_options.TestServer = true;
        else if (arg == "--keep-reports" && value)
            g_options.KeepReports = argv[++k];
        else
            return false;
    }
    return g_options.Scale > 0 && g_options.Runs > 0 &&
           (g_options.Channels == 1 || g_options.Channels == kChannels) &&
           (!g_options.Volume || *g_options.Volume > 0);
}

}  // namespace
}  // namespace trelon::wizard::test

int main(int argc, char** argv) {
    using namespace trelon::wizard::test;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    if (!ParseOptions(argc, argv)) {
        std::fprintf(stderr,
                     "usage: %s [--scale X] [--runs N] [--channels 1|4] [--volume M3] "
                     "[--workplace] [--test-server] [--keep-reports DIR]\n",
                     argv[0]);
        return 2;
    }
    GTEST_FLAG_SET(repeat, g_options.Runs);
    const int failed = RUN_ALL_TESTS();
    PrintSummary();
    return failed;
}
