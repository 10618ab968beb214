// SPDX-License-Identifier: GPL-3.0-or-later
// One chip of the filter bar (level_filter_bar.h): a level's symbol, title and count, or All.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include "appearance/skin.h"
#include "mainwindow/drag_and_drop.h"
#include "mainwindow/drop_hover.h"
#include "mainwindow/list_values.h"
#include "store/store.h"

namespace bramwick {

class FilterChip : public QAbstractButton {
    Q_OBJECT

  public:
    FilterChip(Store& store, DropHover& hover, QWidget* parent = nullptr);
    // Checked as the chip says, without a signal: a click, a key or an accessibility tool's
    // Toggle turns it (`toggled`), a request the bar answers; what shows follows the stored
    // filter.
    void show(const ListValues::Chip& chip, Skin look);
    // Checked again as it was shown, after a turn that changed nothing.
    void showChosen();
    const ListValues::Chip& chip() const { return chip_; }
    bool outlined() const;
    QSize sizeHint() const override;
    // The width of the capsule showing its total, or not; the widget is wider by its glow.
    int capsuleWidth(bool withTotal) const;
    // Room kept around the capsule, on every side, for its shadow and drop outline.
    static constexpr int glow = 8;
    // Its accent, the capsule's fill while selected, and what its content is drawn in then.
    QColor color() const;
    QColor onColor() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    QString countText(bool withTotal) const;

    Store& store_;
    DropHover& hover_;
    ListValues::Chip chip_;
    Skin look_ = Skin::nightfall;
};

} // namespace bramwick
