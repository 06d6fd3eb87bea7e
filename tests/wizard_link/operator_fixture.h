// The operator's whole verification of a flowmeter on the rig simulator through the real
// server, with the rig and the wizard kTimeScale times faster: the operator finds the devices,
// names the verifier and the workplace, lets the current output be calibrated, chooses the
// flowmeter's current slot and starts the flow-rate verification; from there the wizard runs
// every channel through flow rate, volume and report by itself, answered Yes and OK, and
// returns to the link setup page after the last one. Screenshots of the pages passed are saved
// in the build tree.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "report_data.h"
#include "rigsim_fixture.h"
#include "scripted_operator.h"

namespace trelon::wizard::test {

constexpr int kChannels = 4;
// The whole flowmeter takes about two minutes; a loaded machine may take many times longer.
constexpr int kFlowmeterMs = 9 * 60 * 1000;
constexpr int kStepMs = 2 * 60 * 1000;
extern const QString kVerifier, kWorkplace;
// The message of a procedure that stopped on its errors.
extern const QString kStopped;

class OperatorVerifies : public RigSimulatorServer {
  protected:
    static constexpr double kTimeScale = 30;
    OperatorVerifies() : OperatorVerifies(kTimeScale) {}
    // The rig and the wizard timeScale times faster (the bench of the operator's time).
    explicit OperatorVerifies(double timeScale)
        : RigSimulatorServer(timeScale), timeScale_(timeScale) {}

    void SetUp() override;
    // The window goes first, while everything its signals reach still lives.
    void TearDown() override;
    // The settings file the window starts with.
    virtual std::string SettingsText() const;
    // Whether Shot saves anything (a bench measuring the program's time saves nothing).
    virtual bool TakesScreenshots() const { return true; }

    TMainForm& Form() { return window_->Form(); }
    TProgramDevices& Program() { return window_->Devices(); }

    // The window as it is shown now, in the build tree. Taken also from within a run's
    // signal, so it runs no events of its own.
    void Shot(const QString& what);
    // The channel, once the flowmeter setup has read it.
    QString ChannelSuffix();

    // The operator's way from the link setup page to the flow-rate verification of channel 1;
    // from there the wizard goes on by itself until the link setup page shows again.
    void VerifyFlowmeter(TYesOperator& person);
    // Up to the start of channel 1's flow-rate verification.
    void StartFlowmeter();
    // The port opened and the rig's four devices found.
    void FindRig();
    // From the link setup page to the start of channel 1's flow-rate verification: for the
    // first flowmeter the operator names the verifier and the workplace; for the next one
    // they stand, and on the flowmeter page the operator does more first.
    void GoToFlowRate(const std::function<void()>& onFlowmeterPage = {});
    // The wizard goes on by itself until the link setup page shows again; a procedure that
    // stopped on its errors is gone on from with Next, as the operator does.
    void FinishFlowmeter(TYesOperator& person);
    // The same until done() holds, waiting up to waitMs for each stop.
    void FinishFlowmeter(TYesOperator& person, const std::function<bool()>& done, int waitMs);

    // The records in the report folder by channel (from 1), each beside its report.
    std::map<int, TChannelReport> Reports();
    // The record holds the values of the channel's own runs, which the program kept.
    void ExpectRunsOf(int channel, const TChannelReport& report);
    // Every channel reported from its own runs, and passed.
    void ExpectEveryChannelPassed();

    QTemporaryDir reports_;
    std::unique_ptr<TLinkWindow> window_;
    int shots_ = 0;
    QStringList stops_;  // "<page> _channel<n>" where a procedure stopped on its errors

  private:
    double timeScale_;
    // Every procedure page when its run ends, and the report page when its report is made.
    void WatchForScreenshots();
};

}  // namespace trelon::wizard::test
