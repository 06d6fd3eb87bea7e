/*
 * Builds the server's main window: a splitter with a tree of nodes on the left and a view area on
 * the right, a status panel, three menus and an optional tray icon. The tree is filled from a
 * static table whose entries name their parent by caption, and each node keeps its view type in a
 * data role. Choosing a node deletes the frame in the view area and puts a fresh list frame there,
 * set up for that type. The tray icon and the show/hide action share one toggle, and closing the
 * window only hides it.
 */
#include "server_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "server_views.h"

namespace trelon {

namespace {

// Used both as the window title and as the tray icon's tooltip.
const QString kTitle = QStringLiteral("Trelon Server");

// Parent is matched by caption against items already in the tree, so an entry naming a parent must
// come after that parent's own entry.
struct TNode {
    const char* Caption;
    const char* Parent;  // nullptr: a root node
    uint8_t ViewType;
};

// "Diag" carries kDiagView (6), which is above kExchangeView, so choosing it leaves the view area
// empty; the other roots use kNamesView.
constexpr TNode kNodes[] = {
    {"Журнал", nullptr, kNamesView},           {"Действий", "Журнал", kActionsView},
    {"Ввода/вывода", "Журнал", kExchangeView}, {"Мастеры", nullptr, kNamesView},
    {"Транспорты", nullptr, kNamesView},       {"Diag", nullptr, kDiagView},
};

// The data role where each node keeps its view type, read back by ViewTypeOf.
constexpr int kViewTypeRole = Qt::UserRole;

}  // namespace

TServerForm::TServerForm(QWidget* parent)
    : QMainWindow(parent),
      tree_(new QTreeWidget),
      viewArea_(new QWidget),
      showHideA_(new QAction(this)) {
    setWindowTitle(kTitle);
    resize(522, 331);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setHandleWidth(4);
    splitter->setChildrenCollapsible(false);
    tree_->setHeaderHidden(true);
    tree_->setIndentation(19);
    splitter->addWidget(tree_);
    auto* areaLayout = new QVBoxLayout(viewArea_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    splitter->addWidget(viewArea_);
    splitter->setStretchFactor(1, 1);
    // The width is still the 522 set above, so with a handle of 4 the tree gets 145 and the view
    // area 522 - 145 - 4 = 373.
    splitter->setSizes({145, width() - 145 - splitter->handleWidth()});
    setCentralWidget(splitter);

    // An empty label of fixed width that keeps a panel at the left of the status bar.
    auto* panel = new QLabel;
    panel->setFixedWidth(100);
    statusBar()->addWidget(panel);

    showHideA_->setObjectName(QStringLiteral("ShowHideFormA"));
    // The tray icon's activation also goes through this action, so the menu-less window and the
    // tray share one toggle.
    connect(showHideA_, &QAction::triggered, this, &TServerForm::ToggleShown);
    BuildMenus();
    BuildTree();
    // Only the new current item is passed on; SelectNode deletes the previous frame itself, so the
    // old item is not needed.
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { SelectNode(node); });
}

TServerForm::~TServerForm() = default;

void TServerForm::BuildMenus() {
    // Captions are UTF-8 text, object names plain Latin-1.
    auto add = [this](QMenu* menu, const char* objectName, const char* caption) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(objectName));
        return a;
    };
    QMenu* control = menuBar()->addMenu(QStringLiteral("&Управление"));
    connect(add(control, "ExitA", "Выход"), &QAction::triggered, this, &TServerForm::ExitRequested);
    // Logging is switched by the log keeper's own settings; these stay disabled.
    QMenu* logs = menuBar()->addMenu(QStringLiteral("&Журналы"));
    add(logs, "KeepLogA", "Вести журнал")->setEnabled(false);
    add(logs, "ClearLogA", "Очистить журналы")->setEnabled(false);
    QMenu* help = menuBar()->addMenu(QStringLiteral("?"));
    add(help, "AboutA", "Версия...")->setEnabled(false);
}

void TServerForm::BuildTree() {
    for (const TNode& n : kNodes) {
        QTreeWidgetItem* node = nullptr;
        // For a child, findItems searches the tree for the parent's caption and the first match
        // becomes the parent.
        if (n.Parent) {
            auto parents = tree_->findItems(QString::fromUtf8(n.Parent), Qt::MatchExactly);
            node = new QTreeWidgetItem(parents.value(0));
        } else {
            node = new QTreeWidgetItem(tree_);
        }
        node->setText(0, QString::fromUtf8(n.Caption));
        node->setData(0, kViewTypeRole, n.ViewType);
    }
    tree_->expandAll();
}

uint8_t TServerForm::ViewTypeOf(const QTreeWidgetItem* node) {
    // A null node, as when the current item is cleared, maps to kDiagView, so SelectNode then
    // leaves the area empty.
    return node ? uint8_t(node->data(0, kViewTypeRole).toUInt()) : kDiagView;
}

// A fresh, empty view each time a node is chosen; types without a list leave the area empty.
void TServerForm::SelectNode(QTreeWidgetItem* node) {
    // The lock is held across deleting the old frame and installing the new one; being recursive,
    // it lets the same thread take it again without deadlock.
    std::lock_guard lock(frameLock_);
    // current_ is set to null at once, so an early return below leaves no dangling pointer to the
    // deleted frame.
    delete current_;
    current_ = nullptr;
    const uint8_t type = ViewTypeOf(node);
    // Types 0 to 2 get a list; any larger type, such as kDiagView, leaves current_ null.
    if (type > kExchangeView) return;
    auto* view = new TLVServerFrame(viewArea_);
    view->SetupColumns(type);
    viewArea_->layout()->addWidget(view);
    current_ = view;
}

bool TServerForm::ShowTrayIcon() {
    // A second call makes no second icon and returns true; without a tray host it returns false
    // and leaves tray_ null.
    if (tray_ || !QSystemTrayIcon::isSystemTrayAvailable()) return tray_ != nullptr;
    tray_ = new QSystemTrayIcon(windowIcon(), this);
    tray_->setToolTip(kTitle);
    tray_->setContextMenu(new QMenu(this));  // deliberately empty
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // A single click or a double click toggles the window through the shared action.
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            showHideA_->trigger();
    });
    tray_->show();
    return true;
}

void TServerForm::ToggleShown() {
    if (isVisible()) {
        hide();
        return;
    }
    show();
    // Raising and activating bring a window shown from the tray in front of others.
    raise();
    activateWindow();
}

// The window never closes: a close request only hides it, and the server goes on serving.
// The end comes from "Выход", a signal or the session's end, none of which passes here.
void TServerForm::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window and the application alive.
    event->ignore();
    hide();
}

// Bottom right of the screen (where the window system lets a program place its windows).
void TServerForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and
    // keep their place; only shows made by the program move the window.
    if (event->spontaneous() || !screen()) return;
    const QRect s = screen()->geometry();
    // Example: on a 1920 by 1080 screen at the origin, the 522 by 331 window goes to (1920 - 522 -
    // 10, 1080 - 331 - 40) = (1388, 709).
    move(s.x() + s.width() - width() - 10, s.y() + s.height() - height() - 40);
}

}  // namespace trelon
