// Entering the flowmeter setup against the rig's model: the flowmeter brought from working
// mode on channel 3 into verification mode on channel 1, the operator saying No, mode
// changes and reads that fail, and the retry of the channel switch.
#include <gtest/gtest.h>

#include "flowmeter_rig.h"
#include "scripted_dialogs.h"
#include "setup_run.h"

namespace trelon::wizard::test {
namespace {

const QString kModeQuestion = QStringLiteral("Переводим прибор в режим \"поверка\"");

class SetupRunOnRig : public TBoundFlowmeterTest {
  protected:
    void SetUp() override {
        TBoundFlowmeterTest::SetUp();
        ASSERT_TRUE(fz_.SetChannel(2));
    }
    void Fault(const std::string& line) { ASSERT_EQ(Command(line), "") << line; }
    bool RigInVerification() { return rig_.Flowmeter().InVerification(); }
    int RigChannel() { return rig_.Flowmeter().CurrentChannel(); }

    TScriptedDialogs dialogs_;
};

TEST_F(SetupRunOnRig, EnterBringsAWorkingFlowmeterIntoVerificationOnTheFirstChannel) {
    std::vector<int> shown;
    QObject::connect(&fz_, &TFlowmeter::ShowChannel, [&](int ch) { shown.push_back(ch); });
    const TSetupOutcome out = EnterSetup(fz_, dialogs_);
    EXPECT_TRUE(out.Channels.Ok);
    EXPECT_TRUE(out.Channels.AutoCirculationsOk);
    EXPECT_TRUE(out.Channels.ZeroOffsetsOk);
    EXPECT_TRUE(out.Next);
    EXPECT_TRUE(out.Prev);
    EXPECT_TRUE(out.UniversalOutputs);
    EXPECT_EQ(out.Hint, QString());
    EXPECT_EQ(dialogs_.Questions, QStringList{kModeQuestion});
    EXPECT_TRUE(RigInVerification());
    EXPECT_EQ(RigChannel(), 0);
    EXPECT_EQ(fz_.Values().Mode, fz::fmVerification);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 2);
    EXPECT_EQ(shown.back(), 0);
}

TEST_F(SetupRunOnRig, TheModeCommandGoesToVerificationAndBack) {
    ASSERT_TRUE(fz_.ReadMode());
    EXPECT_EQ(ModeCommandText(fz_.Values().Mode), QStringLiteral("Перевести в режим \"поверка\""));
    TSetupOutcome out = ChangeMode(fz_);
    EXPECT_TRUE(RigInVerification());
    EXPECT_TRUE(out.Next);
    EXPECT_TRUE(out.Prev);
    EXPECT_EQ(ModeCommandText(fz_.Values().Mode), QStringLiteral("Перевести в режим \"рабочий\""));

    // Back in working mode no procedure may start.
    out = ChangeMode(fz_);
    EXPECT_FALSE(RigInVerification());
    EXPECT_FALSE(out.Next);
    EXPECT_TRUE(out.Prev);
    EXPECT_EQ(out.Hint, NotInVerificationHint());
    EXPECT_FALSE(ModeCommandEnabled(fz::fmWorkingToVerification));
    EXPECT_FALSE(ModeCommandEnabled(fz::fmUnknown));
}

TEST_F(SetupRunOnRig, NoToTheModeQuestionKeepsWorkingModeAndNextDisabled) {
    dialogs_.Answers = {false};
    const TSetupOutcome out = EnterSetup(fz_, dialogs_);
    EXPECT_FALSE(RigInVerification());
    EXPECT_FALSE(out.Next);
    EXPECT_TRUE(out.Prev);
    EXPECT_FALSE(out.UniversalOutputs);
    EXPECT_EQ(out.Hint, QString());
    EXPECT_EQ(RigChannel(), 0);  // the first channel all the same
}

TEST_F(SetupRunOnRig, FailuresKeepNextDisabledAndLeavePrev) {
    struct TCase {
        const char* Fault;
        bool ModeAsked;
        QString Hint;
    };
    const TCase cases[] = {
        {"fault fz exception 4 fn 6 reg 74", true, NotInVerificationHint()},  // refused command
        {"fault fz exception 2 fn 4 reg 26", false, {}},                      // no channel count
        // Last: the request it leaves pending outlives the fault.
        {"fault fz no-verification", true, NotInVerificationHint()},  // the mode never comes
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fault);
        Fault("clear fz");
        Fault(c.Fault);
        dialogs_.Questions.clear();
        const qint64 start = clock_.NowMs();
        const TSetupOutcome out = EnterSetup(fz_, dialogs_);
        EXPECT_FALSE(out.Next);
        EXPECT_TRUE(out.Prev);
        EXPECT_FALSE(out.UniversalOutputs);
        EXPECT_EQ(out.Hint, c.Hint);
        EXPECT_EQ(dialogs_.Questions.contains(kModeQuestion), c.ModeAsked);
        EXPECT_FALSE(RigInVerification());
        EXPECT_LT(clock_.NowMs() - start, 25000);  // the wait ends after its countdown
    }
}

TEST_F(SetupRunOnRig, AFailedChannelSwitchIsRetriedWhileTheOperatorWants) {
    const QString retry = QStringLiteral(
        "Для начала запуска поверки по всем каналам\rнеобходимо установить текущим первый "
        "канал.\rНе удалось сменить канал. Попробовать еще раз?");
    Fault("fault fz exception 4 fn 6 reg 75 times 1");
    TSetupOutcome out = EnterSetup(fz_, dialogs_);
    EXPECT_EQ(dialogs_.Questions, QStringList({kModeQuestion, retry}));
    EXPECT_EQ(RigChannel(), 0);
    EXPECT_TRUE(out.Next);

    // Already in verification: no mode question; the operator gives up on the switch.
    ASSERT_TRUE(fz_.SetChannel(2));
    ASSERT_TRUE(fz_.ReadCurrentChannel());
    Fault("fault fz exception 4 fn 6 reg 75");
    dialogs_.Questions.clear();
    dialogs_.Answers = {true, false};
    out = EnterSetup(fz_, dialogs_);
    EXPECT_EQ(dialogs_.Questions, QStringList({retry, retry}));
    EXPECT_EQ(RigChannel(), 2);
    EXPECT_TRUE(out.Next);  // in verification: the operator decides
    EXPECT_TRUE(out.Prev);
}

TEST_F(SetupRunOnRig, SwitchingTheChannelReadsItBack) {
    std::vector<int> shown;
    QObject::connect(&fz_, &TFlowmeter::ShowChannel, [&](int ch) { shown.push_back(ch); });
    const TSetupOutcome out = SwitchChannel(fz_, 1);
    EXPECT_EQ(RigChannel(), 1);
    EXPECT_EQ(shown, std::vector<int>{1});
    EXPECT_FALSE(out.Next);  // working mode
    EXPECT_TRUE(out.Prev);
}

}  // namespace
}  // namespace trelon::wizard::test
