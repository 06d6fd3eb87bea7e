// TProcedures: the program's four verification procedures, made once beside the
// verification context and the archive of their runs. Whoever starts a procedure works on
// the same run: the procedure pages, and the flowmeter setup page's commands (the zero
// calibration of the current channel, the stability check through the flow-rate run), so a
// run under way refuses a second start from anywhere and every page shows the same records.
// Both verifications write a channel's prism through the one writer the program sets.
#pragma once

#include "current_calibration.h"
#include "flow_verification.h"
#include "records.h"
#include "volume_verification.h"
#include "zero_calibration.h"

namespace trelon::wizard {

class TProcedures {
  public:
    TProcedures(TVerificationContext& context, TVerificationRecords& records,
                TOperatorDialogs& dialogs);
    TProcedures(const TProcedures&) = delete;
    TProcedures& operator=(const TProcedures&) = delete;

    TCurrentCalibrationRun& Calibration() { return calibration_; }
    TZeroCalibrationRun& Zero() { return zero_; }
    TFlowVerification& Flow() { return flow_; }
    TVolumeVerification& Volume() { return volume_; }
    // The archive of the runs, one verification session of one flowmeter at a time.
    TVerificationRecords& Records() { return records_; }
    const TFlowVerification& Flow() const { return flow_; }
    const TVolumeVerification& Volume() const { return volume_; }

    // The one writer of a channel's prism that both verifications call before a channel when
    // the project uses one prism per channel.
    void SetPrismWriter(const TPrismWriter& writer);

  private:
    TVerificationRecords& records_;
    TCurrentCalibrationRun calibration_;
    TZeroCalibrationRun zero_;
    TFlowVerification flow_;
    TVolumeVerification volume_;
};

}  // namespace trelon::wizard
