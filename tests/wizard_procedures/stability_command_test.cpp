// The stability check of all channels on the rig's model: the verification run on every
// channel in turn with no page asked for or announced, and a run that fails asks for a retry
// per channel.
#include "stability_command.h"
#include "flow_verification_fixture.h"

namespace trelon::wizard::test {
namespace {

using StabilityCheckOnRig = FlowVerificationRig;

TEST_F(StabilityCheckOnRig, EveryChannelIsVerifiedInTurnAndNoPageIsAskedFor) {
    Command("set fz channels 2");
    EXPECT_TRUE(CheckStability(fz_, verification_, dialogs_, log_));
    EXPECT_TRUE(
        log_.Lines.contains(QStringLiteral("НАЧАЛО проверки стабильности нуля всех каналов")));
    EXPECT_EQ(dialogs_.Messages, (QStringList{QStringLiteral("Подсоедините ИМР к каналу 1"),
                                              QStringLiteral("Подсоедините ИМР к каналу 2")}));
    ASSERT_TRUE(records_.Flow[0] && records_.Flow[1]);
    EXPECT_TRUE(records_.Flow[0]->Passed);
    EXPECT_TRUE(records_.Flow[1]->Passed);
    EXPECT_FALSE(records_.Flow[2].has_value());
    EXPECT_EQ(pagesRequested_, 0);
    EXPECT_TRUE(dialogs_.TimedMessages.isEmpty());  // no hand-over to announce
}

TEST_F(StabilityCheckOnRig, AFailedRunIsRetriedUntilTheOperatorDeclines) {
    Command("set fz channels 2");
    Command("fault fz no-verification");
    dialogs_.Answers = {true, false, false};  // channel 1 once more, then no more
    EXPECT_FALSE(CheckStability(fz_, verification_, dialogs_, log_));
    const QString retry1 =
        QStringLiteral("Ошибка проверки стабильности канала 1\r Попробовать еще раз?");
    const QString retry2 =
        QStringLiteral("Ошибка проверки стабильности канала 2\r Попробовать еще раз?");
    EXPECT_EQ(dialogs_.Questions, (QStringList{retry1, retry1, retry2}));
    EXPECT_FALSE(records_.Flow[0].has_value());
}

}  // namespace
}  // namespace trelon::wizard::test
