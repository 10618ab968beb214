// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/tile_row.h"

#include <QPainter>

#include "appearance/skin_backdrop.h"
#include "appearance/skin_tile.h"
#include "appearance/tiles.h"
#include "appearance/window_dressing.h"

namespace bramwick {

// The classic skin draws no cards.
void TileRow::paintEvent(QPaintEvent*) {
    const Skin skin = skinOf(this);
    if (skin == Skin::classic) return;
    QPainter painter(this);
    SkinBackdrop* backdrop = SkinBackdrop::under(this);
    // Only visible `SkinTile` children are drawn; other children are skipped. The row paints
    // before its children, so each body and shadow lies behind its tile, at the tile's geometry in
    // the row's coordinates.
    for (QObject* child : children()) {
        auto* tile = qobject_cast<SkinTile*>(child);
        if (!tile || tile->isHidden()) continue;
        TileBackground background;
        if (backdrop) {
            background.frosted = &backdrop->frosted();
            // In a row the card's shape is the tile's whole rect, so the tile's own origin in the
            // backdrop is where the frosted pixmap is sampled.
            background.shapeOrigin = tile->mapTo(backdrop, QPoint(0, 0));
        }
        paintTileBody(painter, QRectF(tile->geometry()), tile->radius(), skin, tile->glow(),
                      background);
    }
}

} // namespace bramwick
