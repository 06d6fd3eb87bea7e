/*
 * Displays a TCurrentCalibrationRun held by reference. The page's buttons call into the run to
 * read the slots, change a slot type, calibrate, stop or read back, and the run's signals fill the
 * page with slot types, point values and statuses, progress and busy state. UpdateEnabled decides
 * what is enabled from the run's busy state together with the last ControlsEnabled flag.
 * Navigation and hint changes reach the main form only while this page is current. BuildControls
 * must run before the connections, which use progress_, btnStop_ and the point widgets.
 */
#include "calib_frm.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls.h"
#include "current_calibration.h"
#include "main_form.h"
#include "point_progress.h"
#include "value_text.h"

namespace trelon::wizard {

namespace {

// The position of each name is its button id in the slot's group, and that id is the slot type
// value passed to ShowSlots and ChangeSlotType.
const QString kSlotTypeNames[] = {QStringLiteral("Пустой"), QStringLiteral("Универсальный выход"),
                                  QStringLiteral("Токовый"), QStringLiteral("Дискретный")};

// Indexed("rbSlot", 1, "Type2") gives "rbSlot1Type2".
std::string Indexed(const char* prefix, int number, const char* suffix = "") {
    return prefix + std::to_string(number) + suffix;
}

}  // namespace

TCalibFrm::TCalibFrm(TCurrentCalibrationRun& run, QWidget* parent) : TBaseFrame(parent), run_(run) {
    SetFrameName(QStringLiteral("Periphery setup"));
    SetCaption(QStringLiteral("Настройка периферии"));
    BuildControls();
    connect(&run, &TCurrentCalibrationRun::SlotsShown, this, &TCalibFrm::ShowSlots);
    connect(&run, &TCurrentCalibrationRun::ControlsEnabled, this, [this](bool enabled) {
        groupsEnabled_ = enabled;
        UpdateEnabled();
    });
    connect(&run, &TCurrentCalibrationRun::PointsCleared, this, &TCalibFrm::ShowPointsCleared);
    connect(&run, &TCurrentCalibrationRun::PointMeasured, this, [this](int point, double current) {
        // point is used directly as an index into the four value fields.
        pointValues_[size_t(point)]->setText(DecimalText(current));
    });
    connect(
        &run, &TCurrentCalibrationRun::PointStatus, this,
        [this](int point, const QString& text) { pointStatuses_[size_t(point)]->setText(text); });
    connect(&run, &TProcedure::ProgressChanged, progress_, &TPointProgress::Show);
    connect(&run, &TProcedure::BusyChanged, this, &TCalibFrm::UpdateEnabled);
    // Stop is enabled only while the run is running.
    connect(&run, &TProcedure::RunningChanged, btnStop_, &QWidget::setEnabled);
    connect(&run, &TProcedure::NavigationChanged, this, &TCalibFrm::ShowNavigation);
    connect(&run, &TProcedure::HintChanged, this, &TCalibFrm::ShowHint);
    // Type 0 checks "Пустой" in both groups, and current slot 0 hides both calibrate buttons and
    // the points group.
    ShowSlots(0, 0, 0);
    // groupsEnabled_ starts false, so the slot groups stay disabled until the run sends
    // ControlsEnabled.
    UpdateEnabled();
}

void TCalibFrm::BuildControls() {
    btnReadSlots_ =
        Named(new QPushButton(QStringLiteral("Считать информацию о слотах"), this), "btnReadSlots");
    auto* slotRow = new QHBoxLayout;
    for (int slot = 0; slot < 2; ++slot) slotRow->addWidget(BuildSlotGroup(slot));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnReadSlots_);
    for (int slot = 0; slot < 2; ++slot) {
        btnCalibrate_[size_t(slot)] = Named(
            new QPushButton(QStringLiteral("Калибровка токового выхода %1").arg(slot + 1), this),
            Indexed("btnCalibrate", slot + 1).c_str());
        buttons->addWidget(btnCalibrate_[size_t(slot)]);
        // Both buttons start the same run; ShowSlots shows only the button of the current slot.
        connect(btnCalibrate_[size_t(slot)], &QPushButton::clicked, this, [this] { RunAuto(); });
    }
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(slotRow);
    layout->addLayout(buttons);
    layout->addWidget(BuildPoints());
    layout->addStretch(1);
    connect(btnReadSlots_, &QPushButton::clicked, this, [this] { run_.ReadSlotInfo(); });
}

QGroupBox* TCalibFrm::BuildSlotGroup(int slot) {
    auto* group =
        Named(new QGroupBox(QStringLiteral("Тип дополнительного слота %1").arg(slot + 1), this),
              Indexed("rgSlot", slot + 1).c_str());
    auto* buttons = new QButtonGroup(group);
    auto* layout = new QVBoxLayout(group);
    for (int type = 0; type < int(std::size(kSlotTypeNames)); ++type) {
        auto* button = new QRadioButton(kSlotTypeNames[type], group);
        NameControl(button,
                    Indexed("rbSlot", slot + 1, ("Type" + std::to_string(type)).c_str()).c_str());
        // The id is the type index, so idClicked hands the type straight to ChangeSlotType.
        buttons->addButton(button, type);
        layout->addWidget(button);
    }
    connect(buttons, &QButtonGroup::idClicked, this,
            [this, slot](int type) { run_.ChangeSlotType(slot, type); });
    slotGroups_[size_t(slot)] = group;
    slotTypes_[size_t(slot)] = buttons;
    return group;
}

QGroupBox* TCalibFrm::BuildPoints() {
    gbPoints_ = Named(new QGroupBox(QStringLiteral("Токовый слот"), this), "gbPoints");
    auto* grid = new QGridLayout(gbPoints_);
    for (int point = 0; point < 4; ++point) {
        const QString caption = TCurrentCalibrationRun::PointText(point) + QStringLiteral(" мА");
        auto* value = Named(new QLineEdit(gbPoints_), Indexed("edtPoint", point).c_str(), caption);
        value->setReadOnly(true);
        auto* label = new QLabel(caption, gbPoints_);
        label->setBuddy(value);
        auto* status = Named(new QLabel(gbPoints_), Indexed("lblPoint", point, "Status").c_str(),
                             caption + QStringLiteral(": запись"));
        grid->addWidget(label, point, 0);
        grid->addWidget(value, point, 1);
        grid->addWidget(status, point, 2);
        pointValues_[size_t(point)] = value;
        pointStatuses_[size_t(point)] = status;
    }
    progress_ = Named(new TPointProgress(gbPoints_), "pbPoint", QStringLiteral("Точка"));
    btnStop_ = Named(new QPushButton(QStringLiteral("Стоп"), gbPoints_), "btnStop");
    btnStop_->setEnabled(false);
    btnReadBack_ = Named(new QPushButton(QStringLiteral("R"), gbPoints_), "btnReadBack",
                         QStringLiteral("Считать калибровочные токи"));
    // The button's text is only "R", so its accessible name serves as the tooltip.
    btnReadBack_->setToolTip(btnReadBack_->accessibleName());
    // The progress spans all three columns below the four point rows.
    grid->addWidget(progress_, 4, 0, 1, 3);
    grid->addWidget(btnStop_, 5, 0);
    grid->addWidget(btnReadBack_, 5, 2);
    connect(btnStop_, &QPushButton::clicked, this, [this] { run_.Stop(); });
    connect(btnReadBack_, &QPushButton::clicked, this, [this] { run_.ReadBack(); });
    return gbPoints_;
}

void TCalibFrm::ShowSlots(int type1, int type2, int currentSlot) {
    const int types[] = {type1, type2};
    for (size_t slot = 0; slot < 2; ++slot) {
        // Checking a button does not run the group's click.
        if (QAbstractButton* button = slotTypes_[slot]->button(types[slot])) {
            button->setChecked(true);
        } else if (QAbstractButton* checked = slotTypes_[slot]->checkedButton()) {
            // An exclusive group refuses to uncheck its last checked button, so exclusivity is
            // lifted for the uncheck. A type with no button thus leaves no button checked.
            slotTypes_[slot]->setExclusive(false);
            checked->setChecked(false);
            slotTypes_[slot]->setExclusive(true);
        }
        // Current slot 1 shows the first calibrate button, 2 the second, and 0 neither.
        btnCalibrate_[slot]->setVisible(currentSlot == int(slot) + 1);
    }
    gbPoints_->setVisible(currentSlot != 0);
}

void TCalibFrm::ShowPointsCleared() {
    for (size_t point = 0; point < 4; ++point) {
        pointValues_[point]->clear();
        pointStatuses_[point]->clear();
    }
}

void TCalibFrm::UpdateEnabled() {
    const bool idle = !run_.IsBusy();
    // The slot groups need both the run's permission and an idle run; the other buttons need only
    // an idle run.
    for (QGroupBox* group : slotGroups_) group->setEnabled(groupsEnabled_ && idle);
    for (QPushButton* button : btnCalibrate_) button->setEnabled(idle);
    btnReadSlots_->setEnabled(idle);
    btnReadBack_->setEnabled(idle);
}

void TCalibFrm::ShowNavigation(bool prev, bool next) {
    TMainForm* form = MainForm();
    // Ignored while another page is current; Enter applies navigation again on arrival.
    if (!form || form->CurrentPage() != this) return;
    form->SetPrevEnabled(prev);
    form->SetNextEnabled(next);
}

void TCalibFrm::ShowHint(const QString& hint) {
    if (TMainForm* form = MainForm(); form && form->CurrentPage() == this) form->SetHint(hint);
}

void TCalibFrm::Enter(QWidget* container) {
    TBaseFrame::Enter(container);
    // The slots are read on every entry, and calibration starts automatically only while the run
    // is not done.
    run_.ReadSlotInfo();
    if (!run_.IsDone()) run_.RunAuto();
    // Prev is always enabled, and Next only once the run is done.
    ShowNavigation(true, run_.IsDone());
}

bool TCalibFrm::IsDone() const {
    return run_.IsDone();
}

bool TCalibFrm::RunAuto() {
    return run_.RunAuto();
}

// Forgets the run's queries on the removed link.
void TCalibFrm::DeviceRemoved(QObject* link) {
    run_.ForgetQueries(link);
}

void TCalibFrm::StopWork() {
    run_.Stop();
}

}  // namespace trelon::wizard
