// The project setup page: Next follows the two lists' selections through adding and
// removing names, the project in the context follows them, and the lists, the selections
// and the hidden prism flag come from the settings and go back into them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "rig_pages.h"
#include "setup_frm.h"

namespace trelon::wizard::test {
namespace {

// The hint shown while Next is disabled; the first test checks that it comes back once the
// verifier list is emptied again.
const QString kHint = QStringLiteral("Введите фамилию поверителя\rи название рабочего места.");

// The window with the context it shares with the pages.
struct TSetupWindow : TRigPagesWindow {
    using TRigPagesWindow::TRigPagesWindow;
    // Exposes the protected context so the tests can check that the project's verifier and
    // workplace follow the lists.
    TVerificationContext& Context() { return context_; }
};

// The window is held through a pointer so a test can drop it and build another from a settings
// text; lookups go through it each time and so reach the new window.
class SetupFrmPage : public ::testing::Test {
  protected:
    TSetupFrm& Page() { return *w_->Form().PageAs<TSetupFrm>(TPageId::SetupFrm); }
    void Enter() { w_->Form().ShowPage(&Page()); }
    // Only sets the combo box's edit text; nothing enters the list until the matching add button
    // is clicked.
    void Type(const char* list, const QString& text) {
        Child<QComboBox>(Page(), list)->setEditText(text);
    }
    void Click(const char* button) { Child<QPushButton>(Page(), button)->click(); }

    std::unique_ptr<TSetupWindow> w_ = std::make_unique<TSetupWindow>();
};

// Next needs a selection in both lists: a verifier alone, or a workplace equal to the placeholder,
// keeps it off.
TEST_F(SetupFrmPage, NextNeedsAVerifierAndAWorkplace) {
    Enter();
    TMainForm& form = w_->Form();
    EXPECT_FALSE(form.NextEnabled());
    EXPECT_TRUE(form.PrevEnabled());
    EXPECT_EQ(form.Hint(), kHint);

    // The surrounding spaces are trimmed on adding, as the checks of currentText and Verifier show
    // ("Иванов И.И.").
    Type("cbFIO", QStringLiteral("  Иванов И.И. "));
    Click("btnAddFIO");
    EXPECT_FALSE(form.NextEnabled());
    Type("cbPlace", QStringLiteral("МЕСТО"));  // the placeholder is no workplace
    Click("btnAddPlace");
    EXPECT_FALSE(form.NextEnabled());
    Type("cbPlace", QStringLiteral("Стенд 2"));
    Click("btnAddPlace");
    EXPECT_TRUE(form.NextEnabled());
    EXPECT_EQ(form.Hint(), QString());
    EXPECT_EQ(Child<QComboBox>(Page(), "cbFIO")->currentText(), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(w_->Context().Project().Verifier, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(w_->Context().Project().Workplace, QStringLiteral("Стенд 2"));
    EXPECT_TRUE(TRigPagesWindow::SaveScreenshot(form, QStringLiteral("setup_frm.png")));

    // The scripted answers are used in order: the first deletion question gets "no" and the name
    // stays with Next on, the second gets "yes" and empties the list.
    w_->Dialogs.Answers = {false, true};
    Click("btnDelFIO");
    EXPECT_TRUE(form.NextEnabled());
    Click("btnDelFIO");
    // Both clicks ask the same question, so the refused one left the name in place.
    EXPECT_EQ(w_->Dialogs.Questions, QStringList({"Удалить Иванов И.И.?", "Удалить Иванов И.И.?"}));
    EXPECT_FALSE(form.NextEnabled());
    EXPECT_EQ(form.Hint(), kHint);
    EXPECT_EQ(Child<QComboBox>(Page(), "cbFIO")->count(), 0);
    EXPECT_EQ(w_->Context().Project().Verifier, QString());
}

TEST_F(SetupFrmPage, ListsAndThePrismFlagLiveInTheSettings) {
    w_.reset();  // one main window at a time
    // CurFIO counts from zero, so CurFIO=1 selects the second name "Петров"; CurPLACE=0 selects
    // "Стенд 1", and MultiPrizm=1 turns on the per-channel prism.
    w_ = std::make_unique<TSetupWindow>(
        QStringLiteral("[SetupFrm]\nFIOCOUNT=2\nFIO1=Иванов\nFIO2=Петров\nCurFIO=1\nPLACECOUNT=1\n"
                       "PLACE1=Стенд 1\nCurPLACE=0\nMultiPrizm=1\n"));
    Enter();
    TMainForm& form = w_->Form();
    EXPECT_TRUE(form.NextEnabled());
    EXPECT_EQ(Child<QComboBox>(Page(), "cbFIO")->currentText(), QStringLiteral("Петров"));
    EXPECT_EQ(w_->Context().Project().Verifier, QStringLiteral("Петров"));
    EXPECT_TRUE(w_->Context().PrismPerChannel());
    EXPECT_TRUE(form.PrismTabVisible());

    auto* prism = Child<QCheckBox>(Page(), "chkMultiPrizm");
    // The checkbox is hidden, yet its click still switches the context's flag and the form's prism
    // tab.
    EXPECT_TRUE(prism->isHidden());
    prism->click();
    EXPECT_FALSE(w_->Context().PrismPerChannel());
    EXPECT_FALSE(form.PrismTabVisible());

    // The new name goes to the front and becomes current: after saving, FIO1 is "Сидоров",
    // "Петров" moves to FIO3 and CurFIO is 0.
    Type("cbFIO", QStringLiteral("Сидоров"));
    Click("btnAddFIO");
    // Each expected line is looked for as a substring of the saved file, so the order and other
    // keys do not matter.
    form.SaveAllSettings();
    const QString saved = w_->ReadSettingsFile();
    for (const char* line : {"FIOCOUNT=3", "FIO1=Сидоров", "FIO3=Петров", "CurFIO=0",
                             "PLACE1=Стенд 1", "MultiPrizm=0"})
        EXPECT_TRUE(saved.contains(QString::fromUtf8(line))) << line;
}

}  // namespace
}  // namespace trelon::wizard::test
