// A main window of the program's pages over the rig's verification context: its devices
// work on the rig behind an in-process link. The rig's devices are put into the link setup
// page's device table as a search would; the operator answers from a script.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "flowmeter_rig.h"
#include "main_form.h"
#include "procedures.h"
#include "records.h"
#include "report_steps.h"
#include "scripted_dialogs.h"

namespace trelon::wizard {
class TFzFrm;
class TImrFrm;
class TIptFrm;
class TPrizmFrm;
class TSetFzFrm;
class TSysFrm;
class TUsiFrm;
}  // namespace trelon::wizard

namespace trelon::wizard::test {

class TRigPagesWindow : public TFlowmeterRig {
  public:
    // ini is written as the settings file before the window is built.
    // making: how the report page makes the report.
    explicit TRigPagesWindow(const QString& ini = {}, TReportMaking making = {});
    ~TRigPagesWindow();

    TMainForm& Form() { return *form_; }
    TSysFrm& Sys();
    TFzFrm& Fz();
    TPrizmFrm& Prizm();
    TSetFzFrm& SetFz();
    TImrFrm& Imr();
    TIptFrm& Ipt();
    TUsiFrm& Usi();
    QString SettingsPath() const { return dir_.filePath(QStringLiteral("ZRT.ini")); }
    QString ReadSettingsFile() const;

    // The rig's flowmeter in the device table, found on no port page.
    void AddFlowmeter(int address = kFlowmeterAddress);
    // A device of the kind (flow simulator, current meter, pulse counter) in the device
    // table as it answers a search: the rig's own, or one at another address. bySearch: the
    // page of its kind is told, as the search's answer tells it.
    void AddRigDevice(int kind, int address = 0, bool bySearch = false);
    // The instrument page's tab shown, which enters the page.
    void ShowTab(TBaseFrame& page);
    // The flowmeter page entered: with one flowmeter in the table it is bound to it.
    void EnterFlowmeterPage();
    // Saves a picture of the widget into the build tree's screenshot folder.
    static bool SaveScreenshot(QWidget& widget, const QString& fileName);

    TScriptedDialogs Dialogs;
    TVerificationRecords Records;
    TProcedures Procedures{context_, Records, Dialogs};  // outlives the pages

  private:
    QTemporaryDir dir_;
    std::unique_ptr<TMainForm> form_;
};

// A child of the widget by its object name; fails the test when there is none.
template <class T>
T* Child(const QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (!child) ADD_FAILURE() << "no control " << name;
    return child;
}

}  // namespace trelon::wizard::test
