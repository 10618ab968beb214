// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/item_table_model.h"

#include <algorithm>
#include <cctype>

#include "base/text.h"
#include "sheets/sheet_values.h"
#include "store/to_qstring.h"

namespace bramwick {

ItemTableModel::ItemTableModel(CleanupCategory category, QObject* parent)
    : QAbstractTableModel(parent), category_(std::move(category)) {}

void ItemTableModel::setItems(ItemList items) {
    // Emitted before beginResetModel, so listeners still see the old items, for example the table
    // writing out its choose-all state.
    emit itemsAboutToChange();
    beginResetModel();
    items_ = std::move(items);
    // The stored sort column and order are applied again, so new items appear in the order the
    // user chose.
    applyOrder();
    endResetModel();
}

int ItemTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invalid root has rows.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int ItemTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant ItemTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // The row is a shown row, so the item comes from order_, not from its position in the store.
    const ScanItem& item = at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case name:
            return toQString(item.name);
        case size:
            return toQString(Text::byteCount(item.size));
        case date:
            return toQString(SheetValues::dateCell(category_, item));
        }
        // A column outside the enum shows nothing.
        return {};
    case Qt::ToolTipRole:
        // The name column's tooltip is the item's url.
        return index.column() == name ? QVariant(toQString(item.url)) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == size ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                      : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case noteRole:
        // An item without a note gives a null QVariant, not an empty string.
        return item.note ? QVariant(toQString(*item.note)) : QVariant();
    case attentionRole:
        // False when there is no note. Otherwise SheetValues::noteNeedsAttention decides.
        return item.note && SheetValues::noteNeedsAttention(*item.note);
    }
    return {};
}

QVariant ItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and roles other than display get nothing.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case name:
        return QStringLiteral("Name");
    case size:
        return QStringLiteral("Size");
    case date:
        return toQString(SheetValues::dateColumnTitle(category_));
    }
    return {};
}

void ItemTableModel::sort(int column, Qt::SortOrder order) {
    // Both values are stored inside the reset, so later calls to setItems keep this order.
    beginResetModel();
    sortColumn_ = column;
    sortOrder_ = order;
    applyOrder();
    endResetModel();
}

void ItemTableModel::applyOrder() {
    // order_ maps each shown row to an index in the store's list. It starts as the identity, which
    // a negative column leaves as it is.
    order_.resize(items_.size());
    for (std::size_t i = 0; i < order_.size(); ++i)
        order_[i] = i;
    if (sortColumn_ < 0) return;
    // Applications compare on lastUsed, other categories on modified.
    const bool apps = SheetValues::isApplications(category_);
    auto less = [&](std::size_t a, std::size_t b) {
        const ScanItem& x = items_[a];
        const ScanItem& y = items_[b];
        switch (sortColumn_) {
        case size:
            return x.size < y.size;
        case date: {
            // An item without a date sorts before every dated one.
            const auto& dx = apps ? x.lastUsed : x.modified;
            const auto& dy = apps ? y.lastUsed : y.modified;
            return dx < dy;
        }
        default:
            // Compares names byte by byte with ASCII case folded, so "apple" sorts before
            // "Banana". The cast to unsigned char keeps tolower defined for bytes above 127.
            return std::lexicographical_compare(
                x.name.begin(), x.name.end(), y.name.begin(), y.name.end(), [](char p, char q) {
                    return std::tolower(static_cast<unsigned char>(p)) <
                           std::tolower(static_cast<unsigned char>(q));
                });
        }
    };
    // Descending swaps the comparison's arguments rather than reversing the result. Equal items
    // therefore keep their store order in both directions.
    if (sortOrder_ == Qt::AscendingOrder)
        std::stable_sort(order_.begin(), order_.end(), less);
    else
        std::stable_sort(order_.begin(), order_.end(),
                         [&](std::size_t a, std::size_t b) { return less(b, a); });
}

} // namespace bramwick
