/*
 * Fills the log views: a static table gives each view type its column captions and widths,
 * SetupColumns applies them to an embedded tree widget, and AddRow turns one variant array into a
 * row of cell texts plus an image index kept in the first cell's data. A row is added whole or not
 * at all, and when the list is full, each new row pushes out the oldest one.
 */
#include "server_views.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>
#include <vector>

namespace trelon {

namespace {

struct TColumn {
    const char* Caption;
    int Width;
};

// The view type is the index: types 0, 1 and 2 have 1, 4 and 6 columns; any other type, such as
// kDiagView, gets the empty list.
const std::vector<TColumn>& ColumnsOf(uint8_t viewType) {
    static const std::vector<std::vector<TColumn>> kColumns = {
        {{"Название", 300}},
        {{"№", 60}, {"Дата/Время", 120}, {"Действие", 200}, {"Дополнительно", 100}},
        {{"№", 60},
         {"Дата/Время", 120},
         {"ID канала", 50},
         {"Действие", 100},
         {"Результат", 100},
         {"Данные", 300}},
    };
    static const std::vector<TColumn> kNone;
    return viewType < kColumns.size() ? kColumns[viewType] : kNone;
}

// A scalar shown as text; none for arrays, empty, null and error values.
std::optional<QString> CellText(const TVariant& v) {
    if (v.IsArray() || v.IsEmpty() || v.IsNull() || v.Type() == vtError) return std::nullopt;
    try {
        return QString::fromStdString(v.ToText());
    } catch (const EVariantError&) {
        // A value whose text conversion throws also gives no text, so one bad cell rejects the
        // whole row.
        return std::nullopt;
    }
}

std::optional<int> ImageIndex(const TVariant& v) {
    // Only a numeric scalar gives an index; a conversion that throws gives none.
    if (v.IsArray() || !v.IsNumeric()) return std::nullopt;
    try {
        return v.ToInt();
    } catch (const EVariantError&) {
        return std::nullopt;
    }
}

// Switches a widget's repainting off for a scope and back on at its end, on every path.
class TUpdatesSuspended {
  public:
    explicit TUpdatesSuspended(QWidget* w) : w_(w) { w_->setUpdatesEnabled(false); }
    ~TUpdatesSuspended() { w_->setUpdatesEnabled(true); }
    TUpdatesSuspended(const TUpdatesSuspended&) = delete;
    TUpdatesSuspended& operator=(const TUpdatesSuspended&) = delete;

  private:
    QWidget* w_;
};

}  // namespace

TLVServerFrame::TLVServerFrame(QWidget* parent)
    : TBaseServerFrame(parent), list_(new QTreeWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    // With no columns, AddRow refuses every row until SetupColumns has run.
    list_->setColumnCount(0);
    list_->header()->setStretchLastSection(false);
}

void TLVServerFrame::SetupColumns(uint8_t viewType) {
    // Repainting stays off through the clear and the column changes and comes back on at return.
    TUpdatesSuspended suspended(list_);
    viewType_ = viewType;
    list_->clear();
    const std::vector<TColumn>& columns = ColumnsOf(viewType);
    QStringList captions;
    for (const TColumn& c : columns) captions << QString::fromUtf8(c.Caption);
    list_->setColumnCount(int(columns.size()));
    list_->setHeaderLabels(captions);
    for (int k = 0; k < int(columns.size()); ++k) list_->setColumnWidth(k, columns[k].Width);
}

bool TLVServerFrame::AddRow(const TVariant& values) {
    const int columns = list_->columnCount();
    if (columns == 0 || !values.IsArray() || values.Dims() != 1) return false;
    const std::vector<TVariant>& items = values.Items();
    // Example: kActionsView has 4 columns, so the array needs at least 5 elements: items 0 to 3
    // become text and item 4 the image index; further items are ignored.
    if (int(items.size()) < columns + 1) return false;
    QStringList texts;
    for (int k = 0; k < columns; ++k) {
        std::optional<QString> text = CellText(items[k]);
        if (!text) return false;
        texts << *text;
    }
    const std::optional<int> image = ImageIndex(items[columns]);
    if (!image) return false;
    // At kMaxViewRows (5000) the oldest row is taken out and deleted before the new one is
    // appended, so the count never passes the limit.
    if (list_->topLevelItemCount() >= kMaxViewRows) delete list_->takeTopLevelItem(0);
    auto* row = new QTreeWidgetItem(list_, texts);
    row->setData(0, Qt::UserRole, *image);
    // The newest row is scrolled into view and made current.
    list_->scrollToItem(row);
    list_->setCurrentItem(row);
    return true;
}

}  // namespace trelon
