// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/item_table.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include "appearance/focus_mark.h"
#include "appearance/skin.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"
#include "base/text.h"
#include "sheets/item_name_delegate.h"
#include "sheets/item_table_model.h"
#include "sheets/sheet_values.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

// A cell drawn without the style's mark of the current cell: the table marks the whole row.
class RowMarkedDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Copies the option and clears only the focus flag, so the style draws hover and selection as
    // usual but never the single-cell focus frame; paintEvent outlines the current row instead.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem cell = option;
        cell.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, cell, index);
    }
};

} // namespace

// Rows are chosen whole and several at once. selectionCommand, keyPressEvent and paintEvent below
// change how moving, choosing and the focus mark work.
ItemTable::ItemTable(ItemTableModel* model, QWidget* parent) : QTableView(parent), model_(model) {
    setObjectName("itemTable");
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setItemDelegate(new RowMarkedDelegate(this));
    // This overrides the RowMarkedDelegate set just above for the name column only; the size and
    // date columns keep the row-marked one.
    setItemDelegateForColumn(ItemTableModel::name, new ItemNameDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setAlternatingRowColors(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab goes on to the sheet's buttons rather than from cell to cell.
    setTabKeyNavigation(false);
    setAccessibleName(QStringLiteral("Items of ") + toQString(model_->category().name));
    setMinimumHeight(180);
    verticalHeader()->hide();
    // One height for every row, so a hundred thousand rows lay out without being measured.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // 36 is the fixed height of each row. With a fixed mode the view never asks the delegates for
    // a row's height.
    verticalHeader()->setDefaultSectionSize(36);
    auto* header = horizontalHeader();
    header->setSectionResizeMode(ItemTableModel::name, QHeaderView::Stretch);
    header->setSectionResizeMode(ItemTableModel::size, QHeaderView::Interactive);
    header->setSectionResizeMode(ItemTableModel::date, QHeaderView::Interactive);
    // The minimum applies to every column, the stretched name column too. It is the size column's
    // least, 70, the smallest of the bounds.
    header->setMinimumSectionSize(sizeColumnWidths.least);
    header->resizeSection(ItemTableModel::size, sizeColumnWidths.ideal);
    header->resizeSection(ItemTableModel::date, dateColumnWidths.ideal);
    // The header bounds every column alike; each of these keeps its own.
    connect(header, &QHeaderView::sectionResized, this, [header](int section, int, int size) {
        // Only the size and date columns are bounded. The name column stretches and is left to the
        // header.
        if (section != ItemTableModel::size && section != ItemTableModel::date) return;
        const ColumnWidths& widths =
            section == ItemTableModel::size ? sizeColumnWidths : dateColumnWidths;
        // Example: a size column dragged to 150 clamps to 110 and is set back. That resize emits
        // sectionResized again with 110, which equals its bound, so the lambda stops there.
        const int bounded = std::clamp(size, widths.least, widths.greatest);
        if (bounded != size) header->resizeSection(section, bounded);
    });
    // No column is sorted at first. A clearable indicator lets a header click return to no sort,
    // and the model treats column -1 as the store's order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorClearable(true);
    header->setHighlightSections(false);
    setSortingEnabled(true);

    // User clicks and keys reach the id set through pullSelectionFromView. Changes this class
    // makes itself set syncing_ so they are not read back.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { pullSelectionFromView(); });
    // Runs before setItems swaps the rows, so a choose-all flag becomes the ids of the items
    // listed up to now, not the new ones.
    connect(model_, &ItemTableModel::itemsAboutToChange, this, [this] { writeOutAll(); });
    // Every reset (new items, a sort) shows the chosen ids that are still listed.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { pushSelectionToView(); });
}

// The event can be null when the current index is set from code. Like mouse events and unlisted
// keys, it gets the base behaviour.
QItemSelectionModel::SelectionFlags ItemTable::selectionCommand(const QModelIndex& index,
                                                                const QEvent* event) const {
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool extending = key->modifiers() & Qt::ShiftModifier;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Moving reads; only Shift makes the move a choice.
            if (!extending) return QItemSelectionModel::NoUpdate;
            break;
        case Qt::Key_Space:
        case Qt::Key_Select:
            // Space adds the current row to the chosen ones or removes it, and leaves the other
            // chosen rows alone.
            return QItemSelectionModel::Toggle | QItemSelectionModel::Rows;
        default:
            break;
        }
    }
    return QTableView::selectionCommand(index, event);
}

void ItemTable::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Tab leaves a control that takes Tab for itself; this one does not, but a user who
    // learned that way out is not kept in.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        // Backtab, or Tab with Shift, goes backwards. Plain Ctrl+Tab goes forwards.
        const bool back =
            event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        focusNextPrevChild(!back);
        return;
    }
    // Every other key, plain Tab included, goes to the view. Tab key navigation is off, so plain
    // Tab already leaves the table.
    QTableView::keyPressEvent(event);
}

void ItemTable::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // The keyboard's row, whole, wherever its current cell is.
    const QModelIndex current = currentIndex();
    // Nothing is drawn when there is no current row or when showsFocusMark says the mark should
    // not show now.
    if (!current.isValid() || !showsFocusMark(this)) return;
    // The union of the first and last cells' rectangles spans the whole row. It is inset by 1
    // pixel and given corners of radius 3.
    const QRect row = visualRect(model_->index(current.row(), 0)) |
                      visualRect(model_->index(current.row(), ItemTableModel::columnCount_ - 1));
    QPainterPath outline;
    outline.addRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), 3, 3);
    // The painter opens after the base paint and on the viewport, so the outline sits over the
    // cells.
    QPainter painter(viewport());
    paintFocusMark(painter, outline, focusMarkColour(this));
}

// Any choose-all state is written out first, so the caller gets concrete ids. That is why
// selection_ and all_ are mutable.
const std::unordered_set<std::string>& ItemTable::selection() const {
    writeOutAll();
    return selection_;
}

// Does nothing unless all_ is set. Otherwise it turns the flag into every listed id and clears it,
// so a second call is a no-op.
void ItemTable::writeOutAll() const {
    if (!all_) return;
    selection_.clear();
    selection_.reserve(model_->items().size());
    for (const auto& item : model_->items())
        selection_.insert(item.id);
    all_ = false;
}

// Ids that match no listed row are kept in the set but select no row in the view.
void ItemTable::setSelection(std::unordered_set<std::string> ids) {
    all_ = false;
    selection_ = std::move(ids);
    pushSelectionToView();
    emit selectionChangedByIds();
}

std::vector<ScanItem> ItemTable::selected() const {
    // In the choose-all case the whole list is copied in store order. Otherwise the store order is
    // kept by filtering items(), not rows.
    if (all_) return model_->items();
    std::vector<ScanItem> out;
    if (selection_.empty()) return out;
    for (const auto& item : model_->items())
        if (selection_.contains(item.id)) out.push_back(item);
    return out;
}

ItemTable::Tally ItemTable::selectedTally() const {
    Tally tally;
    if (all_) {
        tally.count = model_->items().size();
        for (const auto& item : model_->items())
            tally.bytes += item.size;
        return tally;
    }
    // Example: items of 100, 200 and 300 bytes with the first and last chosen give count 2 and
    // bytes 400.
    if (selection_.empty()) return tally;
    for (const auto& item : model_->items())
        if (selection_.contains(item.id)) {
            ++tally.count;
            tally.bytes += item.size;
        }
    return tally;
}

void ItemTable::selectAllItems() {
    std::unordered_set<std::string> ids;
    ids.reserve(model_->items().size());
    for (const auto& item : model_->items())
        ids.insert(item.id);
    // The set is filled before selectAll and syncing_ blocks the read-back. The id set is
    // therefore not rebuilt from view ranges, and the change is emitted once.
    selection_ = std::move(ids);
    syncing_ = true;
    selectAll();
    syncing_ = false;
    emit selectionChangedByIds();
}

std::vector<ScanItem> ItemTable::rowsForMenu(int row) {
    // A row out of range gives an empty list and leaves the selection alone.
    if (row < 0 || row >= model_->rowCount()) return {};
    const ScanItem& item = model_->at(row);
    // An unchosen row replaces the selection, and setSelection emits the change before the menu's
    // items are returned.
    if (!isChosen(item.id)) setSelection({item.id});
    return selected();
}

void ItemTable::pushSelectionToView() {
    if (all_) {
        syncing_ = true;
        selectAll();
        syncing_ = false;
        return;
    }
    QItemSelection rows;
    const int count = model_->rowCount();
    const int last = ItemTableModel::columnCount_ - 1;
    int start = -1;
    // Joins chosen rows into runs of whole rows. Example: five rows with 1, 2 and 4 chosen give
    // the ranges 1–2 and 4–4. The loop runs to row == count so a run ending on the last row is
    // closed.
    for (int row = 0; row <= count; ++row) {
        // At row == count nothing is read from the model; the row only closes an open run.
        const bool in = row < count && selection_.contains(model_->at(row).id);
        if (in && start < 0) start = row;
        if (!in && start >= 0) {
            rows.select(model_->index(start, 0), model_->index(row - 1, last));
            start = -1;
        }
    }
    syncing_ = true;
    // ClearAndSelect replaces what the view showed. syncing_ keeps selectionChanged from rewriting
    // the ids, so chosen ids that are not listed survive.
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void ItemTable::pullSelectionFromView() {
    if (syncing_) return;
    // What the user picks replaces the chosen ids, as a click in any list does.
    all_ = false;
    std::unordered_set<std::string> ids;
    // Each selected row is mapped through at(), the shown order, to its item. Ids that are not
    // listed fall out of the set here.
    for (const auto& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            ids.insert(model_->at(row).id);
    selection_ = std::move(ids);
    emit selectionChangedByIds();
}

} // namespace bramwick
