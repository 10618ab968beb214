// SPDX-License-Identifier: GPL-3.0-or-later
// Small drawing tools shared by every skinned part: the card shapes, a fast blur, and soft
// shadows drawn from cached pixmaps so repainting a card costs a few blits.
#pragma once

#include <functional>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>

namespace bramwick::PaintKit {

// A rounded rectangle whose corners ease into the sides (the "continuous" corner): smoother than
// a circular arc of the same radius. A radius of 0 gives the plain rectangle.
QPainterPath continuousRect(const QRectF& rect, qreal radius);
// A capsule: ends are half circles of half the shorter side.
QPainterPath capsule(const QRectF& rect);

// Blurs a premultiplied ARGB image in place with three box passes, close to a Gaussian of
// standard deviation `sigma` (in pixels). Any other format is converted first.
void blur(QImage& image, qreal sigma);

// A soft shadow of `shape` filled with `color`, blurred by `radius` points (a shadow radius in
// the usual sense: it spreads about that far), drawn offset by `offset`. Shadows are cached by
// shape size, radius, colour and device pixel ratio, so a card repainted at the same size only
// blits a pixmap.
void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius,
                QPointF offset = {});

// The same for `continuousRect(rect, cornerRadius)`, at the cost of a small one whatever the
// size: the blur of a shape just large enough for its corners, its straight middle stretched.
void drawRectShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color,
                    qreal radius, QPointF offset = {});

// The margins a shadow of this radius and offset needs around its shape so that nothing of it
// is clipped: left, top, right, bottom.
QMarginsF shadowMargins(qreal radius, QPointF offset = {});

// A glow of a capsule or circle-like stroke drawn cheaply as widening translucent strokes, for
// shapes that change every frame (the ring's arc) and cannot be cached.
void strokeGlow(QPainter& painter, const QPainterPath& path, const QColor& color, qreal width,
                qreal radius, Qt::PenCapStyle cap = Qt::RoundCap, int steps = 5);

// Draws on this thread alone what `draw` draws within `reach` (in the painter's coordinates): a
// piece at a time, each one rectangle of what is being repainted and at most 64 rows of the
// device tall, clipped to it. Qt's raster engine hands a blend of more rows (or of a clip of
// several rectangles) to the threads of the global pool and waits for the last of them, and
// while every processor is busy each of those may wait its turn for one; an animation repainted
// at every frame must not. Drawn once, as it is, when the painter is turned or sheared.
void drawInPieces(QPainter& painter, const QRectF& reach, const std::function<void()>& draw);

// Draws what `draw` draws within `area` (in the painter's coordinates) from a picture kept for
// the next paint of the same look: a shape that stays as it was (a row's plate, a card, a button
// while only its neighbours change) costs one blit to whole pixels, which Qt's raster engine
// makes on this thread, where drawing it again would hand its translucent and antialiased edges
// to other threads (see drawInPieces). `look` names everything `draw` depends on besides the
// area's size; the place within a device pixel and the scale are added. `draw` gets the painter
// it draws with and sets what it needs on it (the painter's render hints are passed on). Drawn
// as it is where one picture cannot stand for it: a painter turned, scaled or made translucent.
void drawKept(QPainter& painter, const QRectF& area, const QString& look,
              const std::function<void(QPainter&)>& draw);

} // namespace bramwick::PaintKit
