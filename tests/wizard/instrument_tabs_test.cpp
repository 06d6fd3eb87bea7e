// The current meter and pulse counter pages over the rig's meters, as they behave alike: the
// one meter bound on entering, its removal (the selector emptied, the group disabled, the
// periodic reading freed, the page not ready), and the settings with a stored channel out
// of range. And the link setup page, which waits for the three instrument pages: each takes
// its device on entering, or at once when a search finds it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <ostream>

#include "device_kind.h"
#include "imr_frm.h"
#include "ini_file.h"
#include "ipt_frm.h"
#include "probe_pages.h"
#include "rig_pages.h"
#include "sys_frm.h"
#include "usi_frm.h"

namespace trelon::wizard::test {
namespace {

struct TMeterPage {
    const char* Name;
    int Kind;
    TPageId Id;
    const char* Selector;
    const char* Found;  // the rig's meter in the selector
    const char* Group;
    const char* Radio;  // the channel buttons' prefix
    const char* IndexKey;
    const char* Periodic;  // the description of the periodic reading
    const char* NotReadyLog;
    const char* NotReadyMessage;
};

const TMeterPage kMeterPages[] = {
    {"IptFrm", dkIpt, TPageId::IptFrm, "cbxIpt", "ЗРТ-ИПТ 4", "GBIpt", "rbi", "CIPT",
     "Измеренные токи ИПТ (период.)", "Фрейм \"ИПТ\" к работе не готов\"",
     "Фрейм к работе не готов.\rВыберите модуль ИПТ,\r с которым идет работа "},
    {"UsiFrm", dkUsi, TPageId::UsiFrm, "cbxUsi", "ЗРТ-УСИ 5", "GbUsi", "rbv", "CUsi",
     "Измеренные импульсы УСИ", "Фрейм \"УСИ\" к работе не готов",
     "Фрейм к работе не готов.\rВыберите модуль УСИ,\r с которым идет работа "},
};

void PrintTo(const TMeterPage& page, std::ostream* os) {
    *os << page.Name;
}

class MeterPagesOnRig : public ::testing::TestWithParam<TMeterPage>, protected TRigPagesWindow {
  protected:
    TMeterFrm& Page() { return *Form().PageAs<TMeterFrm>(GetParam().Id); }
    template <class T>
    T* Control(const char* name) {
        return Child<T>(Page(), name);
    }
    QRadioButton* ChannelButton(int channel) {
        return Control<QRadioButton>((GetParam().Radio + std::to_string(channel - 1)).c_str());
    }
};

TEST_P(MeterPagesOnRig, TheOneMeterIsBoundOnEnteringAndItsRemovalFreesItsReading) {
    const TMeterPage& p = GetParam();
    QGroupBox* group = Control<QGroupBox>(p.Group);
    QPushButton* start = Control<QPushButton>("BtnStart");
    EXPECT_FALSE(group->isEnabled());
    EXPECT_FALSE(start->isEnabled());
    AddRigDevice(p.Kind);
    ShowTab(Page());
    QComboBox* selector = Control<QComboBox>(p.Selector);
    EXPECT_EQ(selector->currentText(), QString::fromUtf8(p.Found));
    EXPECT_TRUE(group->isEnabled());
    ASSERT_TRUE(start->isEnabled());
    EXPECT_FALSE(Control<QPushButton>("BtnStop")->isEnabled());
    EXPECT_TRUE(Page().IsReady());

    start->click();
    const std::vector<int> periodic = QidsNamed(QString::fromUtf8(p.Periodic));
    ASSERT_EQ(periodic.size(), 1u);
    Sys().ClearDevices();
    ASSERT_FALSE(modbus_->Freed().empty());
    EXPECT_EQ(modbus_->Freed().back(), periodic.front());
    EXPECT_EQ(selector->count(), 0);
    EXPECT_EQ(selector->currentText(), QString());
    EXPECT_FALSE(group->isEnabled());
    EXPECT_FALSE(Page().IsPrepared());

    Form().ActivateMainTab();
    EXPECT_FALSE(Page().RunAuto());
    EXPECT_EQ(LogTexts(Form()).last(), QString::fromUtf8(p.NotReadyLog));
    EXPECT_EQ(Dialogs.Messages, QStringList{QString::fromUtf8(p.NotReadyMessage)});
    EXPECT_TRUE(Page().isVisible());  // its tab shown
}

TEST_P(MeterPagesOnRig, TheSettingsKeepTheMeterTheChannelAndTheAutoFlag) {
    const TMeterPage& p = GetParam();
    AddRigDevice(p.Kind);
    AddRigDevice(p.Kind, 9);  // two meters: loading chooses one without binding it
    const std::string section = p.Name;
    const std::pair<const char*, int> cases[] = {
        {"2", 3}, {"7", 1}, {"1", 2}, {"-1", 1}, {"3", 4}};  // each a change
    for (const auto& [canal, channel] : cases) {
        SCOPED_TRACE(canal);
        TIniFile ini;
        ini.LoadFromText("[" + section + "]\n" + p.IndexKey + "=1\nAuto=1\nCanal=" + canal + "\n");
        Page().LoadSettings(ini);
        EXPECT_EQ(Page().SelectedChannel(), channel);
        EXPECT_TRUE(ChannelButton(channel)->isChecked());
        EXPECT_TRUE(Page().IsAuto());
        EXPECT_EQ(Control<QComboBox>(p.Selector)->currentIndex(), 1);
        EXPECT_FALSE(Page().IsReady());  // only a choice binds
    }

    Form().SaveAllSettings();
    TIniFile saved;
    saved.LoadFromText(ReadSettingsFile().toStdString());
    EXPECT_EQ(saved.ReadInteger(section, p.IndexKey, -2), 1);
    EXPECT_EQ(saved.ReadInteger(section, "Canal", -2), 3);
    EXPECT_TRUE(saved.ReadBool(section, "Auto", false));
}

INSTANTIATE_TEST_SUITE_P(InstrumentTabs, MeterPagesOnRig, ::testing::ValuesIn(kMeterPages),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(InstrumentTabs, TheLinkSetupPageWaitsForTheThreeInstrumentPages) {
    TRigPagesWindow w;
    w.AddFlowmeter();
    for (int kind : {dkImr, dkIpt, dkUsi}) w.AddRigDevice(kind);
    w.Form().ShowPage(&w.Sys());
    TBaseFrame* tabs[] = {&w.Imr(), &w.Ipt(), &w.Usi()};
    for (TBaseFrame* tab : tabs) {
        w.ShowTab(*tab);
        EXPECT_EQ(w.Form().NextEnabled(), tab == tabs[2]) << tab->GetCaption().toStdString();
    }
    w.Sys().ClearDevices();
    EXPECT_FALSE(w.Form().NextEnabled());
}

// A search's answers hand each device to the page of its kind at once: Next without the tabs
// opened. A second current meter found is listed beside the one chosen, which stays.
TEST(InstrumentTabs, ASearchHandsEachDeviceToItsPageAtOnce) {
    const QString find = QStringLiteral(
        "Для дальнейшей работы найдите все устройства\nИМР, УСИ, ИПТ и поверяемый расходомер");
    TRigPagesWindow w;
    w.Form().ShowPage(&w.Sys());
    w.AddFlowmeter();
    EXPECT_EQ(w.Form().Hint(), find);
    for (int kind : {dkImr, dkIpt, dkUsi}) w.AddRigDevice(kind, 0, true);
    EXPECT_TRUE(w.Form().NextEnabled());
    EXPECT_EQ(w.Form().Hint(), QStringLiteral("Нажмите кнопку \"следующий\""));

    w.AddRigDevice(dkIpt, 9, true);
    auto* ipt = Child<QComboBox>(w.Ipt(), "cbxIpt");
    EXPECT_EQ(ipt->count(), 2);
    EXPECT_EQ(ipt->currentText(), QStringLiteral("ЗРТ-ИПТ 4"));
    EXPECT_TRUE(w.Form().NextEnabled());

    w.Sys().ClearDevices();
    EXPECT_FALSE(w.Form().NextEnabled());
    EXPECT_EQ(w.Form().Hint(), find);
}

}  // namespace
}  // namespace trelon::wizard::test
