// The report page in the program's window over the rig: entering it after a middle channel
// reports that channel and switches to the next; its buttons make the report with the
// program's folders, change the channel, and hand the rig over to the next flowmeter.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include "page_messages.h"
#include "rep_frm.h"
#include "report_steps.h"
#include "rig_pages.h"

namespace trelon::wizard::test {
namespace {

class RepFrmOnRig : public ::testing::Test, protected TRigPagesWindow {
  protected:
    RepFrmOnRig()
        : TRigPagesWindow({}, [this](const TReportOptions& options) {
              made_.push_back(options);
              return TReportResult{true, "/rep/26_12_13_FZ544_1_1.xlsx", "Сохранен"};
          }) {}
    void SetUp() override {
        clock_.SetExchangeMs(50);
        AddFlowmeter();
        EnterFlowmeterPage();
        ASSERT_TRUE(fz_.ReadChannelCount());
        ASSERT_TRUE(fz_.WriteMode(true) && fz_.WaitForMode(true));
        ASSERT_TRUE(fz_.SetChannel(0) && fz_.ReadCurrentChannel());
        for (TPageId id : {TPageId::StabilFrm, TPageId::PoverVFrm}) Form().Page(id)->SetDone(true);
        QObject::connect(&page_.Steps(), &TReportSteps::PageRequested,
                         [this](TReportNextPage page) { requested_.push_back(page); });
    }
    bool VerificationsDone() {
        return Form().Page(TPageId::StabilFrm)->IsDone() ||
               Form().Page(TPageId::PoverVFrm)->IsDone();
    }
    // The flow-rate page asked for, with both verifications to run again; it is not shown,
    // as its run is not under test here.
    bool FlowRatePageAsked() {
        QCoreApplication::removePostedEvents(&Form(), pmShowStabil);
        const bool asked = requested_ == std::vector<TReportNextPage>{TReportNextPage::FlowRate};
        requested_.clear();
        return asked && !VerificationsDone();
    }
    void Click(const char* button) { Child<QPushButton>(page_, button)->click(); }

    std::vector<TReportOptions> made_;
    std::vector<TReportNextPage> requested_;
    TRepFrm& page_ = *Form().PageAs<TRepFrm>(TPageId::RepFrm);
};

TEST_F(RepFrmOnRig, EnteringAndTheButtonsRunTheSteps) {
    Form().ShowPage(&page_);
    EXPECT_EQ(Dialogs.TimedMessages,
              QStringList({"Отчет: Формирование отчета о поверке 1-ого канала...",
                           "Смена канала: Переход к поверке следующего канала.\rНажмите ОК"}));
    EXPECT_EQ(rig_.Flowmeter().CurrentChannel(), 1);
    EXPECT_FALSE(Form().NextEnabled());
    EXPECT_EQ(Child<QLabel>(page_, "lblResult")->text(),
              QStringLiteral("/rep/26_12_13_FZ544_1_1.xlsx"));
    EXPECT_TRUE(SaveScreenshot(Form(), QStringLiteral("rep_frm.png")));
    EXPECT_TRUE(FlowRatePageAsked());

    Click("btnReport");
    ASSERT_EQ(made_.size(), 2u);
    EXPECT_EQ(made_.back().ReportFolder, Form().Params().RepPath);
    EXPECT_EQ(made_.back().TemplateFolders.value(0),
              QFileInfo(Form().SettingsPath()).absolutePath());

    for (TPageId id : {TPageId::StabilFrm, TPageId::PoverVFrm}) Form().Page(id)->SetDone(true);
    Click("btnNextChannel");
    EXPECT_EQ(rig_.Flowmeter().CurrentChannel(), 2);
    EXPECT_TRUE(FlowRatePageAsked());

    Click("btnNextDevice");
    EXPECT_FALSE(rig_.Flowmeter().InVerification());
    EXPECT_TRUE(Dialogs.Messages.contains("Теперь подключите другой прибор и нажмите \"ОК\""));
    QCoreApplication::processEvents();
    EXPECT_EQ(Form().CurrentPage(), Form().Page(TPageId::SysFrm));

    Click("btnExit");
    QCoreApplication::processEvents();
    EXPECT_FALSE(Form().isVisible());
}

}  // namespace
}  // namespace trelon::wizard::test
