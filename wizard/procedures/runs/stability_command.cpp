/*
 * Runs the verification by flow rate as a zero-stability check over every channel the flowmeter
 * reports. For each channel it selects that channel, confirms the flowmeter took it, and tells the
 * operator to move the simulator. It then repeats the run while the operator agrees to retry. A
 * scoped guard keeps the verification from posting page navigation for the whole loop.
 */
#include "stability_command.h"

#include "flow_verification.h"
#include "fz_flowmeter.h"
#include "operator_dialogs.h"
#include "operator_log.h"
#include "setup_run.h"

namespace trelon::wizard {

namespace {

// The verification posts no page while it is a step of the check.
class TNoNavigation {
  public:
    // Navigation is turned off for the guard's lifetime and back on in the destructor, so every
    // return from CheckStability after construction restores it. Copying is deleted so that one
    // guard never restores it twice.
    explicit TNoNavigation(TFlowVerification& v) : v_(v) { v_.SetPostsNavigation(false); }
    ~TNoNavigation() { v_.SetPostsNavigation(true); }
    TNoNavigation(const TNoNavigation&) = delete;
    TNoNavigation& operator=(const TNoNavigation&) = delete;

  private:
    TFlowVerification& v_;
};

bool RunWithRetries(TFlowVerification& verification, TOperatorDialogs& dialogs, int channel) {
    const QString retry = QStringLiteral("Ошибка проверки стабильности канала ") +
                          QString::number(channel + 1) + u'\r' +
                          QStringLiteral(" Попробовать еще раз?");
    // Each failed run asks again; declining ends this channel only, with false.
    while (!verification.Run())
        if (!dialogs.Ask(retry)) return false;
    return true;
}

}  // namespace

bool CheckStability(TFlowmeter& fz, TFlowVerification& verification, TOperatorDialogs& dialogs,
                    TOperatorLog& log) {
    log.AddLog(QStringLiteral("НАЧАЛО проверки стабильности нуля всех каналов"));
    if (!ReadChannels(fz).Ok) return false;
    TNoNavigation noNavigation(verification);
    bool all = true;
    for (int channel = 0; channel < fz.Values().ChannelCount; ++channel) {
        fz.SetChannel(channel);
        if (!fz.ReadCurrentChannel() || fz.Values().CurrentChannel != channel) {
            all = false;
            continue;
        }
        dialogs.Tell(QStringLiteral("Подсоедините ИМР к каналу ") + QString::number(channel + 1));
        // The run is evaluated before `all`, so a failed earlier channel does not stop later
        // channels from being checked.
        all = RunWithRetries(verification, dialogs, channel) && all;
    }
    return all;
}

}  // namespace trelon::wizard
