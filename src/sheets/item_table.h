// SPDX-License-Identifier: GPL-3.0-or-later
// The table of a category's items: the view over its model (item_table_model.h) that keeps the
// selection as a set of item ids, restored after every reset of the rows.
//
// The keyboard: Tab and Shift+Tab (and Ctrl+Tab, as in a text) leave the table for the sheet's
// buttons; the arrows, Home, End and the page keys move the current row alone, so reading
// through the rows never changes what a clean would take; Space (or Ctrl+Space) adds the current
// row to the chosen ones or takes it out, Shift with a move key chooses the rows from where it
// started, and Ctrl+A chooses them all. A click chooses as in any list.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include <QTableView>

#include "engine/models.h"
#include "sheets/item_table_model.h"

namespace bramwick {

// The widths of the Size and date columns, in points: least, first and greatest. A drag of a
// column's edge stops at its least and greatest.
struct ColumnWidths {
    int least, ideal, greatest;
    bool operator==(const ColumnWidths&) const = default;
};
inline constexpr ColumnWidths sizeColumnWidths{70, 90, 110};
inline constexpr ColumnWidths dateColumnWidths{90, 110, 130};

class ItemTable : public QTableView {
    Q_OBJECT
  public:
    explicit ItemTable(ItemTableModel* model, QWidget* parent = nullptr);

    ItemTableModel* itemModel() const { return model_; }
    // The chosen ids; may name items no longer listed.
    const std::unordered_set<std::string>& selection() const;
    void setSelection(std::unordered_set<std::string> ids);
    // The listed items whose id is chosen, in the store's order.
    std::vector<ScanItem> selected() const;
    // How many listed items are chosen and their bytes, without copying them.
    struct Tally {
        std::size_t count = 0;
        std::int64_t bytes = 0;
    };
    Tally selectedTally() const;
    void selectAllItems();
    // The ids a row menu opened on `row` applies to: the selection when the row is in it, else
    // the row alone (which becomes the selection).
    std::vector<ScanItem> rowsForMenu(int row);

  signals:
    void selectionChangedByIds();

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The view's own selection by a rectangle stays as it is beside the selection by ids.
    using QTableView::setSelection;

  private:
    void pushSelectionToView();
    void pullSelectionFromView();
    bool isChosen(const std::string& id) const { return all_ || selection_.contains(id); }
    // Select All chooses every listed item without copying a hundred thousand ids; they are
    // written out only when the rows change or someone asks for them.
    void writeOutAll() const;
    ItemTableModel* model_;
    mutable std::unordered_set<std::string> selection_;
    mutable bool all_ = false;
    bool syncing_ = false;
};

} // namespace bramwick
