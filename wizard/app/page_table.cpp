#include "calib_frm.h"
#include "fz_frm.h"
#include "imr_frm.h"
#include "ipt_frm.h"
#include "pages.h"
#include "pover_v_frm.h"
#include "prizm_frm.h"
#include "rep_frm.h"
#include "set_fz_frm.h"
#include "setup_frm.h"
#include "shift_z_frm.h"
#include "stabil_frm.h"
#include "sys_frm.h"
#include "usi_frm.h"

namespace trelon::wizard {

namespace {
template <class T>
TPageFactory Make() {
    return [] { return new T; };
}
}  // namespace

TPageTable ProgramPages(TVerificationContext& context, TVerificationRecords& records,
                        TOperatorDialogs& dialogs) {
    return {
        {TPageId::SysFrm, Make<TSysFrm>()},
        {TPageId::SetupFrm, Make<TSetupFrm>()},
        {TPageId::FzFrm, [&context] { return new TFzFrm(context); }},
        {TPageId::CalibFrm,
         [&context, &records, &dialogs] { return new TCalibFrm(context, records, dialogs); }},
        {TPageId::SetFzFrm, [&context, &dialogs] { return new TSetFzFrm(context, dialogs); }},
        {TPageId::StabilFrm,
         [&context, &records, &dialogs] { return new TStabilFrm(context, records, dialogs); }},
        {TPageId::PoverVFrm,
         [&context, &records, &dialogs] { return new TPoverVFrm(context, records, dialogs); }},
        {TPageId::RepFrm, Make<TRepFrm>()},
        {TPageId::ShiftZFrm,
         [&context, &records, &dialogs] { return new TShiftZFrm(context, records, dialogs); }},
        {TPageId::ImrFrm, [&context] { return new TImrFrm(context); }},
        {TPageId::IptFrm, [&context, &dialogs] { return new TIptFrm(context, dialogs); }},
        {TPageId::UsiFrm, [&context, &dialogs] { return new TUsiFrm(context, dialogs); }},
        {TPageId::PrizmFrm, [&context] { return new TPrizmFrm(context); }},
    };
}

}  // namespace trelon::wizard
