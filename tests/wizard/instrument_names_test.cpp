// Every control of the instrument pages and the pulse-outputs dialog is found by its
// component name and read out by an accessible name (the hidden ones too).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "form_set_outs.h"
#include "fz_frm.h"
#include "imr_frm.h"
#include "ipt_frm.h"
#include "prizm_frm.h"
#include "rig_pages.h"
#include "set_fz_frm.h"
#include "usi_frm.h"

namespace trelon::wizard::test {
namespace {

// A line edit whose parent is a combo box is skipped, since it belongs to a combo box that is
// already counted; every other widget type not listed here is ignored.
bool IsControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLabel*>(w) || qobject_cast<const QGroupBox*>(w) ||
           (qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QComboBox*>(w->parent()));
}

TEST(InstrumentPages, EveryControlHasItsNameAndAnAccessibleName) {
    TRigPagesWindow w;
    // A flowmeter is added and its page entered first, so the pages hold the controls they build
    // once a device is bound.
    w.AddFlowmeter();
    w.EnterFlowmeterPage();
    // The outputs dialog is listed as a root of its own beside the pages, and findChildren also
    // returns hidden widgets, so controls out of view are checked too.
    const QWidget* roots[] = {&w.Fz(),  &w.Prizm(), &w.SetFz(), &w.SetFz().OutputsDialog(),
                              &w.Imr(), &w.Ipt(),   &w.Usi()};
    for (const QWidget* root : roots) {
        int controls = 0;
        for (const QWidget* child : root->findChildren<QWidget*>()) {
            if (!IsControl(child)) continue;
            ++controls;
            EXPECT_FALSE(child->objectName().isEmpty())
                << root->objectName().toStdString() << ": " << child->metaObject()->className()
                << " " << child->accessibleName().toStdString();
            EXPECT_FALSE(child->accessibleName().isEmpty()) << child->objectName().toStdString();
        }
        // Requiring at least one control keeps a root whose lookup found nothing from passing the
        // loop without any check.
        EXPECT_GT(controls, 0);
    }
}

}  // namespace
}  // namespace trelon::wizard::test
