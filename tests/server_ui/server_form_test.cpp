// The server's window on the offscreen platform: its tree, views, menus and close refusal.
#include <gtest/gtest.h>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTreeWidget>

#include "server_form.h"
#include "server_views.h"

namespace trelon {
namespace {

// One expected column: its header caption and width in pixels.
struct TColumnSpec {
    QString Caption;
    int Width;
};
using TColumns = std::vector<TColumnSpec>;

const TColumns kNames = {{"Название", 300}};
const TColumns kActions = {
    {"№", 60}, {"Дата/Время", 120}, {"Действие", 200}, {"Дополнительно", 100}};
const TColumns kExchange = {{"№", 60},         {"Дата/Время", 120}, {"ID канала", 50},
                            {"Действие", 100}, {"Результат", 100},  {"Данные", 300}};

// Reads each column's header text and width from the view's list.
TColumns ColumnsOf(const TLVServerFrame& view) {
    TColumns out;
    QTreeWidget* list = view.List();
    for (int k = 0; k < list->columnCount(); ++k)
        out.push_back({list->headerItem()->text(k), list->columnWidth(k)});
    return out;
}

// Lets EXPECT_EQ compare whole column layouts.
bool operator==(const TColumnSpec& a, const TColumnSpec& b) {
    return a.Caption == b.Caption && a.Width == b.Width;
}

// findItems searches the whole tree. value(0) gives nullptr when no node matches.
QTreeWidgetItem* Node(const TServerForm& form, const QString& caption) {
    auto found = form.Tree()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

// Gives null for a node whose view is not a list view, or that has none.
TLVServerFrame* Select(TServerForm& form, const QString& caption) {
    form.Tree()->setCurrentItem(Node(form, caption));
    return dynamic_cast<TLVServerFrame*>(form.CurrentView());
}

TVariant Row(std::vector<TVariant> items) {
    return TVariant::Array(vtVariant, std::move(items));
}

TEST(ServerForm, TreeHoldsTheViewsInOrderWithTheirTypes) {
    TServerForm form;
    struct TExpected {
        QString Caption, Parent;
        uint8_t Type;
    };
    const std::vector<TExpected> expected = {
        {"Журнал", "", 0},  {"Действий", "Журнал", 1}, {"Ввода/вывода", "Журнал", 2},
        {"Мастеры", "", 0}, {"Транспорты", "", 0},     {"Diag", "", 6}};
    std::vector<TExpected> seen;
    // The iterator walks the tree depth-first, so children follow their parent. A top-level node's
    // parent caption is empty.
    for (QTreeWidgetItemIterator it(form.Tree()); *it; ++it)
        seen.push_back({(*it)->text(0), (*it)->parent() ? (*it)->parent()->text(0) : "",
                        TServerForm::ViewTypeOf(*it)});
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k].Caption, expected[k].Caption) << k;
        EXPECT_EQ(seen[k].Parent, expected[k].Parent) << k;
        EXPECT_EQ(seen[k].Type, expected[k].Type) << k;
    }
    EXPECT_EQ(form.CurrentView(), nullptr);  // nothing until a node is chosen
}

// Repeated captions are included. The former view gets a row before the next selection, and the
// QPointer going null shows the view was deleted rather than reused, rows and all.
TEST(ServerForm, EveryNodeGetsAFreshEmptyViewWithItsColumns) {
    TServerForm form;
    const std::vector<std::pair<QString, TColumns>> cases = {
        {"Журнал", kNames},         {"Действий", kActions}, {"Ввода/вывода", kExchange},
        {"Действий", kActions},     {"Мастеры", kNames},    {"Транспорты", kNames},
        {"Ввода/вывода", kExchange}};
    QPointer<TLVServerFrame> before;
    for (const auto& [caption, columns] : cases) {
        SCOPED_TRACE(caption.toStdString());
        if (before) {
            // One cell per column plus a trailing image index, the layout AddRow expects.
            std::vector<TVariant> row(before->List()->columnCount(), "x");
            row.push_back(0);
            ASSERT_TRUE(before->AddRow(Row(row)));
        }
        TLVServerFrame* view = Select(form, caption);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(before.isNull());  // the former view is gone, rows and all
        EXPECT_EQ(ColumnsOf(*view), columns);
        EXPECT_EQ(view->List()->topLevelItemCount(), 0);
        EXPECT_EQ(view->parentWidget(), form.ViewArea());
        before = view;
    }
}

// Selecting Diag deletes the former list view and leaves no frame in the view area.
TEST(ServerForm, DiagLeavesTheViewAreaEmpty) {
    TServerForm form;
    QPointer<TLVServerFrame> former = Select(form, "Действий");
    ASSERT_FALSE(former.isNull());
    Select(form, "Diag");
    EXPECT_EQ(form.CurrentView(), nullptr);
    EXPECT_TRUE(former.isNull());
    EXPECT_TRUE(form.ViewArea()->findChildren<TBaseServerFrame*>().isEmpty());
}

// Exit is the only enabled item, and triggering it emits ExitRequested exactly once.
TEST(ServerForm, MenusOfferOnlyExitTheRestDisabled) {
    TServerForm form;
    QStringList menus;
    for (QAction* m : form.menuBar()->actions()) menus << m->text();
    EXPECT_EQ(menus, QStringList({"&Управление", "&Журналы", "?"}));
    struct TItem {
        const char* Name;
        QString Text;
        bool Enabled;
    };
    for (const TItem& item : {TItem{"ExitA", "Выход", true},
                              {"KeepLogA", "Вести журнал", false},
                              {"ClearLogA", "Очистить журналы", false},
                              {"AboutA", "Версия...", false}}) {
        auto* a = form.findChild<QAction*>(item.Name);
        ASSERT_NE(a, nullptr) << item.Name;
        EXPECT_EQ(a->text(), item.Text);
        EXPECT_EQ(a->isEnabled(), item.Enabled) << item.Name;
    }
    int exits = 0;
    QObject::connect(&form, &TServerForm::ExitRequested, [&] { ++exits; });
    form.findChild<QAction*>("ExitA")->trigger();
    EXPECT_EQ(exits, 1);
}

TEST(ServerForm, StaysHiddenRefusesToCloseAndShowsBottomRight) {
    QPointer<TServerForm> form = new TServerForm;
    // If close went through, the form would be deleted and the QPointer would go null.
    form->setAttribute(Qt::WA_DeleteOnClose);  // a close that went through would delete it
    EXPECT_EQ(form->windowTitle(), "Trelon Server");
    EXPECT_EQ(form->size(), QSize(522, 331));
    EXPECT_FALSE(form->isVisible());

    form->ShowHideAction()->trigger();
    ASSERT_TRUE(form->isVisible());
    const QRect screen = form->screen()->geometry();
    // Bottom-right with a 10 px right and 40 px bottom margin. For a 1920×1080 screen at the
    // origin, that is (1920 − 522 − 10, 1080 − 331 − 40) = (1388, 709).
    EXPECT_EQ(form->pos(), QPoint(screen.right() + 1 - form->width() - 10,
                                  screen.bottom() + 1 - form->height() - 40));
    // close is refused, returning false, and only hides the form.
    EXPECT_FALSE(form->close());
    ASSERT_FALSE(form.isNull());
    EXPECT_FALSE(form->isVisible());  // hidden; the server goes on

    form->ShowHideAction()->trigger();
    EXPECT_TRUE(form->isVisible());
    form->ShowHideAction()->trigger();
    EXPECT_FALSE(form->isVisible());
    // Deleted by hand, since the refused close never deleted it.
    delete form;
}

TEST(ServerForm, NoTrayIconWithoutATrayHost) {
    TServerForm form;
    EXPECT_FALSE(form.ShowTrayIcon());  // the offscreen platform has no tray
    EXPECT_EQ(form.TrayIcon(), nullptr);
}

// Cells after the columns hold the image index, and extra cells beyond it are ignored. Numbers are
// shown as text. An empty string is a valid cell, but an empty variant is not. A type without
// columns refuses every row. The added row becomes current, and its image index is kept in column
// 0's UserRole.
TEST(ServerViews, AddRowFollowsTheLayoutAndSkipsBadRows) {
    struct TCase {
        uint8_t Type;
        std::vector<TVariant> Items;
        QStringList Texts;  // empty: skipped
        int Image = 0;
    };
    const TVariant list = Row({1, 2});
    const std::vector<TCase> cases = {
        {0, {"COM1", 3}, {"COM1"}, 3},
        {0, {"COM1", 3, "extra"}, {"COM1"}, 3},
        {1, {7, "01.02.2026 10:00:00", "Старт", "", 0}, {"7", "01.02.2026 10:00:00", "Старт", ""}},
        {2, {1, "t", 5, "Запись", "Ок", "01 03", 2}, {"1", "t", "5", "Запись", "Ок", "01 03"}, 2},
        {0, {"COM1"}, {}},                                // no image index
        {1, {7, "t", "a", 0}, {}},                        // too few
        {0, {list, 1}, {}},                               // caption an array
        {0, {"COM1", "three"}, {}},                       // image index not a number
        {2, {1, "t", TVariant(), "a", "b", "c", 0}, {}},  // an empty cell
        {6, {"x", 0}, {}},                                // a view without columns
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Row(c.Items).Debug());
        TLVServerFrame view;
        view.SetupColumns(c.Type);
        EXPECT_EQ(view.AddRow(Row(c.Items)), !c.Texts.isEmpty());
        QTreeWidget* l = view.List();
        if (c.Texts.isEmpty()) {
            EXPECT_EQ(l->topLevelItemCount(), 0);
            continue;
        }
        ASSERT_EQ(l->topLevelItemCount(), 1);
        QStringList texts;
        for (int k = 0; k < l->columnCount(); ++k) texts << l->topLevelItem(0)->text(k);
        EXPECT_EQ(texts, c.Texts);
        EXPECT_EQ(l->topLevelItem(0)->data(0, Qt::UserRole).toInt(), c.Image);
        EXPECT_EQ(l->currentItem(), l->topLevelItem(0));
    }
    TLVServerFrame view;
    view.SetupColumns(0);
    // A value that is not an array is refused.
    EXPECT_FALSE(view.AddRow("not an array"));
}

TEST(ServerViews, KeepsTheNewestRowsUpToTheCap) {
    TLVServerFrame view;
    view.SetupColumns(kNamesView);
    // Adds kMaxViewRows + 1 rows, with ids 0 to kMaxViewRows.
    for (int k = 0; k <= kMaxViewRows; ++k) ASSERT_TRUE(view.AddRow(Row({k, 0})));
    QTreeWidget* l = view.List();
    ASSERT_EQ(l->topLevelItemCount(), kMaxViewRows);
    // The oldest row, 0, is dropped from the top. The newest stays at the bottom and is current.
    EXPECT_EQ(l->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(l->currentItem()->text(0), QString::number(kMaxViewRows));
}

}  // namespace
}  // namespace trelon
