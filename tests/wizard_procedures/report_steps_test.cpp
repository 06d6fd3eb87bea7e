// The report page's steps against the rig's model with a report maker that answers from a
// script: after the last channel a saved report hands the rig over to the next flowmeter,
// after another channel it moves to the next one; a failed report holds the move back until
// a retry saves; refused channel switches are offered again.
#include <deque>

#include "current_source.h"
#include "procedure_rig.h"
#include "procedures.h"
#include "report_steps.h"

namespace trelon::wizard::test {
namespace {

// A saved result has a path and a message; the failed one has an empty path and the reason it
// shows to the operator.
const TReportResult kSaved{true, "/rep/26_12_13_FZ544_1_1.xlsx", "Отчет сохранен"};
const TReportResult kFailed{false, {}, "Указанный путь \"/нет\" не существует."};

// Collects every requested page and hint, and starts each test from a channel left as a finished
// verification leaves it.
class ReportStepsOnRig : public ProcedureOnRig {
  protected:
    void SetUp() override {
        ProcedureOnRig::SetUp();
        QObject::connect(&steps_, &TReportSteps::PageRequested,
                         [&](TReportNextPage page) { pages_.push_back(page); });
        QObject::connect(&steps_, &TReportSteps::HintChanged,
                         [&](const QString& hint) { hints_ << hint; });
        // Run in SetUp, and again in each case of OnlyASavedReportMovesOn, because a move resets
        // the mode, the current source, both numbers and the done flags.
        LeaveAVerifiedChannel();
    }
    // What a verified channel leaves behind.
    void LeaveAVerifiedChannel() {
        // The channel count has to be read before a switch, so that NextChannel can refuse after
        // the last channel.
        ASSERT_TRUE(fz_.ReadChannelCount());
        // Verification mode, which a move to the next flowmeter must turn back to working mode.
        ASSERT_TRUE(fz_.WriteMode(true) && fz_.WaitForMode(true));
        // An empty string means the source was selected; TheNextFlowmeterFindsTheRigReset expects
        // it back at kNoCurrent.
        ASSERT_EQ(context_.SelectCurrentSource(4), QString());  // a current adapter
        ASSERT_TRUE(fz_.SetRequestNumber("17-03"));
        fz_.SetFactoryNumber(1234);
        // Both runs marked done, so RunsDone tells whether a step has reset them.
        procedures_.Flow().SetDone(true);
        procedures_.Volume().SetDone(true);
    }
    // Channels are counted from 0 here; the texts show them from 1, so channel 1 is reported as
    // the 2nd.
    void OnChannel(int channel) {
        ASSERT_TRUE(fz_.SetChannel(channel) && fz_.ReadCurrentChannel());
    }
    int RigMode() {
        EXPECT_TRUE(fz_.ReadMode());
        return fz_.Values().Mode;
    }
    // True while either run is still done; false only after both were reset.
    bool RunsDone() { return procedures_.Flow().IsDone() || procedures_.Volume().IsDone(); }

    TProcedures procedures_{context_, records_, dialogs_};
    std::deque<TReportResult> reports_;
    int made_ = 0;
    // The report maker counts its calls and returns the scripted results in order, then kSaved
    // once the script is empty, so a single kFailed means one failure followed by a save.
    TReportSteps steps_{context_, procedures_, dialogs_, [this] {
                            ++made_;
                            TReportResult r = reports_.empty() ? kSaved : reports_.front();
                            if (!reports_.empty()) reports_.pop_front();
                            return r;
                        }};
    std::vector<TReportNextPage> pages_;
    QStringList hints_;
};

// Entering the page, with the report saved at once or only when made again.
TEST_F(ReportStepsOnRig, OnlyASavedReportMovesOn) {
    struct TCase {
        int Channel;
        bool FailsFirst;
        TReportNextPage Page;
        QStringList Timed;
    };
    // Announced only when the move goes to the next channel, after the report message.
    const QString change = "Смена канала: Переход к поверке следующего канала.\rНажмите ОК";
    // Channel 3 moves on to the link setup page and channel 1 to the flow rate page; each is tried
    // with a save at once and with a failure first.
    const TCase cases[] = {
        {3,
         false,
         TReportNextPage::LinkSetup,
         {"Отчет: Работа закончена. Сейчас будет сформирован отчет"}},
        {3,
         true,
         TReportNextPage::LinkSetup,
         {"Отчет: Работа закончена. Сейчас будет сформирован отчет"}},
        {1,
         false,
         TReportNextPage::FlowRate,
         {"Отчет: Формирование отчета о поверке 2-ого канала...", change}},
        {1,
         true,
         TReportNextPage::FlowRate,
         {"Отчет: Формирование отчета о поверке 2-ого канала...", change}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Channel << (c.FailsFirst ? " fails first" : ""));
        LeaveAVerifiedChannel();
        OnChannel(c.Channel);
        // Cleared so that the expected messages hold only what this case produced.
        dialogs_ = {};
        pages_.clear();
        made_ = 0;
        if (c.FailsFirst) reports_ = {kFailed};

        steps_.Enter(5);
        // With the first report failed nothing has moved yet: the reason is shown, the done flags,
        // the current source and the verification mode stay, and MakeReport then saves and lets
        // the move go ahead.
        if (c.FailsFirst) {
            // Held back: nothing is switched, reset or requested, the reason is shown.
            EXPECT_EQ(dialogs_.Messages, QStringList{kFailed.Message});
            EXPECT_TRUE(pages_.empty());
            EXPECT_TRUE(steps_.MoveHeldBack());
            EXPECT_TRUE(RunsDone());
            EXPECT_EQ(context_.Current().Source, 4);
            EXPECT_EQ(RigMode(), fz::fmVerification);
            EXPECT_EQ(steps_.LastResult().Message, kFailed.Message);
            EXPECT_TRUE(steps_.MakeReport());
        }
        // One report made, or two when the first one failed and was made again.
        EXPECT_EQ(made_, c.FailsFirst ? 2 : 1);
        EXPECT_EQ(steps_.LastResult().Path, kSaved.Path);
        EXPECT_EQ(dialogs_.TimedMessages, c.Timed);
        EXPECT_EQ(pages_, std::vector<TReportNextPage>{c.Page});
        EXPECT_FALSE(steps_.MoveHeldBack());
        EXPECT_FALSE(RunsDone());
        EXPECT_FALSE(steps_.IsBusy());
    }
}

// The last channel's move: the flowmeter goes back to working mode, the current source and both
// its flags are reset, and the request and factory numbers are cleared.
TEST_F(ReportStepsOnRig, TheNextFlowmeterFindsTheRigReset) {
    OnChannel(3);
    steps_.Enter(5);
    ASSERT_EQ(pages_, std::vector<TReportNextPage>{TReportNextPage::LinkSetup});
    EXPECT_EQ(RigMode(), fz::fmWorking);
    // The hint is set while the mode is changed and emptied once the change is done.
    EXPECT_EQ(hints_, QStringList({"Перевод прибора в \"рабочий\" режим...", ""}));
    EXPECT_EQ(dialogs_.Messages,
              QStringList({kSaved.Message, "Теперь подключите другой прибор и нажмите \"ОК\""}));
    // The current source and both its flags, not only the list.
    EXPECT_EQ(context_.Current().Source, kNoCurrent);
    EXPECT_FALSE(context_.Current().CurrentOutputUsed);
    EXPECT_FALSE(context_.Current().AdapterMode);
    EXPECT_EQ(fz_.Values().RequestNumber, QString());
    EXPECT_EQ(fz_.Values().FactoryNumber, 0);
}

// A button pressed while a step waits for the flowmeter does nothing.
TEST_F(ReportStepsOnRig, AStepUnderWayRefusesAnother) {
    // The handler runs while NextFlowmeter waits on the flowmeter and calls all three steps from
    // inside it; each of them must refuse.
    std::vector<bool> nested;
    QObject::connect(&steps_, &TReportSteps::HintChanged, [&](const QString& hint) {
        // The empty hint comes after the step has ended, when the steps are no longer busy.
        if (hint.isEmpty()) return;
        EXPECT_TRUE(steps_.IsBusy());
        nested = {steps_.MakeReport(), steps_.NextChannel(), steps_.NextFlowmeter()};
    });
    OnChannel(1);
    // Moves on without a report, which is why made_ stays 0.
    EXPECT_TRUE(steps_.NextFlowmeter());
    EXPECT_EQ(nested, std::vector<bool>({false, false, false}));
    EXPECT_EQ(made_, 0);
    EXPECT_EQ(pages_, std::vector<TReportNextPage>{TReportNextPage::LinkSetup});
    EXPECT_FALSE(steps_.IsBusy());
}

// From channel 1 to 2: the flowmeter stays in verification mode, the runs are reset for the new
// channel, and no report is made.
TEST_F(ReportStepsOnRig, TheNextChannelSwitchesTheFlowmeter) {
    OnChannel(1);
    ASSERT_TRUE(steps_.NextChannel());
    ASSERT_TRUE(fz_.ReadCurrentChannel());
    EXPECT_EQ(fz_.Values().CurrentChannel, 2);
    EXPECT_EQ(pages_, std::vector<TReportNextPage>{TReportNextPage::FlowRate});
    EXPECT_FALSE(RunsDone());
    EXPECT_EQ(made_, 0);
    EXPECT_EQ(RigMode(), fz::fmVerification);
}

TEST_F(ReportStepsOnRig, NoChannelAfterTheLast) {
    // For 4 and 2 channels the last one is count - 1, shown counted from 1, so the message holds
    // the count twice.
    for (int count : {4, 2}) {
        SCOPED_TRACE(count);
        Command("set fz channels " + std::to_string(count));
        ASSERT_TRUE(fz_.ReadChannelCount());
        OnChannel(count - 1);
        dialogs_ = {};
        EXPECT_FALSE(steps_.NextChannel());
        EXPECT_EQ(dialogs_.Messages,
                  QStringList{QString("Текущий канал %1 из %1 возможных.").arg(count)});
        EXPECT_TRUE(pages_.empty());
        EXPECT_TRUE(RunsDone());
    }
}

// Each fault makes a single exchange fail, either the Modbus register write (function 6) or the
// read (function 3); the question names the step that failed, and a retry goes on because the
// fault has passed.
TEST_F(ReportStepsOnRig, AFailedSwitchIsOfferedAgain) {
    struct TCase {
        const char* Fault;
        bool Retry;
        const char* Question;
    };
    const char* setFailed = "Не удалось сменить канал. Попробовать еще раз?";
    const char* readFailed = "Не удалось считать информацию о канале. Попробовать еще раз?";
    const TCase cases[] = {
        {"fault fz exception 4 fn 6 reg 75 times 1", true, setFailed},
        {"fault fz exception 4 fn 6 reg 75 times 1", false, setFailed},
        {"fault fz exception 4 fn 3 reg 75 times 1", true, readFailed},
        {"fault fz exception 4 fn 3 reg 75 times 1", false, readFailed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Fault << (c.Retry ? " retried" : " given up"));
        OnChannel(0);
        dialogs_ = {};
        dialogs_.Answers = {c.Retry};
        pages_.clear();
        procedures_.Flow().SetDone(true);
        Command(c.Fault);
        EXPECT_EQ(steps_.NextChannel(), c.Retry);
        // Cleared after the call, so a refused try leaves no fault to the next case.
        Command("clear fz");
        EXPECT_EQ(dialogs_.Questions, QStringList{c.Question});
        EXPECT_EQ(pages_.size(), c.Retry ? 1u : 0u);
        EXPECT_EQ(RunsDone(), !c.Retry);
    }
}

// The mode write fails on every try: the move is given up and logged, and the current source, the
// request number and the done flags stay as they were.
TEST_F(ReportStepsOnRig, AFlowmeterThatKeepsItsModeStaysConnected) {
    Command("fault fz exception 4 fn 6 reg 74");
    EXPECT_FALSE(steps_.NextFlowmeter());
    EXPECT_TRUE(Logged("Команда \"смена режима прибора\" не прошла"));
    EXPECT_TRUE(pages_.empty());
    EXPECT_TRUE(RunsDone());
    EXPECT_EQ(context_.Current().Source, 4);
    EXPECT_EQ(fz_.Values().RequestNumber, "17-03");
}

}  // namespace
}  // namespace trelon::wizard::test
