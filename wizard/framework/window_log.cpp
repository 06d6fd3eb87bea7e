/*
 * Gives TOperatorLog users one shared object that writes to the main window. Each call checks
 * MainForm(), so without a window, lines and status are dropped and FullLog reads false.
 */
#include "window_log.h"

#include "log_frame.h"
#include "main_form.h"

namespace trelon::wizard {

namespace {

class TWindowLog : public TOperatorLog {
  public:
    void AddLog(const QString& text) override { wizard::AddLog(text); }
    void ShowStatus(const QString& text) override {
        if (TMainForm* form = MainForm()) form->SetStatusText(text);
    }
    bool FullLog() const override {
        TMainForm* form = MainForm();
        return form && form->Params().FullLog;
    }
};

}  // namespace

TOperatorLog& WindowLog() {
    static TWindowLog log;
    return log;
}

}  // namespace trelon::wizard
