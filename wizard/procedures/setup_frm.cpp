/*
 * The project setup page holds two editable name lists, one for verifiers and one for workplaces,
 * kept in settings_, each with add and remove buttons, plus a hidden checkbox for a prism per
 * channel. Every edit changes settings_, refills the combo box through Show and calls Changed.
 * Changed copies the selected names into the project and, when this is the main form's current
 * page, enables Next only when both lists have a selection. The settings are saved to and loaded
 * from the ini file.
 */
#include "setup_frm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "context.h"
#include "controls.h"
#include "log_frame.h"
#include "main_form.h"
#include "operator_dialogs.h"

namespace trelon::wizard {

namespace {
const QString kNoSelectionHint =
    QStringLiteral("Введите фамилию поверителя\rи название рабочего места.");
}  // namespace

TSetupFrm::TSetupFrm(TVerificationContext& context, TOperatorDialogs& dialogs, QWidget* parent)
    : TBaseFrame(parent), context_(context), dialogs_(dialogs) {
    SetFrameName(QStringLiteral("SetupFrm"));
    SetCaption(QStringLiteral("Настройки проекта"));
    auto* grid = new QGridLayout;
    // Each row describes one list. Box is a reference, so the loop below stores the built combo
    // box into cbFio_ or cbPlace_, and Add and Remove are the member functions its buttons call.
    const struct {
        const char *BoxName, *AddName, *RemoveName;
        QString Caption;
        const TNameListKeys& Keys;
        TNameList& List;
        QComboBox*& Box;
        void (TSetupFrm::*Add)();
        void (TSetupFrm::*Remove)();
    } rows[] = {
        {"cbFIO", "btnAddFIO", "btnDelFIO", QStringLiteral("Поверитель"), kVerifierKeys,
         settings_.Verifiers, cbFio_, &TSetupFrm::AddVerifier, &TSetupFrm::RemoveVerifier},
        {"cbPlace", "btnAddPlace", "btnDelPlace", QStringLiteral("Рабочее место"), kWorkplaceKeys,
         settings_.Workplaces, cbPlace_, &TSetupFrm::AddWorkplace, &TSetupFrm::RemoveWorkplace},
    };
    int row = 0;
    for (const auto& r : rows) {
        r.Box = BuildList(r.BoxName, r.Caption, r.Keys, r.List);
        auto* label = new QLabel(r.Caption, this);
        label->setBuddy(r.Box);
        auto* add = Named(new QPushButton(QStringLiteral("Внести в список"), this), r.AddName);
        auto* remove =
            Named(new QPushButton(QStringLiteral("Удалить из списка"), this), r.RemoveName);
        connect(add, &QPushButton::clicked, this, r.Add);
        connect(remove, &QPushButton::clicked, this, r.Remove);
        grid->addWidget(label, row, 0);
        grid->addWidget(r.Box, row, 1);
        grid->addWidget(add, row, 2);
        // The row advances once per list, after its fourth widget.
        grid->addWidget(remove, row++, 3);
    }
    grid->setColumnStretch(1, 1);
    chkMultiPrizm_ =
        Named(new QCheckBox(QStringLiteral("Использовать на каждый канал по призме"), this),
              "chkMultiPrizm");
    chkMultiPrizm_->setVisible(false);
    connect(chkMultiPrizm_, &QCheckBox::clicked, this, &TSetupFrm::SetPrismPerChannel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(chkMultiPrizm_);
    layout->addStretch(1);
    // Fills the boxes from the default settings until LoadSettings replaces them.
    Show(settings_.Verifiers, cbFio_);
    Show(settings_.Workplaces, cbPlace_);
}

QComboBox* TSetupFrm::BuildList(const char* name, const QString& caption, const TNameListKeys& keys,
                                TNameList& list) {
    auto* box = Named(new QComboBox(this), name, caption);
    box->setEditable(true);
    // Typed text never becomes an item by itself; names enter the list only through the add
    // button.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setPlaceholderText(keys.Placeholder.toString());
    // activated fires only on the operator's choice, not on the programmatic refill in Show.
    connect(box, &QComboBox::activated, this, [this, &list](int index) { Pick(list, index); });
    return box;
}

void TSetupFrm::Add(TNameList& list, QComboBox* box, const TNameListKeys& keys) {
    // When AddName rejects the text, neither the box nor the project changes.
    if (!AddName(list, box->currentText(), keys.Placeholder)) return;
    Show(list, box);
    Changed();
}

void TSetupFrm::Remove(TNameList& list, QComboBox* box) {
    // Removal needs a selected name and the operator's confirmation.
    if (!list.HasSelection() ||
        !dialogs_.Ask(QStringLiteral("Удалить ") + list.SelectedText() + QStringLiteral("?")))
        return;
    RemoveSelectedName(list);
    Show(list, box);
    Changed();
}

void TSetupFrm::Pick(TNameList& list, int index) {
    list.Selected = index;
    Changed();
}

void TSetupFrm::Show(const TNameList& list, QComboBox* box) {
    // Signals are blocked so that clearing and refilling the box does not report changes back to
    // the page.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(list.Items);
    box->setCurrentIndex(list.Selected);
    if (!list.HasSelection()) box->setEditText({});  // the placeholder shows
}

void TSetupFrm::Changed() {
    // The project gets the selected names even when this page is not current.
    context_.Project().Verifier = settings_.Verifiers.SelectedText();
    context_.Project().Workplace = settings_.Workplaces.SelectedText();
    TMainForm* form = MainForm();
    // Next and the hint belong to whichever page is current, so they are touched only for this
    // one.
    if (!form || form->CurrentPage() != this) return;
    const bool both = settings_.BothSelected();
    form->SetNextEnabled(both);
    form->SetHint(both ? QString() : kNoSelectionHint);
}

void TSetupFrm::SetPrismPerChannel(bool on) {
    settings_.PrismPerChannel = on;
    // setChecked does not emit clicked, so keeping the checkbox in step here does not call this
    // method again.
    chkMultiPrizm_->setChecked(on);
    context_.SetPrismPerChannel(on);
    if (TMainForm* form = MainForm()) form->SetPrismTabVisible(on);
}

void TSetupFrm::Enter(QWidget* container) {
    TBaseFrame::Enter(container);
    if (TMainForm* form = MainForm()) form->SetPrevEnabled(true);
    // Sets Next and the hint for the page being entered.
    Changed();
}

void TSetupFrm::SaveSettings(TIniFile& ini) {
    SaveProjectSettings(ini, settings_);
}

void TSetupFrm::LoadSettings(const TIniFile& ini) {
    settings_ = LoadProjectSettings(ini);
    Show(settings_.Verifiers, cbFio_);
    Show(settings_.Workplaces, cbPlace_);
    // Going through SetPrismPerChannel keeps the checkbox, the context and the prism tab in step
    // with the loaded value.
    SetPrismPerChannel(settings_.PrismPerChannel);
    Changed();
}

}  // namespace trelon::wizard
