// SPDX-License-Identifier: GPL-3.0-or-later
// The bar of filter chips (filter_chip.h) above the category list: All, then one chip per level
// with the number of categories holding something and, when the window is wide enough, their total.
// A chip chooses the list's level filter; the chips of the three movable levels also take
// dragged rows, with a hover state of their own.
#pragma once

#include <vector>

#include <QWidget>

#include "appearance/skin.h"
#include "mainwindow/drag_and_drop.h"
#include "mainwindow/drop_hover.h"
#include "mainwindow/filter_chip.h"
#include "mainwindow/list_values.h"

namespace bramwick {

class LevelFilterBar : public QWidget {
    Q_OBJECT

  public:
    explicit LevelFilterBar(Store& store, QWidget* parent = nullptr);
    void show(const std::vector<CleanupCategory>& categories, const ListValues::States& states,
              const std::string& selection, Skin look);
    DropHover& hover() { return hover_; }
    FilterChip* chip(const QString& objectName) const;
    const std::vector<FilterChip*>& chips() const { return chips_; }
    // Whether the chips show their totals (the wide form fits).
    bool showsTotals() const { return wide_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // A chip was chosen: the empty string for All, else a level's raw value.
    void chosen(const QString& value);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Chooses the form for the bar's width and puts the chips in place. The chips are placed by
    // hand: their glow margins overlap, which a layout's spacing cannot express.
    void place();
    int barHeight() const;

    Store& store_;
    DropHover hover_;
    std::vector<FilterChip*> chips_;
    std::vector<ListValues::Chip> shownChips_;
    Skin look_ = Skin::nightfall;
    bool wide_ = true;
    QSize leastSize_;
};

} // namespace bramwick
