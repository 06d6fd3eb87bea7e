// The flowmeter general page over the rig's flowmeter: the one flowmeter bound on entering
// and its identity shown, its removal from the device table, the request number, serial
// number writes, the selector's index in the settings, and the return to working mode at
// close.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "fz_frm.h"
#include "ini_file.h"
#include "probe_pages.h"
#include "rig_pages.h"
#include "sys_frm.h"

namespace trelon::wizard::test {
namespace {

class FzFrmOnRig : public ::testing::Test, protected TRigPagesWindow {
  protected:
    QLineEdit* Edit(const char* name) { return Child<QLineEdit>(Fz(), name); }
    QPushButton* Button(const char* name) { return Child<QPushButton>(Fz(), name); }
    QComboBox* Selector() { return Child<QComboBox>(Fz(), "cbxFZ"); }
};

TEST_F(FzFrmOnRig, TheOneFlowmeterIsBoundOnEnteringAndItsIdentityShown) {
    AddFlowmeter();
    EnterFlowmeterPage();
    EXPECT_EQ(Selector()->count(), 1);
    EXPECT_EQ(Selector()->currentText(), QStringLiteral("Расходомер 1"));
    EXPECT_EQ(fz_.Link(), &port_);
    EXPECT_TRUE(Fz().IsPrepared());
    EXPECT_EQ(Edit("EdtNumbV")->text(), QStringLiteral("105123"));
    EXPECT_EQ(Edit("EdtNumbP")->text(), QStringLiteral("230457"));
    EXPECT_EQ(Edit("EdtXX")->text(), QStringLiteral("544"));
    EXPECT_TRUE(Button("BtnRead")->isEnabled());
    EXPECT_TRUE(Form().NextEnabled());
    EXPECT_TRUE(Form().PrevEnabled());
    EXPECT_EQ(Form().Hint(), QString());
    // The clock comes without a wait.
    ASSERT_TRUE(ProcessUntil([&] { return !Edit("EdtDate")->text().isEmpty(); }));
    EXPECT_EQ(Edit("EdtDate")->text(), fz::DeviceClockText(0));
    EXPECT_TRUE(Fz().IsReady());
    EXPECT_TRUE(SaveScreenshot(Form(), QStringLiteral("fz_frm.png")));
}

TEST_F(FzFrmOnRig, ARemovedFlowmeterEmptiesTheSelector) {
    AddFlowmeter();
    EnterFlowmeterPage();
    Sys().ClearDevices();
    EXPECT_EQ(Selector()->count(), 0);
    EXPECT_EQ(fz_.Link(), nullptr);
    EXPECT_FALSE(Fz().IsPrepared());
    EXPECT_FALSE(Button("BtnRead")->isEnabled());
    EXPECT_FALSE(Fz().IsReady());
    EXPECT_EQ(LogTexts(Form()).last(), QStringLiteral("Фрейм \"Расходомер\" к работе не готов"));
    // Without a flowmeter the page asks nothing; found again, it is bound again.
    const int sent = modbus_->Sent();
    EnterFlowmeterPage();
    EXPECT_EQ(modbus_->Sent(), sent);
    EXPECT_FALSE(Form().NextEnabled());
    AddFlowmeter();
    EnterFlowmeterPage();
    EXPECT_EQ(fz_.Link(), &port_);
}

TEST_F(FzFrmOnRig, ARequestNumberOfOtherCharactersKeepsNextDisabled) {
    AddFlowmeter();
    EnterFlowmeterPage();
    const std::pair<const char*, bool> cases[] = {
        {"12 А", false},  // a blank and a Cyrillic letter
        {"AB-12_x", true},
        {"№5", false},
        {"", true},
    };
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text);
        Edit("EdtZayav")->setText(QString::fromUtf8(text));
        EXPECT_EQ(Form().NextEnabled(), valid);
        EXPECT_EQ(Form().Hint(),
                  valid ? QString() : QStringLiteral("недопустимые символы в номере заявки!"));
        EXPECT_EQ(Edit("EdtZayav")->palette().color(QPalette::Text) == QColor(Qt::red), !valid);
        EXPECT_EQ(fz_.Values().RequestNumber, QString::fromUtf8(text));
    }
}

// The next flowmeter empties both numbers on the device; entering the page again shows that.
TEST_F(FzFrmOnRig, NumbersEmptiedForTheNextFlowmeterAreShownEmpty) {
    AddFlowmeter();
    EnterFlowmeterPage();
    Edit("EdtZayav")->setText(QStringLiteral("Z-12"));
    Edit("edtZavodN")->setText(QStringLiteral("77"));
    EXPECT_EQ(fz_.Values().FactoryNumber, 77);
    fz_.SetRequestNumber({});
    fz_.SetFactoryNumber(0);
    EnterFlowmeterPage();
    EXPECT_EQ(Edit("EdtZayav")->text(), QString());
    EXPECT_EQ(Edit("edtZavodN")->text().toInt(), 0);
}

TEST_F(FzFrmOnRig, SerialNumberWritesGiveTheirButtonBack) {
    AddFlowmeter();
    EnterFlowmeterPage();
    QPushButton* write = Button("btnWriteV");
    const int sent = modbus_->Sent();
    Edit("EdtNumbV")->setText(QStringLiteral("12a"));
    write->click();
    EXPECT_EQ(modbus_->Sent(), sent);  // not a number: nothing asked
    EXPECT_TRUE(write->isEnabled());

    Edit("EdtNumbV")->setText(QStringLiteral("777"));
    write->click();
    EXPECT_EQ(rig_.Flowmeter().Bank().U32(rig::TArea::Holding, 0x8006), 777u);
    EXPECT_EQ(Edit("EdtNumbV")->text(), QStringLiteral("777"));  // read back
    EXPECT_TRUE(write->isEnabled());

    ASSERT_TRUE(SetOpen(false));
    Edit("EdtNumbP")->setText(QStringLiteral("778"));
    Button("btnWriteP")->click();
    EXPECT_TRUE(Button("btnWriteP")->isEnabled());  // the device said it was not sent
    EXPECT_FALSE(Button("BtnRead")->isEnabled());
}

TEST_F(FzFrmOnRig, TheSelectorsIndexIsSavedAndLoadedWithoutBinding) {
    AddFlowmeter(1);
    AddFlowmeter(2);
    TIniFile ini;
    ini.LoadFromText("[FzMainFrm]\nCFZ=1\n");
    Fz().LoadSettings(ini);
    EXPECT_EQ(Selector()->count(), 2);
    EXPECT_EQ(Selector()->currentText(), QStringLiteral("Расходомер 2"));
    EXPECT_EQ(fz_.Link(), nullptr);  // only a choice binds
    Form().SaveAllSettings();
    TIniFile saved;
    saved.LoadFromText(ReadSettingsFile().toStdString());
    EXPECT_EQ(saved.ReadInteger("FzMainFrm", "CFZ", -2), 1);
}

TEST_F(FzFrmOnRig, ClosingReturnsTheFlowmeterToWorkingMode) {
    AddFlowmeter();
    EnterFlowmeterPage();
    ASSERT_TRUE(fz_.WriteMode(true));
    ASSERT_TRUE(fz_.WaitForMode(true));
    Form().close();
    ASSERT_TRUE(ProcessUntil([&] { return !Form().isVisible(); }));
    EXPECT_FALSE(rig_.Flowmeter().InVerification());
}

}  // namespace
}  // namespace trelon::wizard::test
