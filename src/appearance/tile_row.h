// SPDX-License-Identifier: GPL-3.0-or-later
// A row of cards (tiles.h) that draws their bodies and shadows behind them.
#pragma once

#include <QWidget>

namespace bramwick {

// A row of cards that draws their bodies and shadows itself, behind them. Its cards keep no room
// for their shadows, so a layout's spacing between them is the gap between their shapes: cards
// that each keep room for their own shadow stand two shadows apart. Leave room for the shadows
// at the row's own edges (`tileMargins`).
class TileRow : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace bramwick
