// Faults of the link under a running verification, on the rig simulator through the real
// server: the server crashes in the middle of a flow-rate verification, and the line is cut
// while the simulator pumps a flow. Nothing is reported from the partial values, and the
// simulator is not left pumping.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <string>

#include "flow_verification.h"
#include "operator_fixture.h"
#include "port_frm.h"
#include "procedures.h"
#include "sys_frm.h"

namespace trelon::wizard::test {
namespace {

using trelon::test::WaitUntil;

const QString kServerLost = QStringLiteral("Нет связи с сервером");
const QString kRunFailed = QStringLiteral("Ошибка работы. Смотрите \"лог\"");

class OperatorMeetsFaults : public OperatorVerifies {
  protected:
    // Calls fault once, at the start of the second point of channel 1's flow rate: the
    // first point's values are measured by then.
    void OnSecondPointOfChannel1(std::function<void()> fault) {
        TFlowVerification& flow = Program().Procedures.Flow();
        QObject::connect(&flow, &TFlowVerification::PointStarted, &flow,
                         [this, fault = std::move(fault)](int point, qint64, int, int, double) {
                             if (faulted_ || point != 2 ||
                                 Program().Context.Flowmeter().Values().CurrentChannel != 0)
                                 return;
                             faulted_ = true;
                             fault();
                         });
    }

    // The run ended on the fault: nothing judged, reported or recorded for channel 1.
    void ExpectNothingOfChannel1(const TYesOperator& person) {
        EXPECT_EQ(Form().Hint(), kRunFailed);
        EXPECT_EQ(Form().CurrentPage(), Form().Page(TPageId::StabilFrm));
        EXPECT_FALSE(Program().Records.Flow[0]);
        EXPECT_EQ(person.Told, QStringList());
        const QDir folder(reports_.path());
        EXPECT_EQ(
            folder.entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.json")}, QDir::Files),
            QStringList());
    }

    // What the rig's flow simulator does, as its console shows it.
    std::string SimulatorStatus() { return sim_->Command("status imr").Text; }

    bool faulted_ = false;
};

// The server crashes while channel 1's flow rate is measured: the run ends at once and the
// operator is told the server is gone. A person starts the server again; the wizard finds
// it, opens its port anew, and the operator starts the flow rate again and finishes.
TEST_F(OperatorMeetsFaults, AServerKilledInTheFlowRateOfChannel1IsSurvived) {
    TYesOperator person;
    OnSecondPointOfChannel1([this] { server_->Kill(); });
    StartFlowmeter();
    if (HasFatalFailure()) return;
    TFlowVerification& flow = Program().Procedures.Flow();
    ASSERT_TRUE(WaitUntil([&] { return faulted_ && !flow.IsBusy(); }, kFlowmeterMs));
    TPortFrm* port = window_->Sys().Ports().front();
    // The bus tells of the loss on its own; the run may have ended on the failed calls first.
    ASSERT_TRUE(WaitUntil([&] { return !port->IsOpen() && window_->Log().count(kServerLost) >= 1; },
                          kStepMs));
    ExpectNothingOfChannel1(person);
    // Said once for the loss, not for every request that found the port closed.
    EXPECT_EQ(window_->Log().count(kServerLost), 1) << window_->Log().join(u'|').toStdString();
    Shot(QStringLiteral("server_lost"));

    server_ = std::make_unique<TServerRun>(dir_.path());
    ASSERT_TRUE(server_->Up());
    ASSERT_TRUE(WaitUntil([port] { return port->IsOpen(); }, kStepMs));
    Shot(QStringLiteral("server_back"));
    Control<QPushButton>(*Form().Page(TPageId::StabilFrm), "btnStart")->click();
    FinishFlowmeter(person);
    if (HasFatalFailure()) return;
    ExpectEveryChannelPassed();
}

// The line goes silent while the simulator pumps channel 1's flow: the run's stop of the
// simulator cannot reach it. Once the line is back the wizard stops it by itself.
TEST_F(OperatorMeetsFaults, ASimulatorCutOffWhilePumpingIsStoppedOnceTheLineIsBack) {
    TYesOperator person;
    OnSecondPointOfChannel1([this] {
        for (const char* device : {"fz", "imr", "ipt", "usi"})
            Command(std::string("fault ") + device + " silent");
    });
    StartFlowmeter();
    if (HasFatalFailure()) return;
    TFlowVerification& flow = Program().Procedures.Flow();
    ASSERT_TRUE(WaitUntil([&] { return faulted_ && !flow.IsBusy(); }, kFlowmeterMs));
    ExpectNothingOfChannel1(person);
    // Still pumping: the stop was lost on the silent line.
    EXPECT_NE(SimulatorStatus().find("state 2,"), std::string::npos) << SimulatorStatus();

    Command("clear all");
    EXPECT_TRUE(WaitUntil(
        [this] { return SimulatorStatus().find("state 0,") != std::string::npos; }, kStepMs))
        << SimulatorStatus();
    EXPECT_TRUE(
        WaitUntil([this] { return !Program().Context.Simulator().StopPending(); }, kStepMs));
    Shot(QStringLiteral("simulator_stopped"));
}

}  // namespace
}  // namespace trelon::wizard::test
