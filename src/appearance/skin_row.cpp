// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/skin_row.h"

#include <QPainter>

#include "appearance/tiles.h"
#include "appearance/window_dressing.h"

namespace bramwick {

SkinRow::SkinRow(QWidget* parent) : QWidget(parent) {
    // The same insets in every skin, so switching skins never moves the content.
    setContentsMargins(20, 8, 20, 8);
}

void SkinRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Skin skin = skinOf(this);
    if (skin == Skin::classic)
        paintRowSeparator(painter, rect(), palette());
    else
        paintRowPlate(painter, rect(), skin);
}

} // namespace bramwick
