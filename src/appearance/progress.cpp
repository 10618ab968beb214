// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/progress.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QThreadPool>

#include "appearance/icons.h"
#include "appearance/motion.h"
#include "appearance/paint_kit.h"
#include "appearance/skin_settings.h"
#include "appearance/window_dressing.h"

namespace bramwick {

namespace Ring {

double clampFraction(double fraction) {
    if (!(fraction > 0)) // NaN too
        return 0;
    return std::min(fraction, 1.0);
}

bool tickLit(int tick, double fraction) {
    return static_cast<double>(tick) / tickCount < clampFraction(fraction);
}

int litTicks(double fraction) {
    int lit = 0;
    for (int i = 0; i < tickCount; ++i)
        lit += tickLit(i, fraction) ? 1 : 0;
    return lit;
}

double arcSpan(double fraction) {
    return std::max(clampFraction(fraction), 0.02);
}

double tickAngle(int tick) {
    return tick * 360.0 / tickCount;
}

QConicalGradient clockwiseGradient(QPointF centre, qreal startClockwiseFromTop,
                                   const QGradientStops& stops) {
    // Qt measures counter-clockwise from 3 o'clock: 12 o'clock is 90, and a stop p of the way
    // round clockwise sits at 1 − p of Qt's way round.
    QConicalGradient gradient(centre, 90 - startClockwiseFromTop);
    for (const auto& [position, color] : stops)
        gradient.setColorAt(1 - position, color);
    return gradient;
}

QGradientStops arcStops(Skin skin) {
    if (skin == Skin::nightfall)
        return {{0, Nightfall::cyan},
                {1.0 / 3, Nightfall::blue},
                {2.0 / 3, Nightfall::violet},
                {1, Nightfall::cyan}};
    return {{0, Hibernia::green}, {0.5, Hibernia::deepGreen}, {1, Hibernia::green}};
}

qreal margin(qreal size) {
    return std::ceil(size * 0.0375 + 5);
}

} // namespace Ring

namespace {

// The ring's layers, each drawn once into a square image centred on the ring and kept: while the
// ring turns only blits of these are drawn per frame. A layer is of one kind for one look (the
// ticks with so many lit, the arc ending at so many degrees, the glow at one step of its swell)
// and lies at a position along its kind, where neighbours look nearly alike.
class RingLayers {
  public:
    using Draw = std::function<void(QPainter&, QPointF centre)>;

    static RingLayers& instance() {
        static RingLayers* layers = new RingLayers; // never deleted: a drawing may still come back
        return *layers;
    }

    // The layer, drawn now when it is not kept. With `ready`, a layer not kept yet is drawn on
    // the layer thread instead and the kept one nearest to it stands in meanwhile (drawn now only
    // when its kind has none): a ring in motion never waits for a layer on the window's thread.
    // Given by value (a shared copy): keeping the next layer may push this one out.
    QImage layer(const QString& kind, double position, qreal side, qreal ratio, bool ready,
                 Draw draw) {
        if (const QImage* kept = find(kind, position)) return *kept;
        if (ready) {
            if (const QImage* near = nearest(kind, position)) {
                drawAside(kind, position, side, ratio, std::move(draw));
                return *near;
            }
        }
        return keep(kind, position, drawn(blank(side, ratio), side, draw));
    }

    void forget() {
        kinds_.clear();
        count_ = 0;
    }

  private:
    struct Kept {
        QImage image;
        std::uint64_t used = 0;
    };
    static constexpr std::size_t capacity = 160;

    static QImage blank(qreal side, qreal ratio) {
        QImage image(QSizeF(side * ratio, side * ratio).toSize(),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        return image;
    }

    static QImage drawn(QImage image, qreal side, const Draw& draw) {
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            draw(p, QPointF(side / 2, side / 2));
        }
        return image;
    }

    const QImage* find(const QString& kind, double position) {
        const auto layers = kinds_.find(kind);
        if (layers == kinds_.end()) return nullptr;
        const auto found = layers->second.find(position);
        if (found == layers->second.end()) return nullptr;
        found->second.used = ++clock_;
        return &found->second.image;
    }

    const QImage* nearest(const QString& kind, double position) {
        const auto layers = kinds_.find(kind);
        if (layers == kinds_.end() || layers->second.empty()) return nullptr;
        auto& kept = layers->second;
        auto after = kept.lower_bound(position);
        auto best = after;
        if (after == kept.end() ||
            (after != kept.begin() && position - std::prev(after)->first < after->first - position))
            best = std::prev(after);
        best->second.used = ++clock_;
        return &best->second.image;
    }

    const QImage& keep(const QString& kind, double position, QImage image) {
        while (count_ >= capacity)
            forgetOldest();
        auto [entry, made] = kinds_[kind].insert_or_assign(position, Kept{std::move(image), 0});
        if (made) ++count_;
        entry->second.used = ++clock_;
        return entry->second.image;
    }

    void forgetOldest() {
        auto oldestKind = kinds_.end();
        std::map<double, Kept>::iterator oldest;
        for (auto kind = kinds_.begin(); kind != kinds_.end(); ++kind)
            for (auto layer = kind->second.begin(); layer != kind->second.end(); ++layer)
                if (oldestKind == kinds_.end() || layer->second.used < oldest->second.used) {
                    oldestKind = kind;
                    oldest = layer;
                }
        if (oldestKind == kinds_.end()) return;
        oldestKind->second.erase(oldest);
        if (oldestKind->second.empty()) kinds_.erase(oldestKind);
        --count_;
    }

    // One drawing of a kind out at a time: a ring easing over many degrees asks for each, and
    // the newest asked once the last one is back is the one that matters.
    void drawAside(const QString& kind, double position, qreal side, qreal ratio, Draw draw) {
        if (!aside_.insert(kind).second) return;
        static QThreadPool* thread = [] {
            auto* made = new QThreadPool; // never deleted, as the layers
            made->setMaxThreadCount(1);
            made->setExpiryTimeout(-1);
            return made;
        }();
        // The image is made here, from the heap of the thread that keeps it: made on the layer
        // thread, every kept layer would hold on to memory in that thread's heap of its own.
        thread->start([this, kind, position, side, canvas = blank(side, ratio),
                       draw = std::move(draw)]() mutable {
            QImage image = drawn(std::move(canvas), side, draw);
            QCoreApplication* application = QCoreApplication::instance();
            if (!application) return;
            QMetaObject::invokeMethod(
                application,
                [this, kind, position, image = std::move(image)]() mutable {
                    aside_.erase(kind);
                    keep(kind, position, std::move(image));
                },
                Qt::QueuedConnection);
        });
    }

    std::map<QString, std::map<double, Kept>> kinds_;
    std::size_t count_ = 0;
    std::uint64_t clock_ = 0;
    std::set<QString> aside_; // kinds with a drawing out
};

void drawLayer(QPainter& painter, const QImage& layer, QPointF centre, qreal turn, qreal side) {
    const qreal rest = std::fmod(turn, 360.0);
    // The turned square's reach. Drawn at every frame of the ring's turn: in pieces, so that no
    // frame waits for other threads.
    const qreal angle = rest * M_PI / 180;
    const qreal reach = side / 2 * (std::abs(std::cos(angle)) + std::abs(std::sin(angle)));
    PaintKit::drawInPieces(
        painter, QRectF(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)), [&] {
            painter.save();
            // Smooth sampling, but no antialiased edges: the layer's edges are transparent
            // anyway, and an antialiased textured polygon costs several times a plain
            // transformed blit.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.translate(centre);
            if (std::abs(rest) > 1e-6) painter.rotate(rest);
            painter.drawImage(QRectF(-side / 2, -side / 2, side, side), layer,
                              QRectF(QPointF(0, 0), QSizeF(layer.size())));
            painter.restore();
        });
}

} // namespace

void forgetRingLayers() {
    RingLayers::instance().forget();
}

void paintScanRing(QPainter& painter, const QRectF& square, Skin skin, double fraction,
                   const RingMotion& motion, const QColor& primary, RingDrawing drawing) {
    fraction = Ring::clampFraction(fraction);
    const qreal size = std::min(square.width(), square.height());
    const QPointF centre = square.center();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal side = size + 2 * Ring::margin(size);
    const QString look = QStringLiteral("%1|%2|%3|%4")
                             .arg(static_cast<int>(skin))
                             .arg(size)
                             .arg(primary.rgba())
                             .arg(ratio);
    const bool ready = drawing == RingDrawing::readyLayers;
    RingLayers& layers = RingLayers::instance();
    // Drawn on the layer thread too: what the drawings need is taken here.
    const QColor tint = Skins::palette(skin).tint;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // 1. Ticks. A capsule of width w is a line with round caps drawn with a pen of width w; the
    // lit ones' glow is two wider, fainter pens under them.
    const int lit = Ring::litTicks(fraction);
    const QImage& ticks = layers.layer(
        QStringLiteral("ticks|") + look, lit, side, ratio, ready,
        [size, lit, skin, primary, tint](QPainter& p, QPointF c) {
            QVector<QLineF> litLines, unlitLines;
            for (int i = 0; i < Ring::tickCount; ++i) {
                const bool isLit = i < lit;
                const qreal width = isLit ? 2.5 : 2;
                const qreal half = ((isLit ? size * 0.075 : size * 0.05) - width) / 2;
                const qreal angle = Ring::tickAngle(i) * M_PI / 180;
                // Clockwise from 12 o'clock on a screen whose y grows downward.
                const QPointF direction(std::sin(angle), -std::cos(angle));
                const QPointF middle = c + direction * (size * 0.5);
                (isLit ? litLines : unlitLines)
                    .append(QLineF(middle - direction * half, middle + direction * half));
            }
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(withOpacity(primary, 0.16), 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLines(unlitLines);
            if (skin == Skin::nightfall) {
                p.setPen(QPen(withOpacity(Nightfall::cyan, 0.8 * 0.16), 2.5 + 6, Qt::SolidLine,
                              Qt::RoundCap));
                p.drawLines(litLines);
                p.setPen(QPen(withOpacity(Nightfall::cyan, 0.8 * 0.3), 2.5 + 3, Qt::SolidLine,
                              Qt::RoundCap));
                p.drawLines(litLines);
            }
            p.setPen(QPen(tint, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLines(litLines);
        });
    // Drawn once per lit count and turned as one layer while the ring spins.
    drawLayer(painter, ticks, centre, motion.tickTurn, side);

    // 2, 3 and the badge of 5: the track, the arc from 12 o'clock clockwise and the badge do not
    // move while the ring turns, so they are one layer, drawn again only for a new fraction, on
    // a kept copy of the track and badge. (Nothing that moves lies between them: the dashed ring
    // and the badge's glow fall in the gap between the arc and the badge.)
    const qreal diameter = size * 0.72;
    const qreal line = size * 0.065;
    const qreal badge = size * 0.4;
    const QImage& base = layers.layer(
        QStringLiteral("base|") + look, 0, side, ratio, false, [&](QPainter& p, QPointF c) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(withOpacity(primary, 0.08), line, Qt::SolidLine, Qt::FlatCap));
            p.drawEllipse(c, diameter / 2, diameter / 2);
            p.setPen(Qt::NoPen);
            p.setBrush(skin == Skin::nightfall ? withOpacity(Nightfall::deep, 0.9)
                                               : withOpacity(Qt::white, 0.85));
            p.drawEllipse(c, badge / 2, badge / 2);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(withOpacity(Qt::white, skin == Skin::nightfall ? 0.28 : 0.9), 1));
            p.drawEllipse(c, badge / 2 - 0.5, badge / 2 - 0.5);
            const QRectF badgeBox(c.x() - badge / 2, c.y() - badge / 2, badge, badge);
            Icons::paintSymbol(p, badgeBox, "internaldrive", tint, size * 0.18);
        });
    // The arc ends on a whole degree: easing to a new fraction then passes through a few layers,
    // each drawn once and kept, instead of drawing the arc and its glow again at every frame.
    const double arcEnd = std::round(Ring::arcSpan(fraction) * 360) / 360;
    const QImage& still = layers.layer(
        QStringLiteral("still|") + look, arcEnd, side, ratio, ready,
        [base, diameter, line, arcEnd, skin](QPainter& p, QPointF c) {
            p.drawImage(QPointF(0, 0), base);
            const QRectF box(c.x() - diameter / 2, c.y() - diameter / 2, diameter, diameter);
            QPainterPath arc;
            arc.arcMoveTo(box, 90);
            arc.arcTo(box, 90, -arcEnd * 360);
            if (skin == Skin::nightfall)
                PaintKit::strokeGlow(p, arc, withOpacity(Nightfall::blue, 0.8), line, 6,
                                     Qt::RoundCap, 3);
            p.setPen(QPen(QBrush(Ring::clockwiseGradient(c, 0, Ring::arcStops(skin))), line,
                          Qt::SolidLine, Qt::RoundCap));
            p.drawPath(arc);
        });
    drawLayer(painter, still, centre, 0, side);

    // 4. The dashed inner ring, a small layer turned the other way.
    const qreal innerSide = std::ceil(size * 0.56 + 6);
    const QImage& inner = layers.layer(
        QStringLiteral("inner|") + look, 0, innerSide, ratio, false, [&](QPainter& p, QPointF c) {
            const qreal width = 1.5;
            QPen dashed(skin == Skin::nightfall ? withOpacity(Nightfall::violet, 0.8)
                                                : withOpacity(Hibernia::navy, 0.35),
                        width, Qt::CustomDashLine, Qt::RoundCap);
            dashed.setDashPattern({4 / width, 6 / width});
            p.setPen(dashed);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, size * 0.28, size * 0.28);
        });
    drawLayer(painter, inner, centre, motion.innerTurn, innerSide);

    // 5. The badge's pulsing glow, around the badge (it would not show through it).
    const QColor glowColor = skin == Skin::nightfall  ? Nightfall::blue
                             : skin == Skin::hibernia ? Hibernia::green
                                                      : QColor(Qt::transparent);
    if (glowColor.alpha() > 0 && motion.glowOpacity > 0) {
        // Kept per step of the swell (a hundredth of opacity, a quarter point of radius): the
        // pulse passes through a few dozen looks and each is drawn once. Opacity and radius swell
        // together, so the step's place along the swell orders them.
        const qreal opacity = std::round(motion.glowOpacity * 100) / 100;
        const qreal spread = std::round(motion.glowRadius * 4) / 4;
        const qreal r = badge / 2;
        const qreal outer = r + spread;
        const qreal haloSide = std::ceil(2 * outer + 2);
        const double step = std::round(opacity * 100) * 1000 + std::round(spread * 4);
        const QImage& halo =
            layers.layer(QStringLiteral("halo|") + look, step, haloSide, ratio, ready,
                         [glowColor, opacity, spread, r, outer](QPainter& p, QPointF c) {
                             // The soft shadow of a disc: half its strength at the disc's edge,
                             // gone a radius beyond; only the part around the badge, which would
                             // hide the rest.
                             QRadialGradient glow(c, outer);
                             const QColor shade = withOpacity(glowColor, opacity);
                             glow.setColorAt(0, shade);
                             glow.setColorAt(std::max(0.0, (r - spread / 2) / outer), shade);
                             glow.setColorAt(r / outer, withOpacity(shade, 0.5));
                             glow.setColorAt((r + spread / 2) / outer, withOpacity(shade, 0.12));
                             glow.setColorAt(1, withOpacity(shade, 0));
                             p.setPen(Qt::NoPen);
                             p.setBrush(glow);
                             QPainterPath ring;
                             ring.addEllipse(c, outer, outer);
                             ring.addEllipse(c, r - 0.5, r - 0.5);
                             p.drawPath(ring);
                         });
        drawLayer(painter, halo, centre, 0, haloSide);
    }
    painter.restore();
}

QRectF sweepBand(qreal width, qreal height, qreal progress) {
    const qreal offset = width * (-0.5 + 1.7 * std::clamp<qreal>(progress, 0, 1));
    return QRectF(offset, 0, width * 0.45, height);
}

void paintSweep(QPainter& painter, const QRectF& rect, Skin skin, qreal progress) {
    QRectF band = sweepBand(rect.width(), rect.height(), progress).translated(rect.topLeft());
    if (!band.intersects(rect)) return;
    const QColor tint =
        withOpacity(Skins::palette(skin).tint, skin == Skin::nightfall ? 0.16 : 0.22);
    QLinearGradient gradient(band.left(), 0, band.right(), 0);
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(0.5, tint);
    gradient.setColorAt(1, Qt::transparent);
    painter.fillRect(band, gradient);
}

void runOrPark(QWidget* view, QVariantAnimation& loop, qreal& progress) {
    if (Motion::loopsAllowed()) {
        if (loop.state() == QAbstractAnimation::Running) return;
        progress = 0;
        loop.start();
    } else {
        loop.stop();
        progress = 1;
        view->update();
    }
}

void setUpLoop(QWidget* view, QVariantAnimation& loop, qreal& progress, int ms,
               const QEasingCurve& curve) {
    loop.setStartValue(0.0);
    loop.setEndValue(1.0);
    loop.setDuration(ms);
    loop.setLoopCount(-1);
    loop.setEasingCurve(curve);
    QObject::connect(&SkinSettings::instance(), &SkinSettings::animateScansChanged, view,
                     [view, &loop, &progress] {
                         if (view->isVisible()) runOrPark(view, loop, progress);
                     });
}

void paintCleaningBar(QPainter& painter, const QRectF& bar, Skin skin, qreal progress,
                      const QColor& primary) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = PaintKit::capsule(bar);
    if (skin == Skin::nightfall)
        PaintKit::drawShadow(painter, shape, withOpacity(Nightfall::green, 0.8), 6);
    painter.fillPath(shape, withOpacity(primary, 0.08));
    QLinearGradient fill = skin == Skin::nightfall ? Nightfall::clean(bar)
                                                   : QLinearGradient(bar.left(), 0, bar.right(), 0);
    if (skin != Skin::nightfall) {
        fill.setColorAt(0, Hibernia::green);
        fill.setColorAt(1, Hibernia::deepGreen);
    }
    painter.fillPath(shape, fill);
    const qreal w = bar.width();
    const QRectF shine(bar.left() + w * (-0.25 + 1.25 * std::clamp<qreal>(progress, 0, 1)),
                       bar.top(), w * 0.25, bar.height());
    if (shine.intersects(bar)) {
        painter.setClipPath(shape);
        QLinearGradient light(shine.left(), 0, shine.right(), 0);
        light.setColorAt(0, Qt::transparent);
        light.setColorAt(0.5, withOpacity(Qt::white, 0.75));
        light.setColorAt(1, Qt::transparent);
        painter.fillRect(shine, light);
    }
    painter.restore();
}

} // namespace bramwick
