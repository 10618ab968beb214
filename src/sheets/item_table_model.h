// SPDX-License-Identifier: GPL-3.0-or-later
// The model of a category's items for the item table (item_table.h): the items in the store's
// order (a category may hold a hundred thousand), sortable by a column on request.
#pragma once

#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "engine/models.h"
#include "store/item_list.h"

namespace bramwick {

class ItemTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { name = 0, size = 1, date = 2, columnCount_ = 3 };
    static constexpr int noteRole = Qt::UserRole + 1;
    static constexpr int attentionRole = Qt::UserRole + 2;

    explicit ItemTableModel(CleanupCategory category, QObject* parent = nullptr);

    // Replaces the rows (a reset); the current sort order is kept. The list is shared, not
    // copied.
    void setItems(ItemList items);
    // Holds `items`, a list equal to its own, in place of it: the rows stay as they are.
    void keepEqual(ItemList items) { items_ = std::move(items); }
  signals:
    // Just before `setItems` replaces the rows (not before a sort).
    void itemsAboutToChange();

  public:
    const CleanupCategory& category() const { return category_; }
    const std::vector<ScanItem>& items() const { return items_.items(); }
    const ItemList& list() const { return items_; }
    // The item of a row as shown.
    const ScanItem& at(int row) const { return items_[order_[static_cast<std::size_t>(row)]]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Column -1 gives back the store's order.
    void sort(int column, Qt::SortOrder order) override;

  private:
    void applyOrder();
    CleanupCategory category_;
    ItemList items_;
    std::vector<std::size_t> order_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

} // namespace bramwick
