// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/paint_kit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <QCache>
#include <QHash>
#include <QMarginsF>
#include <QPaintEngine>

namespace bramwick::PaintKit {

QPainterPath continuousRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    if (radius <= 0 || rect.isEmpty()) {
        path.addRect(rect);
        return path;
    }
    // The corner starts 1.28 radii from the corner and its controls sit close to it: the curve
    // meets the straight side with matching curvature instead of the kink of a circular arc.
    const qreal a = std::min({radius * 1.28, rect.width() / 2, rect.height() / 2});
    const qreal c = a * 0.18;
    const qreal l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    path.moveTo(l + a, t);
    path.lineTo(r - a, t);
    path.cubicTo(r - c, t, r, t + c, r, t + a);
    path.lineTo(r, b - a);
    path.cubicTo(r, b - c, r - c, b, r - a, b);
    path.lineTo(l + a, b);
    path.cubicTo(l + c, b, l, b - c, l, b - a);
    path.lineTo(l, t + a);
    path.cubicTo(l, t + c, l + c, t, l + a, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const qreal r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

namespace {

// One box pass of radius r over premultiplied pixels, along rows or along columns, with edge
// clamping. `average` maps a channel's sum over the window to its rounded mean (a division per
// channel and pixel costs more than the rest of the pass). The four channels of a pixel are
// summed at once, each in a 16-bit lane of one 64-bit word: a window of at most 257 pixels
// keeps every lane's sum below 65536.
void boxPass(std::uint32_t* data, int width, int height, int stride, int r, bool vertical,
             const std::vector<std::uint8_t>& average) {
    const int n = vertical ? height : width;
    const int lines = vertical ? width : height;
    const std::ptrdiff_t step = vertical ? stride : 1;
    auto spread = [](std::uint32_t p) {
        return std::uint64_t(p & 0x00FF00FFu) | (std::uint64_t(p & 0xFF00FF00u) << 24);
    };
    // The line with r copies of its first pixel before it and r + 1 of its last after it.
    std::vector<std::uint64_t> line(static_cast<std::size_t>(n + 2 * r + 1));
    const std::uint8_t* mean = average.data();
    for (int j = 0; j < lines; ++j) {
        std::uint32_t* start = vertical ? data + j : data + static_cast<std::ptrdiff_t>(j) * stride;
        const std::uint64_t first = spread(start[0]), last = spread(start[(n - 1) * step]);
        std::uint64_t* padded = line.data();
        for (int i = 0; i < r; ++i)
            padded[i] = first;
        for (int i = 0; i < n; ++i)
            padded[r + i] = spread(start[i * step]);
        for (int i = r + n; i < n + 2 * r + 1; ++i)
            padded[i] = last;
        std::uint64_t sum = 0;
        for (int i = 0; i < 2 * r + 1; ++i)
            sum += padded[i];
        for (int i = 0; i < n; ++i) {
            start[i * step] = std::uint32_t(mean[sum & 0xFFFF]) |
                              std::uint32_t(mean[(sum >> 32) & 0xFFFF]) << 8 |
                              std::uint32_t(mean[(sum >> 16) & 0xFFFF]) << 16 |
                              std::uint32_t(mean[sum >> 48]) << 24;
            sum += padded[i + 2 * r + 1] - padded[i];
        }
    }
}

} // namespace

void blur(QImage& image, qreal sigma) {
    if (image.isNull() || sigma <= 0.3) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of this radius have about the variance of the Gaussian.
    const int r = std::clamp(
        static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)), 1, 128);
    const int window = 2 * r + 1;
    std::vector<std::uint8_t> average(static_cast<std::size_t>(255 * window + 1));
    for (std::size_t sum = 0; sum < average.size(); ++sum)
        average[sum] = static_cast<std::uint8_t>((sum + static_cast<std::size_t>(window / 2)) /
                                                 static_cast<std::size_t>(window));
    auto* data = reinterpret_cast<std::uint32_t*>(image.bits());
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(data, image.width(), image.height(), stride, r, false, average);
        boxPass(data, image.width(), image.height(), stride, r, true, average);
    }
}

QMarginsF shadowMargins(qreal radius, QPointF offset) {
    return QMarginsF(std::max(0.0, radius - offset.x()), std::max(0.0, radius - offset.y()),
                     std::max(0.0, radius + offset.x()), std::max(0.0, radius + offset.y()));
}

namespace {

struct ShadowKey {
    QSizeF size;
    QRectF bounds;
    qreal radius;
    QRgb color;
    qreal dpr;
    std::size_t shapeHash;
    bool operator==(const ShadowKey&) const = default;
};

std::size_t qHash(const ShadowKey& k, std::size_t seed = 0) {
    return ::qHash(k.size.width(), seed) ^ ::qHash(k.size.height(), seed * 3 + 1) ^
           ::qHash(k.radius, seed) ^ ::qHash(k.color, seed) ^ ::qHash(k.dpr, seed) ^ k.shapeHash;
}

std::size_t shapeHash(const QPainterPath& path) {
    std::size_t h = 1469598103934665603ull;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        h = (h ^ static_cast<std::size_t>(std::llround(e.x * 8))) * 1099511628211ull;
        h = (h ^ static_cast<std::size_t>(std::llround(e.y * 8))) * 1099511628211ull;
    }
    return h;
}

QCache<ShadowKey, QPixmap>& shadowCache() {
    static QCache<ShadowKey, QPixmap> cache(64 * 1024 * 1024 / 4); // cost in pixels
    return cache;
}

// How far a shadow of this radius spreads past its shape: the margin of its pixmap.
qreal shadowPad(qreal radius) {
    return std::ceil(radius * 1.5) + 1;
}

// The shadow of `shape` (its bounds' top left at the origin, plus the pad), kept. Given by value
// (a shared copy): the cache may drop it at any later insert, or at once when it is larger than
// the whole cache.
QPixmap shadowPixmap(const QPainterPath& shape, const QColor& color, qreal radius, qreal dpr) {
    const QRectF bounds = shape.boundingRect();
    const qreal pad = shadowPad(radius);
    const QPainterPath local = shape.translated(-bounds.topLeft() + QPointF(pad, pad));
    ShadowKey key{bounds.size(), QRectF(), radius, color.rgba(), dpr, shapeHash(local)};
    QPixmap* cached = shadowCache().object(key);
    if (!cached) {
        // Blurred at a quarter of the resolution when large: a shadow has no detail to lose.
        const QSizeF full = (bounds.size() + QSizeF(2 * pad, 2 * pad)) * dpr;
        const qreal scale = radius * dpr > 8 ? 0.5 : 1.0;
        QImage image((full * scale).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr * scale, dpr * scale);
            p.fillPath(local, color);
        }
        blur(image, radius * dpr * scale / 2);
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        pixmap.setDevicePixelRatio(dpr * scale);
        shadowCache().insert(key, new QPixmap(pixmap),
                             static_cast<int>(pixmap.width() * pixmap.height()));
        return pixmap;
    }
    return *cached;
}

} // namespace

void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius,
                QPointF offset) {
    if (color.alpha() == 0 || shape.isEmpty()) return;
    const QRectF bounds = shape.boundingRect();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal pad = shadowPad(radius);
    const QPixmap& shadow = shadowPixmap(shape, color, radius, dpr);
    const QPointF origin = bounds.topLeft() - QPointF(pad, pad) + offset;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(origin, bounds.size() + QSizeF(2 * pad, 2 * pad)), shadow,
                       QRectF(QPointF(0, 0), QSizeF(shadow.size())));
    painter.restore();
}

void drawRectShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color,
                    qreal radius, QPointF offset) {
    if (color.alpha() == 0 || rect.isEmpty()) return;
    const qreal pad = shadowPad(radius);
    // Beyond the corners' reach (the corner curve and the blur's spread) every column of the
    // shadow is like every other, and so is every row: a shape just wide and tall enough to
    // hold two corners and one such column and row is blurred, and its middle stretched.
    const qreal corner =
        std::ceil(std::min(cornerRadius * 1.28, std::min(rect.width(), rect.height()) / 2)) + pad +
        1;
    const QSizeF small(std::min(rect.width(), 2 * corner + 1),
                       std::min(rect.height(), 2 * corner + 1));
    if (small == rect.size()) {
        drawShadow(painter, continuousRect(rect, cornerRadius), color, radius, offset);
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap& shadow = shadowPixmap(continuousRect(QRectF(QPointF(0, 0), small), cornerRadius),
                                         color, radius, dpr);
    const qreal scale = shadow.width() / (small.width() + 2 * pad); // pixels per point
    // Cuts of the small shadow and of the drawn one, in points from their top left: the near
    // edge, the middle point that is stretched, the far edge.
    auto cuts = [&](qreal smallSide, qreal side) {
        const qreal middle = std::floor((smallSide + 2 * pad) / 2);
        return std::array<std::pair<qreal, qreal>, 4>{{{0, 0},
                                                       {middle, middle},
                                                       {middle + 1, middle + 1 + side - smallSide},
                                                       {smallSide + 2 * pad, side + 2 * pad}}};
    };
    const auto xs = cuts(small.width(), rect.width());
    const auto ys = cuts(small.height(), rect.height());
    const QPointF origin = rect.topLeft() - QPointF(pad, pad) + offset;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            const QRectF target(origin + QPointF(xs[i].second, ys[j].second),
                                origin + QPointF(xs[i + 1].second, ys[j + 1].second));
            const QRectF source(QPointF(xs[i].first, ys[j].first) * scale,
                                QPointF(xs[i + 1].first, ys[j + 1].first) * scale);
            if (!target.isEmpty()) painter.drawPixmap(target, shadow, source);
        }
    painter.restore();
}

void strokeGlow(QPainter& painter, const QPainterPath& path, const QColor& color, qreal width,
                qreal radius, Qt::PenCapStyle cap, int steps) {
    if (color.alpha() == 0 || radius <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Widest and faintest first; the layers add up to about the colour's alpha at the core.
    for (int i = steps; i >= 1; --i) {
        const qreal spread = radius * i / steps;
        QColor c = color;
        c.setAlphaF(static_cast<float>(color.alphaF() * 0.28 * (1.0 - (i - 1.0) / steps)));
        painter.setPen(QPen(c, width + spread * 2, Qt::SolidLine, cap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    painter.restore();
}

void drawInPieces(QPainter& painter, const QRectF& reach, const std::function<void()>& draw) {
    // Fewer than the 96 spans from which the raster engine shares a blend out.
    constexpr int rows = 64;
    const QTransform device = painter.deviceTransform();
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || device.type() > QTransform::TxScale) {
        draw();
        return;
    }
    // In the device's pixels, where the repainted region's rectangles have whole edges: each
    // piece's edges are those edges or whole rows, so the pieces cover the region exactly, no
    // pixel drawn twice or left out.
    QRegion area(device.mapRect(reach).toAlignedRect());
    if (const QRegion repainted = engine->systemClip(); !repainted.isEmpty()) area &= repainted;
    const QTransform back = device.inverted();
    for (const QRect& rect : area)
        for (int top = rect.top(); top <= rect.bottom(); top += rows) {
            const int height = std::min(rows, rect.bottom() + 1 - top);
            painter.save();
            painter.setClipRect(back.mapRect(QRectF(rect.left(), top, rect.width(), height)),
                                Qt::IntersectClip);
            draw();
            painter.restore();
        }
}

void drawKept(QPainter& painter, const QRectF& area, const QString& look,
              const std::function<void(QPainter&)>& draw) {
    if (area.isEmpty() || painter.worldTransform().type() > QTransform::TxTranslate ||
        painter.opacity() < 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        draw(painter);
        return;
    }
    static QCache<QString, QPixmap> kept(32 * 1024 * 1024 / 4); // pixels, 32 MB
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Where the area starts within a device pixel: drawn there in the picture, the picture itself
    // goes to whole pixels.
    const QPointF start = painter.deviceTransform().map(area.topLeft());
    const QPointF within(start.x() - std::floor(start.x()), start.y() - std::floor(start.y()));
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(look)
                            .arg(area.width())
                            .arg(area.height())
                            .arg(within.x())
                            .arg(within.y())
                            .arg(ratio);
    // Held by value: the cache drops a pixmap larger than itself as soon as it is given it.
    QPixmap picture;
    if (const QPixmap* hit = kept.object(key)) {
        picture = *hit;
    } else {
        QImage image((area.size() * ratio).toSize() + QSize(2, 2),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHints(painter.renderHints());
            p.translate(within / ratio - area.topLeft());
            draw(p);
        }
        picture = QPixmap::fromImage(std::move(image));
        kept.insert(key, new QPixmap(picture), qsizetype{picture.width()} * picture.height());
    }
    const QPointF origin = area.topLeft() - within / ratio;
    drawInPieces(painter, QRectF(origin, picture.deviceIndependentSize()),
                 [&] { painter.drawPixmap(origin, picture); });
}

} // namespace bramwick::PaintKit
