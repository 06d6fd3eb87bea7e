// TReportSteps: what the report page does, below the page. Entering it reports the
// channel just verified and moves on: to the next channel of the flowmeter (back to the
// flow-rate verification) or, after the last channel, to the next flowmeter (back to the
// link setup page). Only a saved report moves on: a failed one keeps the wizard here with
// its reason, and making the report again continues the move it held back. The making of
// the report is given, so the steps run without a workbook; what the page shows and where
// the wizard goes come out as signals.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "report_maker.h"

namespace trelon::wizard {

class TOperatorDialogs;
class TProcedures;
class TVerificationContext;

using TMakeReport = std::function<TReportResult()>;
// The same with the program's options, as the report page calls it.
using TReportMaking = std::function<TReportResult(const TReportOptions&)>;

// The page the steps hand over to.
enum class TReportNextPage { FlowRate, LinkSetup };

class TReportSteps : public QObject {
    Q_OBJECT
  public:
    TReportSteps(TVerificationContext& context, TProcedures& procedures, TOperatorDialogs& dialogs,
                 TMakeReport makeReport, QObject* parent = nullptr);

    // Entering the page; dialogDelay: seconds of the self-closing messages.
    void Enter(int dialogDelay);
    // "Сформировать отчет": true when the report was saved. A move that a failed report
    // held back follows a saved one.
    bool MakeReport();
    // "Сменить канал и повторить": true when the flow-rate page was requested.
    bool NextChannel();
    // "Сменить прибор и начать сначала": true when the link setup page was requested.
    bool NextFlowmeter();

    bool IsBusy() const { return busy_; }
    const TReportResult& LastResult() const { return lastResult_; }
    // A failed report holds back a move.
    bool MoveHeldBack() const { return heldBack_ != THeldBack::None; }

  signals:
    void HintChanged(const QString& hint);
    void BusyChanged(bool busy);
    void ReportMade(const TReportResult& result);
    // The done flags of both verifications were cleared: they run again on entry.
    void DoneCleared();
    void PageRequested(TReportNextPage page);

  private:
    enum class THeldBack { None, NextChannel, NextFlowmeter };
    class TBusy;

    bool Report();
    bool Continue(THeldBack move);
    bool SwitchChannel();
    bool ChangeFlowmeter();
    void ClearDone();
    bool Retried(const std::function<bool()>& operation, const QString& question);

    TVerificationContext& context_;
    TProcedures& procedures_;
    TOperatorDialogs& dialogs_;
    TMakeReport makeReport_;
    int dialogDelay_ = 10;
    bool busy_ = false;
    THeldBack heldBack_ = THeldBack::None;
    TReportResult lastResult_;
};

}  // namespace trelon::wizard
