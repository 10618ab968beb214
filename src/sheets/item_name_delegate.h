// SPDX-License-Identifier: GPL-3.0-or-later
// How the item table (item_table.h) draws its name column.
#pragma once

#include <QStyledItemDelegate>

namespace bramwick {

// The name column: the name on one line, cut in the middle, and the note below it.
class ItemNameDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace bramwick
