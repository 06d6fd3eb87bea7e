// TVerificationFrame: what the two verification pages (by flow rate and by volume) share
// around their run: the labels of the channel and the flowmeter's mode, the progress of the
// point, "стоп", the start and settings buttons (a run disables what sends requests), the
// run's hint and the wizard's navigation while the page is shown, and the program's
// parameters given to the run before it starts.
#pragma once

#include "base_frame.h"

class QGridLayout;
class QLabel;
class QPushButton;

namespace trelon::wizard {

class TPointProgress;
class TProcedure;
class TVerificationContext;

class TVerificationFrame : public TBaseFrame {
    Q_OBJECT
  public:
    // The channel and the mode as the flowmeter reports them.
    void ShowChannel(int channel);
    void ShowMode(int mode);
    // "Настройка": the page's settings dialog; nothing while a run is under way.
    void ShowSetup();

    void DeviceRemoved(QObject*) override { SetPrepared(false); }
    // The report workbook comes with the report page: nothing is written yet.
    void StopWork() override;

  protected:
    // The object names of the shared controls, which the operator's walk finds them by, and
    // the captions that differ.
    struct TControls {
        const char* Channel;
        const char* Mode;
        const char* Progress;
        const char* Start;
        const char* Stop;
        const char* Setup;
        QString StartCaption;
        QString ProgressCaption;
    };

    TVerificationFrame(TVerificationContext& context, TProcedure& run, const TControls& controls,
                       QWidget* parent);

    // The labels "Текущий канал:" and "Текущий режим:" in rows 0 and 1.
    QGridLayout* LabelGrid();
    // Start, stop and, at the right, the settings.
    QLayout* Buttons();
    // The program's parameters and settings file, into the run's options.
    void TakeProgramOptions();
    // The settings dialog of the page, shown modally when no run is under way.
    virtual void ExecSetup() = 0;
    // A run started or ended.
    virtual void ShowBusy(bool busy);

    TVerificationContext& context_;
    int shownChannel_ = -1;
    QLabel* lblChannel_;
    QLabel* lblMode_;
    TPointProgress* progress_;
    QPushButton* btnStart_;
    QPushButton* btnStop_;
    QPushButton* btnSetup_;

  private:
    void ShowNavigation(bool prev, bool next);

    TProcedure& run_;
};

}  // namespace trelon::wizard
