// SPDX-License-Identifier: GPL-3.0-or-later
// The level marker of a category row.
#pragma once

#include <QWidget>

#include "appearance/skin.h"
#include "engine/models.h"

namespace bramwick {

// The level marker: the level's symbol in classic, a glowing dot in the painted skins.
class LevelIcon : public QWidget {
    Q_OBJECT

  public:
    explicit LevelIcon(QWidget* parent = nullptr);
    void show(Level level, Skin look);
    QSize sizeHint() const override { return {16, 16}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Level level_ = Level::safe;
    Skin look_ = Skin::nightfall;
};

} // namespace bramwick
