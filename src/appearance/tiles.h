// SPDX-License-Identifier: GPL-3.0-or-later
// What cards, list-row plates and skinned text buttons look like: the margins a card's shadow
// needs, the paint functions of a card's body and border and of a row's plate, and
// `skinPill(button, prominent, large)`, which gives a text button the skin's button style
// (prominent or pill, drawn by the application style, see button_style.h) in nightfall and
// hibernia and leaves it alone in classic. The widgets that use them are `SkinTile` (a card,
// skin_tile.h), `TileRow` (a row of cards, tile_row.h) and `SkinRow` (a list row, skin_row.h).
//
// The paint functions are public so list delegates, the benchmark and the screenshot program
// can draw the same shapes.
#pragma once

#include <optional>

#include <QAbstractButton>
#include <QColor>
#include <QMarginsF>
#include <QPalette>
#include <QPixmap>

#include "appearance/skin.h"

namespace bramwick {

// What a frosted card shows through: the blurred backdrop, and where the card's shape lies on
// it (the shape's top-left corner in the backdrop's coordinates).
struct TileBackground {
    const QPixmap* frosted = nullptr;
    QPointF shapeOrigin;
};

// The card's glow colour in nightfall: the given one, or the palette blue.
QColor tileGlow(std::optional<QColor> glow);
// The margins a card's shadow needs around its shape in a skin (zero in classic).
QMarginsF tileMargins(Skin skin);

// Everything behind the content: the shadow, the material and its veils.
void paintTileBody(QPainter& painter, const QRectF& shape, qreal radius, Skin skin,
                   std::optional<QColor> glow, const TileBackground& background = {});
// What lies over the content: nightfall's gradient border (hibernia's border is part of its
// body; classic draws nothing).
void paintTileBorder(QPainter& painter, const QRectF& shape, qreal radius, Skin skin);

// The row plate: inset 10 points left and right and 2 top and bottom from the row's rect.
void paintRowPlate(QPainter& painter, const QRectF& row, Skin skin);
// Classic's standard row: a hairline separator along the bottom, in the palette's mid colour.
void paintRowSeparator(QPainter& painter, const QRectF& row, const QPalette& palette);

// Gives a text button the skin's look: prominent (with `large`) or pill in nightfall and
// hibernia; in classic the button keeps whatever style it had.
void skinPill(QAbstractButton* button, bool prominent, bool large);

} // namespace bramwick
