// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/tiles.h"

#include <cmath>

#include <QCache>
#include <QLinearGradient>
#include <QPainter>
#include <QVariant>

#include "appearance/paint_kit.h"
#include "appearance/window_dressing.h"

namespace bramwick {

namespace {

// The same blur radii and offset serve both the drawing and `tileMargins`, so the room kept for a
// shadow matches the shadow drawn. The shadow falls 8 pixels below the card.
constexpr qreal nightfallShadowRadius = 18;
constexpr qreal hiberniaShadowRadius = 16;
const QPointF shadowOffset(0, 8);

// The rect shrinks by `inset` on each side and the radius by the same, never below 0. For example,
// radius 16 with an inset of 0.5 gives 15.5, so a 1-pixel stroke on it lies inside the shape.
QPainterPath insetPath(const QRectF& shape, qreal radius, qreal inset) {
    return PaintKit::continuousRect(shape.adjusted(inset, inset, -inset, -inset),
                                    std::max<qreal>(0, radius - inset));
}

// Nothing is drawn without a frosted pixmap or with a null one. The source is scaled to the
// pixmap's device pixels: an origin of (58, 110) at ratio 2 reads from (116, 220), at twice the
// shape's size.
void drawFrosted(QPainter& painter, const QRectF& shape, const TileBackground& background) {
    if (!background.frosted || background.frosted->isNull()) return;
    const qreal scale = background.frosted->devicePixelRatioF();
    const QRectF source(background.shapeOrigin * scale, shape.size() * scale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(shape, *background.frosted, source);
}

} // namespace

// A card with no glow of its own glows in the nightfall blue.
QColor tileGlow(std::optional<QColor> glow) {
    return glow.value_or(Nightfall::blue);
}

// Hibernia leaves the switch and takes the return at the end. Classic keeps no room at all.
QMarginsF tileMargins(Skin skin) {
    switch (skin) {
    case Skin::classic:
        return {};
    case Skin::nightfall:
        return PaintKit::shadowMargins(nightfallShadowRadius, shadowOffset);
    case Skin::hibernia:
        break;
    }
    return PaintKit::shadowMargins(hiberniaShadowRadius, shadowOffset);
}

namespace {

// In both skins the shadow is drawn before the clip, so it spreads outside the card, and
// everything after it stays inside the card's path. In nightfall the layers are the frosted
// backdrop, a 4% white veil, 55% of the deep colour, and a diagonal sheen that fades out toward
// the bottom right.
void drawTileBody(QPainter& painter, const QRectF& shape, qreal radius, Skin skin,
                  std::optional<QColor> glow, const TileBackground& background) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = PaintKit::continuousRect(shape, radius);
    if (skin == Skin::nightfall) {
        const QColor tint = tileGlow(glow);
        PaintKit::drawRectShadow(painter, shape, radius, withOpacity(tint, 0.22),
                                 nightfallShadowRadius, shadowOffset);
        painter.setClipPath(path, Qt::IntersectClip);
        // The ultra-thin material: what lies behind, blurred, lifted by a faint light veil.
        if (background.frosted) drawFrosted(painter, shape, background);
        painter.fillPath(path, withOpacity(Qt::white, 0.04));
        painter.fillPath(path, withOpacity(Nightfall::deep, 0.55));
        QLinearGradient sheen(shape.topLeft(), shape.bottomRight());
        sheen.setColorAt(0, withOpacity(Qt::white, 0.09));
        sheen.setColorAt(0.5, withOpacity(tint, 0.06));
        sheen.setColorAt(1, Qt::transparent);
        painter.fillPath(path, sheen);
    } else {
        // Only hibernia reaches this branch, since `paintTileBody` returns early for classic. The
        // inner save and restore drop the clip before the white rim is stroked.
        PaintKit::drawRectShadow(painter, shape, radius, withOpacity(Hibernia::navy, 0.1),
                                 hiberniaShadowRadius, shadowOffset);
        painter.save();
        painter.setClipPath(path, Qt::IntersectClip);
        // The regular material: the blurred page under a milky veil, with a glassy light from
        // above and a white rim.
        if (background.frosted) drawFrosted(painter, shape, background);
        // The milky veil is thinner over the frosted backdrop (0.55) than over nothing (0.72).
        painter.fillPath(path, withOpacity(Qt::white, background.frosted ? 0.55 : 0.72));
        // The light runs down from the top at 35% white and is gone at 45% of the height, so the
        // lower half gets none.
        QLinearGradient light(shape.topLeft(), shape.bottomLeft());
        light.setColorAt(0, withOpacity(Qt::white, 0.35));
        light.setColorAt(0.45, withOpacity(Qt::white, 0.0));
        painter.fillPath(path, light);
        painter.restore();
        painter.setPen(QPen(withOpacity(Qt::white, 0.9), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(insetPath(shape, radius, 0.5));
    }
    painter.restore();
}

} // namespace

void paintTileBody(QPainter& painter, const QRectF& shape, qreal radius, Skin skin,
                   std::optional<QColor> glow, const TileBackground& background) {
    // A classic skin or an empty shape draws nothing.
    if (skin == Skin::classic || shape.isEmpty()) return;
    // A card does not change while its size, place over the backdrop and skin stay: drawn once,
    // shadow and all, later paints blit it.
    const QMarginsF margins = tileMargins(skin) + QMarginsF(1, 1, 1, 1);
    // The key takes the radius, the skin, the glow's RGBA, and, when frosted, the pixmap's cache
    // key and the card's origin over it. A new backdrop pixmap, or a card that moves over it,
    // therefore gets a new key.
    const QString look = QStringLiteral("tile|%1|%2|%3|%4")
                             .arg(radius)
                             .arg(static_cast<int>(skin))
                             .arg(tileGlow(glow).rgba())
                             .arg(background.frosted ? QStringLiteral("%1@%2,%3")
                                                           .arg(background.frosted->cacheKey())
                                                           .arg(background.shapeOrigin.x())
                                                           .arg(background.shapeOrigin.y())
                                                     : QString());
    // The body is drawn with the painter that `drawKept` passes in, using the same shape
    // coordinates as the caller's.
    PaintKit::drawKept(painter, shape.marginsAdded(margins), look, [&](QPainter& p) {
        drawTileBody(p, shape, radius, skin, glow, background);
    });
}

// Only nightfall has a border. Its diagonal gradient passes from white through cyan and a faint
// white to violet, stroked half a pixel in from the edge. `SkinTile` draws it through
// `TileBorder`, over the content.
void paintTileBorder(QPainter& painter, const QRectF& shape, qreal radius, Skin skin) {
    if (skin != Skin::nightfall) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient border(shape.topLeft(), shape.bottomRight());
    border.setColorAt(0, withOpacity(Qt::white, 0.5));
    border.setColorAt(1.0 / 3, withOpacity(Nightfall::cyan, 0.18));
    border.setColorAt(2.0 / 3, withOpacity(Qt::white, 0.04));
    border.setColorAt(1, withOpacity(Nightfall::violet, 0.3));
    painter.setPen(QPen(QBrush(border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(insetPath(shape, radius, 0.5));
    painter.restore();
}

// The plate is inset 10 pixels left and right and 2 pixels top and bottom: a 300×40 row gives a
// 280×36 plate with corners of radius 12. Its key holds only the skin. Hibernia fills it with 55%
// white, nightfall with 3.5%.
void paintRowPlate(QPainter& painter, const QRectF& row, Skin skin) {
    if (skin == Skin::classic) return;
    const QRectF plate = row.adjusted(10, 2, -10, -2);
    PaintKit::drawKept(painter, plate.adjusted(-1, -1, 1, 1),
                       QStringLiteral("rowPlate|%1").arg(static_cast<int>(skin)), [&](QPainter& p) {
                           p.save();
                           p.setRenderHint(QPainter::Antialiasing);
                           p.fillPath(
                               PaintKit::continuousRect(plate, 12),
                               withOpacity(Qt::white, skin == Skin::hibernia ? 0.55 : 0.035));
                           p.restore();
                       });
}

// A pen width of 0 draws a cosmetic line one device pixel wide at any scale. The line sits half a
// pixel above the row's bottom, 10 pixels in from each side like the plate. It is drawn whatever
// the skin.
void paintRowSeparator(QPainter& painter, const QRectF& row, const QPalette& palette) {
    painter.save();
    QColor line = palette.color(QPalette::Mid);
    line.setAlphaF(0.6f);
    painter.setPen(QPen(line, 0));
    painter.drawLine(QPointF(row.left() + 10, row.bottom() - 0.5),
                     QPointF(row.right() - 10, row.bottom() - 0.5));
    painter.restore();
}

// These are the properties `SkinStyle` reads: `bramwickButton` picks the pill or prominent look
// and `bramwickLarge` its size. With `bramwickDirect` false, a classic window keeps Fusion's
// button. Each change is a dynamic property change, which `SkinStyle`'s event filter turns into a
// style change. `updateGeometry` is called because `sizeFromContents` answers differently for a
// skinned button.
void skinPill(QAbstractButton* button, bool prominent, bool large) {
    button->setProperty("bramwickButton", prominent ? "prominent" : "pill");
    button->setProperty("bramwickLarge", large);
    button->setProperty("bramwickDirect", false);
    button->updateGeometry();
    button->update();
}

} // namespace bramwick
