// The prism settings page over the rig's flowmeter: a group's "Записать" and the page's
// "Считать", the four prisms in the settings file (a file with the first prism's keys
// alone still loads), and both verifications writing the channel's prism through the page
// when the project uses one prism per channel.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include "prizm_frm.h"
#include "procedures.h"
#include "rig_pages.h"

namespace trelon::wizard::test {
namespace {

class PrizmFrmOnRig : public ::testing::Test, protected TRigPagesWindow {
  protected:
    void SetUp() override { fz_.Bind(&port_, kFlowmeterAddress); }
};

TEST_F(PrizmFrmOnRig, AGroupWritesItsPrismAndTheReadFillsTheGroups) {
    TPrisms prisms = Prizm().Prisms();
    prisms[1] = {QStringLiteral("П-2"), 5, 3, 1, true};  // comparator "5", amplitude "4"
    Prizm().SetPrisms(prisms);
    Child<QPushButton>(Prizm(), "BtnWrite2")->click();
    EXPECT_EQ(HoldingValue(0xC238 + 2), 5);
    EXPECT_EQ(HoldingValue(304 + 1), 3);
    EXPECT_EQ(HoldingValue(248 + 1), 1);
    EXPECT_EQ(HoldingValue(252 + 1), 1);

    SetHolding(0xC238 + 4, 2.5);
    Child<QPushButton>(Prizm(), "BtnRead")->click();
    EXPECT_EQ(Child<QComboBox>(Prizm(), "CbxComparator3")->currentText(), QStringLiteral("2"));
    EXPECT_EQ(Child<QComboBox>(Prizm(), "CbxAmplituda2")->currentText(), QStringLiteral("4"));
    // The tab as the project setup shows it.
    auto* tabs = Child<QTabWidget>(Form(), "PgC");
    const int tab = tabs->indexOf(Child<QWidget>(Form(), "tsPrizm"));
    tabs->setTabVisible(tab, true);
    tabs->setCurrentIndex(tab);
    EXPECT_TRUE(SaveScreenshot(Form(), QStringLiteral("prizm_frm.png")));
}

// Channel 2's prism on the page differs from the rig's; the verifications run on channel 2.
class PrismPerChannelOnRig : public PrizmFrmOnRig {
  protected:
    void SetUp() override {
        PrizmFrmOnRig::SetUp();
        context_.Simulator().Bind(&port_, kSimulatorAddress);
        clock_.SetExchangeMs(50);
        ASSERT_TRUE(fz_.SetChannel(1));
        ASSERT_TRUE(fz_.ReadCurrentChannel());
        context_.SetPrismPerChannel(true);
        TPrisms prisms = Prizm().Prisms();
        prisms[1] = {QStringLiteral("П-2"), 5, 3, 1, true};
        Prizm().SetPrisms(prisms);
    }
    void ExpectChannel2PrismWritten() {
        EXPECT_EQ(HoldingValue(0xC238 + 2), 5);  // comparator voltage of channel 2
        EXPECT_EQ(HoldingValue(304 + 1), 3);     // amplitude
        EXPECT_EQ(HoldingValue(248 + 1), 1);     // sensitivity
        EXPECT_EQ(HoldingValue(252 + 1), 1);     // inversion
    }
};

TEST_F(PrismPerChannelOnRig, TheFlowRateRunWritesTheChannelsPrism) {
    TFlowVerification& flow = Procedures.Flow();
    flow.SetSettings({13, 30, 130, 1, 1});
    flow.SetPostsNavigation(false);
    flow.Run();
    ExpectChannel2PrismWritten();
}

TEST_F(PrismPerChannelOnRig, TheVolumeRunWritesTheChannelsPrism) {
    Dialogs.TimedAnswers = {false};  // not started after the prism
    EXPECT_FALSE(Procedures.Volume().Start());
    ExpectChannel2PrismWritten();
}

TEST(PrizmFrmSettings, AllFourPrismsSurviveARestart) {
    TPrisms prisms;
    for (int ch = 0; ch < fz::kChannels; ++ch)
        prisms[size_t(ch)] = {QStringLiteral("П%1").arg(ch + 1), ch + 1, 3 - ch, ch % 2, ch != 2};
    QString file;
    {
        TRigPagesWindow first;
        first.Prizm().SetPrisms(prisms);
        first.Form().SaveAllSettings();
        file = first.ReadSettingsFile();
    }
    for (const char* key : {"NamePrizm1=П1", "Comparator=1", "Amplituda1=3", "Inversia1=1",
                            "Sensiv1=0", "NamePrizm4=П4", "Comparator4=4", "Sensiv2=1"})
        EXPECT_TRUE(file.contains(QString::fromUtf8(key))) << key;
    {
        TRigPagesWindow second(file);
        EXPECT_EQ(second.Prizm().Prisms(), prisms);
    }

    // A file of the first prism alone: the others start with the defaults.
    TRigPagesWindow old(QStringLiteral(
        "[PrizmFrm]\nNamePrizm1=A\nComparator=5\nAmplituda1=2\nInversia1=1\nSensiv1=1\n"));
    const TPrisms loaded = old.Prizm().Prisms();
    EXPECT_EQ(loaded[0], (TPrismSettings{QStringLiteral("A"), 5, 2, 1, true}));
    EXPECT_EQ(loaded[3], TPrismSettings{});

    // Choices the lists do not have take their first item: nothing out of range is written.
    TRigPagesWindow edited(QStringLiteral("[PrizmFrm]\nComparator2=9\nAmplituda2=-1\n"));
    EXPECT_EQ(edited.Prizm().Prisms()[1].Comparator, 0);
    EXPECT_EQ(edited.Prizm().Prisms()[1].Amplitude, 0);
}

}  // namespace
}  // namespace trelon::wizard::test
