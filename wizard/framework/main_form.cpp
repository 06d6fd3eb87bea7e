/*
 * Builds the main window and drives its page navigation. The wizard pages all sit in one stack on
 * the first tab, and a hidden list holds their order. Prev/Next, ShowPage and the list row choose
 * which page SwitchToSelected enters, while the Imr, Ipt and Usi pages are entered when their tab
 * is shown. Page-switch events and the window's close are both deferred through waits_ until no
 * wait is running. g_mainForm makes the window reachable through MainForm() for exactly the
 * window's lifetime.
 */
#include "main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "about_box.h"
#include "base_frame.h"
#include "config_form.h"
#include "controls.h"
#include "log_frame.h"
#include "page_messages.h"
#include "run_note.h"
#include "ver_info.h"
#include "working_mode.h"

namespace trelon::wizard {

namespace {
TMainForm* g_mainForm = nullptr;

QWidget* NewTab(QWidget* parent, const char* name, const QString& caption) {
    auto* tab = Named(new QWidget(parent), name, caption);
    new QVBoxLayout(tab);
    return tab;
}
}  // namespace

TMainForm* MainForm() {
    return g_mainForm;
}

// With timeScale 10 the title is the product title followed by " — ускоренный прогон ×10". At
// exactly 1.0 it is the product title alone.
QString MainWindowTitle(double timeScale) {
    QString title = QString::fromLatin1(kProductTitle);
    // An accelerated run must never pass for a real verification.
    if (timeScale != 1.0) title += QStringLiteral(" — ускоренный прогон ×%1").arg(timeScale);
    return title;
}

TMainForm::TMainForm(const TPageTable& pages, TMainFormOptions options, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      options_(std::move(options)) {
    // Set before any page is created, so page constructors and the settings loaded below can
    // already reach the window through MainForm().
    g_mainForm = this;
    TWaitTracker::SetMain(&waits_);
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(MainWindowTitle(options_.TimeScale));
    // Order matters: the stack and tab layouts must exist before CreatePages puts pages into them,
    // and the settings load only once every page exists.
    BuildControls();
    BuildMenus();
    CreatePages(pages);
    LoadAllSettings();
}

TMainForm::~TMainForm() {
    // Pages being destroyed must not reach a half-destroyed window.
    g_mainForm = nullptr;
    TWaitTracker::SetMain(nullptr);
}

void TMainForm::BuildControls() {
    actPrev_ = new QAction(QStringLiteral("<< Предыдущий"), this);
    actPrev_->setObjectName(QStringLiteral("ActPrev"));
    actPrev_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    actNext_ = new QAction(QStringLiteral("Cледующий >>"), this);  // the first letter is Latin
    actNext_->setObjectName(QStringLiteral("actNext"));
    actNext_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // Both actions start disabled until a page enables them. Adding them to the window makes their
    // Ctrl+P and Ctrl+N shortcuts work anywhere in it.
    for (QAction* a : {actPrev_, actNext_}) {
        a->setEnabled(false);
        addAction(a);
    }
    connect(actPrev_, &QAction::triggered, this, [this] { Navigate(-1); });
    connect(actNext_, &QAction::triggered, this, [this] { Navigate(+1); });

    auto* central = Named(new QWidget(this), "pnlMain", QStringLiteral("Metrovik"));
    lbFrame_ = Named(new QListWidget(central), "lbFrame", QStringLiteral("Страницы"));
    // The list stays hidden but still holds the current row that Navigate, ShowPage and
    // SwitchToSelected work from.
    lbFrame_->setVisible(false);
    pgc_ = Named(new QTabWidget(central), "PgC", QStringLiteral("Страницы мастера"));
    pnlFrame_ = Named(new QStackedWidget(pgc_), "pnlFrame", QStringLiteral("Поверка"));
    // This blank widget is stack index 0, and SwitchToSelected returns to it before entering the
    // next page.
    pnlFrame_->addWidget(new QWidget(pnlFrame_));  // shown while no page is current
    pnlFrame_->setMinimumSize(760, 480);
    tsImr_ = NewTab(pgc_, "tsImr", QStringLiteral("ИМР"));
    tsIpt_ = NewTab(pgc_, "tsIpt", QStringLiteral("ИПТ"));
    tsUsi_ = NewTab(pgc_, "tsUsi", QStringLiteral("УСИ"));
    tsPrizm_ = NewTab(pgc_, "tsPrizm", QStringLiteral("Призмы"));
    tsLog_ = NewTab(pgc_, "tsLog", QStringLiteral("Лог"));
    // The stack is added first, so it is tab 0, which SetMainTabCaption and ActivateMainTab rely
    // on. Each tab's text is the accessible name that Named gave it.
    for (QWidget* tab :
         {static_cast<QWidget*>(pnlFrame_), tsImr_, tsIpt_, tsUsi_, tsPrizm_, tsLog_})
        pgc_->addTab(tab, tab->accessibleName());
    SetPrismTabVisible(false);
    connect(pgc_, &QTabWidget::currentChanged, this, &TMainForm::TabShown);

    auto* splitter = Named(new QSplitter(central), "Splitter1", QStringLiteral("Разделитель"));
    splitter->addWidget(lbFrame_);
    splitter->addWidget(pgc_);

    auto* prev = Named(new QPushButton(actPrev_->text(), central), "btnPrev");
    auto* next = Named(new QPushButton(actNext_->text(), central), "BtnNext");
    next->setDefault(true);
    next->setToolTip(QStringLiteral("[CTRL+N]"));
    BindButton(prev, actPrev_);
    BindButton(next, actNext_);
    lblHint_ = Named(new QLabel(QStringLiteral("Нажмите кнопку \"следующий\""), central), "lblHint",
                     QStringLiteral("Подсказка"));
    lblHint_->setAlignment(Qt::AlignCenter);
    lblHint_->setWordWrap(true);
    QFont bold = lblHint_->font();
    bold.setBold(true);
    lblHint_->setFont(bold);
    QPalette palette = lblHint_->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    lblHint_->setPalette(palette);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(prev);
    bottom->addWidget(lblHint_, 1);
    bottom->addWidget(next);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    setCentralWidget(central);

    NameControl(statusBar(), "SB", QStringLiteral("Строка состояния"));
    statusBar()->setSizeGripEnabled(false);
    sbPanel_ = Named(new QLabel(statusBar()), "SBPanel0", QStringLiteral("Состояние"));
    sbPanel_->setMinimumWidth(50);
    statusBar()->addWidget(sbPanel_, 1);
    // An accelerated run says so in the window too, where every screenshot shows it.
    if (options_.TimeScale != 1.0) {
        auto* note = Named(new QLabel(RunNote(options_.TimeScale), statusBar()), "SBRunNote",
                           QStringLiteral("Ускоренный прогон"));
        SetTextColor(note, Qt::red);
        statusBar()->addPermanentWidget(note);
    }

    // The window takes the size of its contents and the operator does not resize it.
    this->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TMainForm::BuildMenus() {
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    menuBar()->setAccessibleName(QStringLiteral("Главное меню"));
    // Each item's slot runs with the window as the connection context, so the connection ends when
    // the window is destroyed.
    auto addItem = [this](QMenu* menu, const char* name, const QString& text, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    auto addMenu = [this](const char* name, const QString& title) {
        return Named(menuBar()->addMenu(title), name, title);
    };
    QMenu* main = addMenu("mnuMain", QStringLiteral("Главная"));
    addItem(main, "miSaveSettings", QStringLiteral("Сохранить настройки"),
            [this] { SaveAllSettings(); });
    actLoadSettings_ = addItem(main, "miLoadSettings", QStringLiteral("Загрузить настройки"),
                               [this] { LoadAllSettings(); });
    main->addSeparator();
    addItem(main, "miExit", QStringLiteral("Выход"), [this] { close(); });
    QMenu* settings = addMenu("mnuSettings", QStringLiteral("Настройки"));
    addItem(settings, "miParams", QStringLiteral("Параметры"), [this] { ShowParameters(); });
    QMenu* help = addMenu("mnuHelp", QStringLiteral("?"));
    addItem(help, "miAbout", QStringLiteral("О программе"), [this] { ShowAbout(); });
}

// Builds one page from its factory in the table. A missing entry, an empty factory or a null
// result throws std::logic_error naming the id as a number. Every page starts in the main stack
// and in pages_, whatever tab it ends on.
TBaseFrame* TMainForm::CreatePage(const TPageTable& table, TPageId id) {
    auto it = table.find(id);
    TBaseFrame* page = it != table.end() && it->second ? it->second() : nullptr;
    if (!page) throw std::logic_error("the page table has no page " + std::to_string(int(id)));
    // Wizard pages live in the main tab's stack; tab pages move to their tab.
    pnlFrame_->addWidget(page);
    pages_[id] = page;
    return page;
}

void TMainForm::AddToList(const QString& text, TBaseFrame* page) {
    pageList_.emplace_back(text, page);
    lbFrame_->addItem(text);
}

void TMainForm::PutOnTab(TBaseFrame* page, QWidget* tab) {
    tab->layout()->addWidget(page);
    page->show();  // the stack it came from had hidden it; its tab shows it from now on
}

// The list order is fixed here: SysFrm, SetupFrm, FzFrm, CalibFrm, SetFzFrm, StabilFrm, PoverVFrm,
// RepFrm. SetupFrm is created first yet listed second.
void TMainForm::CreatePages(const TPageTable& table) {
    TBaseFrame* setup = CreatePage(table, TPageId::SetupFrm);
    // initialized_ stays false until every page exists and the first page has been entered. Until
    // then SetNextEnabled and SetPrevEnabled return without effect.
    initialized_ = false;
    TBaseFrame* sys = CreatePage(table, TPageId::SysFrm);
    AddToList(sys->GetCaption(), sys);
    AddToList(setup->GetCaption(), setup);
    current_ = sys;

    PutOnTab(CreatePage(table, TPageId::ImrFrm), tsImr_);
    PutOnTab(CreatePage(table, TPageId::IptFrm), tsIpt_);
    PutOnTab(CreatePage(table, TPageId::UsiFrm), tsUsi_);
    // The log page is built here rather than from the table, so LogPage() does not depend on what
    // the table holds.
    logFrm_ = new TLogFrm;
    PutOnTab(logFrm_, tsLog_);
    PutOnTab(CreatePage(table, TPageId::PrizmFrm), tsPrizm_);

    for (TPageId id : {TPageId::FzFrm, TPageId::CalibFrm, TPageId::SetFzFrm}) {
        TBaseFrame* page = CreatePage(table, id);
        AddToList(page->GetCaption(), page);
    }
    // ShiftZFrm gets no list row, so Prev/Next never reach it; other code gets it through Page().
    CreatePage(table, TPageId::ShiftZFrm);
    TBaseFrame* stabil = CreatePage(table, TPageId::StabilFrm);
    AddToList(stabil->GetCaption(), stabil);
    // These two rows use fixed texts instead of the page caption.
    AddToList(QStringLiteral("PoverVFrm"), CreatePage(table, TPageId::PoverVFrm));
    AddToList(QStringLiteral("RepFrm"), CreatePage(table, TPageId::RepFrm));

    // Row 0 is SysFrm, the same page current_ already points to.
    lbFrame_->setCurrentRow(0);
    SwitchToSelected();
    ActivateMainTab();
    initialized_ = true;
}

void TMainForm::SwitchToSelected() {
    int row = lbFrame_->currentRow();
    // A row outside the list, such as -1 with nothing selected, changes nothing. The chosen page
    // receives the stack as its host through Enter.
    if (row < 0 || row >= int(pageList_.size())) return;
    pnlFrame_->setCurrentIndex(0);  // the page that was current is no longer shown
    current_ = pageList_[size_t(row)].second;
    current_->Enter(pnlFrame_);
}

// Moves one row and clamps at both ends. With the eight rows built by CreatePages, Next on row 7
// stays on row 7 and still re-enters that page through SwitchToSelected.
void TMainForm::Navigate(int step) {
    int row = lbFrame_->currentRow();
    if (step > 0 && row < int(pageList_.size()) - 1) ++row;
    if (step < 0 && row > 0) --row;
    lbFrame_->setCurrentRow(row);
    SwitchToSelected();
}

void TMainForm::ShowPage(TBaseFrame* page) {
    if (!page) return;
    // The instrument pages live on their own tabs, so showing one means switching tabs. Its Enter
    // then comes from TabShown through currentChanged, which Qt emits only when the current tab
    // actually changes.
    const std::pair<TPageId, QWidget*> tabs[] = {
        {TPageId::ImrFrm, tsImr_}, {TPageId::IptFrm, tsIpt_}, {TPageId::UsiFrm, tsUsi_}};
    for (const auto& [id, tab] : tabs)
        if (pages_.count(id) && pages_.at(id) == page) {
            pgc_->setCurrentWidget(tab);
            return;
        }
    // A wizard page is selected in the list and entered. A page found in neither place is ignored.
    for (size_t row = 0; row < pageList_.size(); ++row)
        if (pageList_[row].second == page) {
            lbFrame_->setCurrentRow(int(row));
            SwitchToSelected();
            return;
        }
}

// Only the Imr, Ipt and Usi tabs enter their page when shown; the main, prism and log tabs do
// nothing here.
void TMainForm::TabShown(int index) {
    QWidget* tab = pgc_->widget(index);
    const std::pair<TPageId, QWidget*> tabs[] = {
        {TPageId::ImrFrm, tsImr_}, {TPageId::IptFrm, tsIpt_}, {TPageId::UsiFrm, tsUsi_}};
    for (const auto& [id, t] : tabs)
        if (t == tab && pages_.count(id)) pages_.at(id)->Enter(tab);
}

void TMainForm::SetNextEnabled(bool enabled) {
    if (!initialized_) return;
    nextEnabled_ = enabled;
    actNext_->setEnabled(enabled);
}

void TMainForm::SetPrevEnabled(bool enabled) {
    if (!initialized_) return;
    prevEnabled_ = enabled;
    actPrev_->setEnabled(enabled);
}

void TMainForm::SetHint(const QString& text) {
    lblHint_->setText(text);
}

QString TMainForm::Hint() const {
    return lblHint_->text();
}

void TMainForm::SetStatusText(const QString& text) {
    sbPanel_->setText(text);
}

QString TMainForm::StatusText() const {
    return sbPanel_->text();
}

void TMainForm::SetMainTabCaption(const QString& caption) {
    pgc_->setTabText(0, caption);
}

void TMainForm::ActivateMainTab() {
    pgc_->setCurrentIndex(0);
}

// Relies on list row n and pageList_[n] being the same page, which AddToList keeps true by
// appending to both. Pages whose IsAuto is true are shown bold.
void TMainForm::RefreshPageList() {
    for (size_t row = 0; row < pageList_.size(); ++row) {
        QListWidgetItem* item = lbFrame_->item(int(row));
        QFont font = item->font();
        font.setBold(pageList_[row].second->IsAuto());
        item->setFont(font);
    }
}

void TMainForm::SetPrismTabVisible(bool visible) {
    // The prism tab keeps its index while hidden, so indexOf finds it in both states.
    pgc_->setTabVisible(pgc_->indexOf(tsPrizm_), visible);
}

bool TMainForm::PrismTabVisible() const {
    return pgc_->isTabVisible(pgc_->indexOf(tsPrizm_));
}

QStringList TMainForm::PageListTexts() const {
    QStringList texts;
    for (const auto& entry : pageList_) texts << entry.first;
    return texts;
}

int TMainForm::SelectedIndex() const {
    return lbFrame_->currentRow();
}

void TMainForm::ShowParameters() {
    // The dialog is created on first use and then reused. It edits params_ in place, and exec
    // blocks until it closes.
    if (!configForm_) configForm_ = new TConfigForm(params_, this);
    configForm_->exec();
}

void TMainForm::ShowAbout() {
    ShowAboutBox(this);
}

bool TMainForm::event(QEvent* event) {
    // Maps each custom page-switch event type to the page it shows; all other events go to the
    // base class.
    const std::pair<int, TPageId> messages[] = {{pmShowStabil, TPageId::StabilFrm},
                                                {pmShowSysFrm, TPageId::SysFrm},
                                                {pmShowPoverV, TPageId::PoverVFrm},
                                                {pmShowRep, TPageId::RepFrm}};
    for (const auto& [type, id] : messages)
        if (event->type() == type) {
            // A page switch asked for inside a wait (a run's last steps) must not start the
            // next page's run nested in it: it waits until control is back in the main loop.
            waits_.RunWhenIdle([this, page = pages_.at(id)] { ShowPage(page); });
            return true;
        }
    return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Centres the window on its screen only on the first show, so later shows keep wherever the
    // operator moved it.
    if (centred_) return;
    centred_ = true;
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The first request is refused and starts the deferred close. FinishClose then sets
    // closeAllowed_ and calls close() again, and that call reaches the base class.
    if (closeAllowed_) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The close runs from the event loop once no page is inside a wait: the waiting code
    // still uses what the close would tear down. Further requests meanwhile are ignored.
    event->ignore();
    if (closing_) return;
    closing_ = true;
    // Every page is told to stop its work before the close is scheduled.
    for (const auto& [id, page] : pages_) page->StopWork();
    waits_.RunWhenIdle([this] { FinishClose(); });
}

void TMainForm::FinishClose() {
    SaveAllSettings();
    ReturnFlowmeterToWorkingMode();
    closeAllowed_ = true;
    close();
    closeAllowed_ = false;
    closing_ = false;
}

void TMainForm::ReturnFlowmeterToWorkingMode() {
    // Only an FzFrm page that implements TWorkingModeControl is switched; any other page type
    // skips this step.
    auto* flowmeter = dynamic_cast<TWorkingModeControl*>(pages_.at(TPageId::FzFrm));
    if (!flowmeter) return;
    int mode = 0;
    // Nothing is done when the mode cannot be read or already equals 1.
    if (!flowmeter->ReadMode(mode) || mode == 1) return;
    SetHint(QStringLiteral("Перевод прибора в \"рабочий\" режим..."));
    // A failed write is logged rather than shown, so closing never stops on a message box.
    if (flowmeter->WriteMode(false))
        flowmeter->WaitForMode(false, 20);
    else
        AddLog(QStringLiteral("Команда \"смена режима прибора\" не прошла"));
}

}  // namespace trelon::wizard
