/*
 * Builds the table that maps each page id to a factory, and the page is made only when the factory
 * is called. The factories hold references to the context, dialogs and procedures passed in, so
 * those objects must outlive every call; the report making is copied into its factory. Making the
 * prism page also points the procedures' prism writer at that page through a guarded pointer.
 */
#include <QPointer>

#include "calib_frm.h"
#include "fz_frm.h"
#include "imr_frm.h"
#include "ipt_frm.h"
#include "pages.h"
#include "pover_v_frm.h"
#include "prizm_frm.h"
#include "procedures.h"
#include "rep_frm.h"
#include "set_fz_frm.h"
#include "setup_frm.h"
#include "shift_z_frm.h"
#include "stabil_frm.h"
#include "sys_frm.h"
#include "usi_frm.h"

namespace trelon::wizard {

namespace {
// Factory for pages whose constructor takes no arguments; each call makes a fresh page with no
// parent and hands it to the caller.
template <class T>
TPageFactory Make() {
    return [] { return new T; };
}

// The prism page, and the procedures' prism writer set to its "Записать" while it lives.
TBaseFrame* PrismPage(TVerificationContext& context, TProcedures& procedures) {
    auto* page = new TPrizmFrm(context);
    // The QPointer goes null once the page is destroyed, so the writer then returns false without
    // touching the page; the writer itself stays registered.
    procedures.SetPrismWriter([page = QPointer<TPrizmFrm>(page)](int channel) {
        return page && page->WritePrismSettings(channel);
    });
    return page;
}
}  // namespace

TPageTable ProgramPages(TVerificationContext& context, TOperatorDialogs& dialogs,
                        TProcedures& procedures, TReportMaking making) {
    // Short alias for the procedures, so the factories below capture it by reference and ask it
    // for their procedure at the time the page is made.
    TProcedures& p = procedures;
    // The report factory copies making by value; an empty making is passed to TRepFrm unchanged.
    return {
        {TPageId::SysFrm, Make<TSysFrm>()},
        {TPageId::SetupFrm, [&context, &dialogs] { return new TSetupFrm(context, dialogs); }},
        {TPageId::FzFrm, [&context] { return new TFzFrm(context); }},
        {TPageId::CalibFrm, [&p] { return new TCalibFrm(p.Calibration()); }},
        {TPageId::SetFzFrm,
         [&context, &dialogs, &p] { return new TSetFzFrm(context, dialogs, p.Zero(), p.Flow()); }},
        {TPageId::StabilFrm,
         [&context, &dialogs, &p] { return new TStabilFrm(context, p.Flow(), dialogs); }},
        {TPageId::PoverVFrm,
         [&context, &dialogs, &p] { return new TPoverVFrm(context, p.Volume(), dialogs); }},
        {TPageId::RepFrm,
         [&context, &dialogs, &p, making] { return new TRepFrm(context, p, dialogs, making); }},
        {TPageId::ShiftZFrm, [&context, &p] { return new TShiftZFrm(context, p.Zero()); }},
        {TPageId::ImrFrm, [&context] { return new TImrFrm(context); }},
        {TPageId::IptFrm, [&context, &dialogs] { return new TIptFrm(context, dialogs); }},
        {TPageId::UsiFrm, [&context, &dialogs] { return new TUsiFrm(context, dialogs); }},
        {TPageId::PrizmFrm, [&context, &p] { return PrismPage(context, p); }},
    };
}

}  // namespace trelon::wizard
