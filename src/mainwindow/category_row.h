// SPDX-License-Identifier: GPL-3.0-or-later
// One row of the category list, drawn as its values (list_values.h) say. It forwards its clicks to
// the store or, by its signals, to the list, and decides nothing itself. A row of a level section
// is a drop target of the list's drag and drop (drag_and_drop.h).
#pragma once

#include <optional>
#include <string>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include "appearance/elided_label.h"
#include "appearance/labels.h"
#include "appearance/line_limited_label.h"
#include "appearance/skin.h"
#include "appearance/spinner.h"
#include "appearance/symbol_button.h"
#include "appearance/symbols.h"
#include "mainwindow/drag_and_drop.h"
#include "mainwindow/drop_hover.h"
#include "mainwindow/info_button.h"
#include "mainwindow/info_popover.h"
#include "mainwindow/level_icon.h"
#include "mainwindow/list_values.h"
#include "store/store.h"

namespace bramwick {

class CategoryRow : public QWidget {
    Q_OBJECT

  public:
    CategoryRow(Store& store, DropHover& hover, QWidget* parent = nullptr);

    // Redraws the row for this category and state; a row shown the same way again does nothing.
    void show(const CleanupCategory& category, const Store::CategoryState* state, Skin look,
              std::optional<Level> dropLevel);
    const CleanupCategory& category() const { return category_; }
    const ListValues::Row& values() const { return values_; }
    std::optional<Level> dropLevel() const { return dropLevel_; }

    // The parts tests and screenshots look at.
    ElidedLabel* nameLabel() const { return name_; }
    QLabel* sizeLabel() const { return size_; }
    QLabel* badgeLabel() const { return badge_; }
    Spinner* busyIndicator() const { return busy_; }
    SymbolButton* rescanButton() const { return rescan_; }
    QPushButton* detailsButton() const { return details_; }
    QPushButton* actionButton() const { return action_; }
    InfoButton* infoButton() const { return info_; }
    LevelIcon* levelIcon() const { return levelIcon_; }
    QWidget* cleaningBar() const { return cleaningBar_; }
    QWidget* sweep() const { return sweep_; }
    bool sweeping() const { return values_.sweep; }
    // The row's context menu (null for a review-only category), not shown.
    QMenu* contextMenu(QWidget* parent);

  signals:
    // What the row asks of the window beyond the store's own operations: its Details button,
    // its clean, and its menu's "Show in the file manager" for a folder the user added.
    void detailsRequested(const CleanupCategory& category);
    void cleanRequested(const CleanupCategory& category);
    void showFolderRequested(const std::string& path);

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void apply();

    Store& store_;
    DropHover& hover_;
    CleanupCategory category_;
    ListValues::Row values_;
    bool shown_ = false;
    Skin look_ = Skin::nightfall;
    std::optional<Level> dropLevel_;
    std::optional<QPoint> pressAt_;
    std::optional<Skin> appliedLook_;
    bool sizePrimary_ = false;
    bool prominent_ = false;

    QWidget* iconSlot_;
    QWidget* icon_ = nullptr;
    std::string iconSymbol_;
    LevelIcon* levelIcon_;
    ElidedLabel* name_;
    InfoButton* info_;
    QLabel* badge_;
    LineLimitedLabel* summary_;
    QLabel* size_;
    Spinner* busy_;
    SymbolButton* rescan_;
    QPushButton* details_;
    QWidget* actionSlot_;
    QPushButton* action_;
    QWidget* cleaningBar_;
    QWidget* sweep_;
};

} // namespace bramwick
