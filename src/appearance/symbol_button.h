// SPDX-License-Identifier: GPL-3.0-or-later
// A button that is only a symbol of the skins (symbols.h), without a frame.
#pragma once

#include <QSize>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "appearance/skin.h"

namespace bramwick {

// A symbol button without a frame (info, rescan, add folder): its symbol in its colour at rest,
// dimmed while disabled, in its pressed colour while held down, with a ring in its focus colour
// while it has the focus.
class SymbolButton : public QToolButton {
    Q_OBJECT

  public:
    // Its colours are the skin's list colours, asked for each time it paints, so that a colour
    // that follows the desktop's scheme follows it at once.
    SymbolButton(QString symbol, int size, QWidget* parent = nullptr);
    void setLook(Skin look);
    QSize sizeHint() const override { return {size_ + 6, size_ + 6}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
    int size_;
    Skin look_ = Skin::nightfall;
};

} // namespace bramwick
