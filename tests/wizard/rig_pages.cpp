/*
 * Builds the program's main window over the rig for page tests. The constructor can seed the
 * settings file in a temporary folder, then creates and shows the window with the program's pages,
 * the rig context, scripted dialogs and procedures. The page accessors return the window's page
 * table entries as their concrete types. The device helpers put rig devices into the system page's
 * device table on the rig's port.
 */
#include "rig_pages.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "device_kind.h"
#include "fz_frm.h"
#include "imr_frm.h"
#include "ipt_frm.h"
#include "pages.h"
#include "prizm_frm.h"
#include "set_fz_frm.h"
#include "sys_frm.h"
#include "usi_frm.h"

namespace trelon::wizard::test {

TRigPagesWindow::TRigPagesWindow(const QString& ini, TReportMaking making) {
    // A null string, the default, writes nothing, but an empty non-null one leaves an empty
    // settings file; if the file cannot be opened the window is built without it.
    if (!ini.isNull()) {
        QFile file(SettingsPath());
        if (file.open(QIODevice::WriteOnly)) file.write(ini.toUtf8());
    }
    SetOpen(true);
    // The pages share context_, Dialogs and Procedures, so those must be built before the window.
    form_ =
        std::make_unique<TMainForm>(ProgramPages(context_, Dialogs, Procedures, std::move(making)),
                                    TMainFormOptions{SettingsPath(), dir_.path() + u'/'});
    form_->show();
}

// Members go in reverse order, so form_ is destroyed before the Procedures, Records and Dialogs
// its pages use.
TRigPagesWindow::~TRigPagesWindow() = default;

TSysFrm& TRigPagesWindow::Sys() {
    return *form_->PageAs<TSysFrm>(TPageId::SysFrm);
}

TFzFrm& TRigPagesWindow::Fz() {
    return *form_->PageAs<TFzFrm>(TPageId::FzFrm);
}

TPrizmFrm& TRigPagesWindow::Prizm() {
    return *form_->PageAs<TPrizmFrm>(TPageId::PrizmFrm);
}

TSetFzFrm& TRigPagesWindow::SetFz() {
    return *form_->PageAs<TSetFzFrm>(TPageId::SetFzFrm);
}

TImrFrm& TRigPagesWindow::Imr() {
    return *form_->PageAs<TImrFrm>(TPageId::ImrFrm);
}

TIptFrm& TRigPagesWindow::Ipt() {
    return *form_->PageAs<TIptFrm>(TPageId::IptFrm);
}

TUsiFrm& TRigPagesWindow::Usi() {
    return *form_->PageAs<TUsiFrm>(TPageId::UsiFrm);
}

QString TRigPagesWindow::ReadSettingsFile() const {
    QFile file(SettingsPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TRigPagesWindow::AddFlowmeter(int address) {
    Sys().AddDevice(address, QStringLiteral("ОДКС-5 v76.05.02.11;"), nullptr, &port_);
}

void TRigPagesWindow::AddRigDevice(int kind, int address, bool bySearch) {
    struct TFound {
        int Kind, Address;
        const char* Answer;
    };
    static constexpr TFound kFound[] = {
        {dkImr, kSimulatorAddress, "ЗРТ-ИМР 64.08.01.02-1"},
        {dkIpt, kCurrentMeterAddress, "ЗРТ-ИПТ 64.10.00.03-1"},
        {dkUsi, kPulseCounterAddress, "ЗРТ-УСИ 64.09.02.01-1"},
    };
    for (const TFound& found : kFound) {
        if (found.Kind != kind) continue;
        // An address of 0 takes the kind's rig address, e.g. AddRigDevice(dkIpt) adds at
        // kCurrentMeterAddress; a kind not in kFound adds nothing.
        const int at = address ? address : found.Address;
        const QString answer = QString::fromUtf8(found.Answer);
        if (bySearch)
            Sys().AddFoundDevice(at, answer, nullptr, &port_);
        else
            Sys().AddDevice(at, answer, nullptr, &port_);
    }
}

void TRigPagesWindow::ShowTab(TBaseFrame& page) {
    form_->ActivateMainTab();  // a tab already shown would not be entered again
    form_->ShowPage(&page);
}

void TRigPagesWindow::EnterFlowmeterPage() {
    form_->ShowPage(&Fz());
}

bool TRigPagesWindow::SaveScreenshot(QWidget& widget, const QString& fileName) {
    // Pending events are handled first so the grab shows queued updates.
    QCoreApplication::processEvents();
    return QDir().mkpath(QStringLiteral(WIZARD_SCREENSHOT_DIR)) &&
           widget.grab().save(QStringLiteral(WIZARD_SCREENSHOT_DIR "/") + fileName);
}

}  // namespace trelon::wizard::test
