// TRepFrm "Фрейм отчета": the last wizard page. Entering it reports the channel just
// verified and moves on to the next channel or the next flowmeter (the steps below the
// page); its buttons make the report again, change the channel, change the flowmeter and
// close the program. A label shows where the last report went or why it did not.
#pragma once

#include "base_frame.h"
#include "report_steps.h"

class QLabel;
class QPushButton;

namespace trelon::wizard {

class TOperatorDialogs;
class TProcedures;
class TVerificationContext;

class TRepFrm : public TBaseFrame {
    Q_OBJECT
  public:
    TRepFrm(TVerificationContext& context, TProcedures& procedures, TOperatorDialogs& dialogs,
            TReportMaking making, QWidget* parent = nullptr);

    TReportSteps& Steps() const { return *steps_; }

    void Enter(QWidget* container) override;
    bool RunAuto() override { return false; }
    void DeviceRemoved(QObject*) override {}

  private:
    // The report folder and the templates' folders as the program's settings give them.
    static TReportOptions ProgramOptions();
    void ShowResult(const TReportResult& result);
    void ShowBusy(bool busy);
    static void ClearVerificationsDone();

    TReportMaking making_;
    TReportSteps* steps_;
    QLabel* lblResult_;
    QList<QPushButton*> buttons_;
};

}  // namespace trelon::wizard
