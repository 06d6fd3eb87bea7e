// The log views of the server's window: lists whose columns follow the log keeper's records.
#pragma once

#include <QWidget>
#include <cstdint>

#include "variant.h"

class QTreeWidget;

namespace trelon {

// View types carried by the nodes of the window's tree.
inline constexpr uint8_t kNamesView = 0;     // one column of names
inline constexpr uint8_t kActionsView = 1;   // plain log records
inline constexpr uint8_t kExchangeView = 2;  // transport data records
inline constexpr uint8_t kDiagView = 6;      // no view

// Rows a view keeps; the oldest go first.
inline constexpr int kMaxViewRows = 5000;

class TBaseServerFrame : public QWidget {
  public:
    explicit TBaseServerFrame(QWidget* parent = nullptr) : QWidget(parent) {}
    uint8_t ViewType() const { return viewType_; }
    // Empties the view and gives it the columns of the type (none for an unknown type).
    virtual void SetupColumns(uint8_t viewType) = 0;
    // Adds one row from a one-dimensional array laid out by the view type: caption, the
    // further columns as text, then an image index. A row with too few elements or one of
    // the wrong kind is skipped (false).
    virtual bool AddRow(const TVariant& values) = 0;

  protected:
    uint8_t viewType_ = kNamesView;
};

class TLVServerFrame : public TBaseServerFrame {
  public:
    explicit TLVServerFrame(QWidget* parent = nullptr);
    void SetupColumns(uint8_t viewType) override;
    bool AddRow(const TVariant& values) override;
    QTreeWidget* List() const { return list_; }

  private:
    QTreeWidget* list_;
};

}  // namespace trelon
