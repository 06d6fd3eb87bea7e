// The flowmeter setup page and its pulse-outputs dialog over the rig's flowmeter: entering
// brings it into verification mode on channel 1, a channel picked is set, the current
// source sets the verification's setup (the internal slots refused without a current
// slot), the dialog shows the outputs read (a code no choice stands for as "???") and
// writes one, and stays busy while it waits; its RunAuto calibrates the current channel's
// zero.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "form_set_outs.h"
#include "fz_frm.h"
#include "rig_pages.h"
#include "set_fz_frm.h"
#include "setup_run.h"

namespace trelon::wizard::test {
namespace {

class SetFzFrmOnRig : public ::testing::Test, protected TRigPagesWindow {
  protected:
    void SetUp() override {
        AddFlowmeter();
        EnterFlowmeterPage();
        ASSERT_TRUE(fz_.SetChannel(2));
        ASSERT_TRUE(fz_.ReadSlots());  // as the calibration page reads them
    }
    void EnterSetupPage() { Form().ShowPage(&SetFz()); }
};

TEST_F(SetFzFrmOnRig, EnteringBringsTheFlowmeterIntoVerificationOnChannelOne) {
    EnterSetupPage();
    EXPECT_TRUE(rig_.Flowmeter().InVerification());
    EXPECT_EQ(rig_.Flowmeter().CurrentChannel(), 0);
    EXPECT_TRUE(Child<QRadioButton>(SetFz(), "rbChannel1")->isChecked());
    EXPECT_EQ(Child<QLabel>(SetFz(), "lblMode")->text(), QStringLiteral("Поверка"));
    EXPECT_EQ(Child<QLineEdit>(SetFz(), "edtAutoCirc")->text(), QStringLiteral("812"));
    EXPECT_TRUE(Form().NextEnabled());
    EXPECT_TRUE(Form().PrevEnabled());
    EXPECT_TRUE(Child<QWidget>(SetFz(), "gbCurrent")->isVisible());  // a current slot is there
    EXPECT_TRUE(SaveScreenshot(Form(), QStringLiteral("set_fz_frm.png")));

    Child<QRadioButton>(SetFz(), "rbChannel3")->click();
    EXPECT_EQ(rig_.Flowmeter().CurrentChannel(), 2);
    EXPECT_TRUE(Child<QRadioButton>(SetFz(), "rbChannel3")->isChecked());
    EXPECT_TRUE(Form().NextEnabled());
}

TEST_F(SetFzFrmOnRig, AFlowmeterThatNeverReachesVerificationKeepsNextDisabled) {
    ASSERT_EQ(Command("fault fz no-verification"), "");
    EnterSetupPage();
    EXPECT_FALSE(Form().NextEnabled());
    EXPECT_TRUE(Form().PrevEnabled());
    EXPECT_EQ(Form().Hint(), NotInVerificationHint());
    EXPECT_EQ(Child<QLabel>(SetFz(), "lblMode")->text(), QStringLiteral("Переход в поверку..."));
}

TEST_F(SetFzFrmOnRig, TheCurrentSourceSetsTheVerificationSetup) {
    EnterSetupPage();
    QWidget* outputs = Child<QWidget>(SetFz(), "btnSetOuts");
    SetFz().ChooseCurrentSource(3);  // "Токовый адаптер 0..20"
    const TCurrentSetup& setup = context_.Current();
    EXPECT_EQ(setup.RangeLow, 0);
    EXPECT_EQ(setup.RangeHigh, 20);
    EXPECT_TRUE(setup.AdapterMode);
    EXPECT_TRUE(outputs->isVisible());
    EXPECT_TRUE(outputs->isEnabled());

    SetHolding(7, 1);  // slot 1 universal: no current slot left
    ASSERT_TRUE(fz_.ReadSlots());
    SetFz().ChooseCurrentSource(kInternalSlots);
    EXPECT_EQ(Dialogs.Messages,
              QStringList{QStringLiteral(
                  "Нельзя выбрать токовый слот, если \rон не установлен в доп. слоте")});
    EXPECT_EQ(Child<QComboBox>(SetFz(), "cbxCurrent")->currentText(), QStringLiteral("Без тока"));
    EXPECT_FALSE(setup.CurrentOutputUsed);
    EXPECT_FALSE(setup.AdapterMode);
    EXPECT_FALSE(outputs->isVisible());
}

// The choice reset elsewhere (the next flowmeter starts without a current output) is what
// the page shows when entered again, the adapter's outputs button with it.
TEST_F(SetFzFrmOnRig, EnteringShowsTheContextsCurrentSource) {
    EnterSetupPage();
    SetFz().ChooseCurrentSource(4);  // "Токовый адаптер 4..20"
    ASSERT_TRUE(Child<QWidget>(SetFz(), "btnSetOuts")->isVisible());
    ASSERT_EQ(context_.SelectCurrentSource(kNoCurrent), QString());
    EnterSetupPage();
    EXPECT_EQ(Child<QComboBox>(SetFz(), "cbxCurrent")->currentText(), QStringLiteral("Без тока"));
    EXPECT_FALSE(Child<QWidget>(SetFz(), "btnSetOuts")->isVisible());
}

// The page's RunAuto is the hidden "Калибровать ноль": the program's zero calibration of
// the channel the flowmeter has now, written into the rig and read back.
TEST_F(SetFzFrmOnRig, RunAutoCalibratesTheZeroOfTheCurrentChannel) {
    context_.Simulator().Bind(&port_, kSimulatorAddress);
    clock_.SetExchangeMs(50);
    EnterSetupPage();
    Child<QRadioButton>(SetFz(), "rbChannel3")->click();
    EXPECT_FALSE(Child<QPushButton>(SetFz(), "btnCalibZero")->isVisible());

    ASSERT_TRUE(SetFz().RunAuto());
    EXPECT_EQ(Dialogs.Messages,
              QStringList{QStringLiteral("Подсоедините ИМР к выбранному каналу ")});
    EXPECT_EQ(Dialogs.Questions.back(), QStringLiteral("Подключите канал 3 расходомера к ИМР"));
    const std::optional<TZeroCalibration>& record = Records.Zero[2];
    ASSERT_TRUE(record && record->Passed && record->OffsetRead);
    EXPECT_NEAR(HoldingValue(0xC2D0 + 2 * 2), *record->OffsetRead, 1e-6);
    EXPECT_EQ(Procedures.Zero().CalibratedChannel(), 2);
    EXPECT_TRUE(Child<QPushButton>(SetFz(), "btnRead")->isEnabled());
}

class FormSetOutsOnRig : public SetFzFrmOnRig {
  protected:
    void SetUp() override {
        SetFzFrmOnRig::SetUp();
        ASSERT_TRUE(fz_.ReadChannelCount());
        dialog_.Prepare(fz_.Values().ChannelCount, fz_.Values().SlotTypes);
        dialog_.show();
    }
    template <class T>
    T* Control(const char* name) {
        return Child<T>(dialog_, name);
    }

    TFormSetOuts& dialog_ = SetFz().OutputsDialog();
};

TEST_F(FormSetOutsOnRig, TheReadShowsEachOutput) {
    SetHolding(27 + 3, 7);   // channel 3, "Q+"
    SetHolding(27 + 5, 13);  // no channel of four
    Control<QPushButton>("btnRead")->click();
    EXPECT_EQ(Control<QComboBox>("CbxChannel3")->currentText(), QStringLiteral("3"));
    EXPECT_EQ(Control<QComboBox>("CbxDirection3")->currentText(), QStringLiteral("Q+"));
    QComboBox* unknown = Control<QComboBox>("CbxChannel5");
    EXPECT_EQ(unknown->currentIndex(), -1);
    EXPECT_EQ(unknown->placeholderText(), QStringLiteral("???"));
    EXPECT_EQ(unknown->palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_TRUE(Control<QCheckBox>("ChbOut0")->isChecked());  // the rig's main output pulses
    EXPECT_EQ(Control<QLineEdit>("EdtKr4")->text(), QStringLiteral("36000"));
    EXPECT_FALSE(Control<QWidget>("gbSlot1")->isEnabled());  // a current slot
    EXPECT_TRUE(Control<QWidget>("gbSlot2")->isEnabled());
    EXPECT_TRUE(Dialogs.Messages.isEmpty());
    EXPECT_TRUE(SaveScreenshot(dialog_, QStringLiteral("form_set_outs.png")));
}

TEST_F(FormSetOutsOnRig, AWriteNeedsATickAndAChannel) {
    SetHolding(27 + 6, 1);
    Control<QCheckBox>("ChbOut6")->setChecked(true);
    Control<QComboBox>("CbxChannel6")->setCurrentIndex(2);
    Control<QComboBox>("CbxDirection6")->setCurrentIndex(2);  // "|Q|"
    Control<QPushButton>("BtnWrite6")->click();
    EXPECT_EQ(HoldingValue(27 + 6), 6);
    EXPECT_EQ(HoldingValue(0xC000 + 12), 36000);

    Control<QCheckBox>("ChbOut7")->setChecked(true);  // no channel chosen
    Control<QPushButton>("BtnWrite7")->click();
    Control<QPushButton>("BtnWrite8")->click();  // not ticked: nothing at all
    EXPECT_EQ(Dialogs.Messages,
              QStringList({QStringLiteral("Записано!"), QStringLiteral("Выберите канал.")}));
    EXPECT_TRUE(Control<QPushButton>("BtnWrite7")->isEnabled());
}

TEST_F(FormSetOutsOnRig, AReadWhileAWriteWaitsIsRefused) {
    Control<QCheckBox>("ChbOut0")->setChecked(true);
    Control<QComboBox>("CbxChannel0")->setCurrentIndex(0);
    QString busyText;
    QTimer::singleShot(0, &dialog_, [&] {
        Control<QPushButton>("btnRead")->click();
        busyText = Control<QLabel>("lblBusy")->text();
    });
    Control<QPushButton>("BtnWrite0")->click();
    EXPECT_EQ(busyText, QStringLiteral("подождите... занято"));
    EXPECT_EQ(Control<QLabel>("lblBusy")->text(), QString());
    EXPECT_FALSE(dialog_.IsBusy());
    EXPECT_EQ(Dialogs.Messages, QStringList{QStringLiteral("Записано!")});
}

}  // namespace
}  // namespace trelon::wizard::test
