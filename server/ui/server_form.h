// The server's main window: a tree of log views, the selected view beside it, the menus and
// the tray icon. Made after the server owns its bus name and kept hidden; only the tray icon
// shows it. Everything here runs on the main thread, which also serves the bus, so nothing
// in it blocks or opens a modal loop.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <mutex>

class QAction;
class QSystemTrayIcon;
class QTreeWidget;
class QTreeWidgetItem;

namespace trelon {

class TBaseServerFrame;

class TServerForm : public QMainWindow {
    Q_OBJECT
  public:
    explicit TServerForm(QWidget* parent = nullptr);
    ~TServerForm() override;

    // The notification-area icon, made only where a tray host exists. True when made.
    bool ShowTrayIcon();

    QTreeWidget* Tree() const { return tree_; }
    QWidget* ViewArea() const { return viewArea_; }
    TBaseServerFrame* CurrentView() const { return current_; }
    QSystemTrayIcon* TrayIcon() const { return tray_; }
    QAction* ShowHideAction() const { return showHideA_; }
    static uint8_t ViewTypeOf(const QTreeWidgetItem* node);

  signals:
    // "Выход": the server ends in order, as on SIGTERM.
    void ExitRequested();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void BuildMenus();
    void BuildTree();
    void SelectNode(QTreeWidgetItem* node);
    void ToggleShown();

    QTreeWidget* tree_;
    QWidget* viewArea_;
    QAction* showHideA_;
    QSystemTrayIcon* tray_ = nullptr;
    TBaseServerFrame* current_ = nullptr;
    std::recursive_mutex frameLock_;  // guards current_ while it is replaced
};

}  // namespace trelon
