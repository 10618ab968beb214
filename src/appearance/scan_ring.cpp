// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/scan_ring.h"

#include <QPainter>

#include "appearance/motion.h"
#include "appearance/skin_settings.h"
#include "appearance/window_dressing.h"

namespace bramwick {

ScanRing::ScanRing(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ease_.setDuration(600);
    ease_.setEasingCurve(Motion::easeOut());
    connect(&ease_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = Ring::clampFraction(v.toDouble());
        update();
    });
    // Settled: drawn once more with its own layers, not those that stood in while it moved.
    connect(&ease_, &QAbstractAnimation::finished, this, [this] { update(); });
    auto loop = [](QVariantAnimation& a, int ms, qreal to) {
        a.setStartValue(0.0);
        a.setEndValue(to);
        a.setDuration(ms);
        a.setLoopCount(-1);
        a.setEasingCurve(Motion::linear());
    };
    loop(ticks_, 18000, 360);
    loop(inner_, 9000, -360);
    loop(glow_, 5200, 1);
    connect(&ticks_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        motion_.tickTurn = v.toDouble();
        update();
    });
    connect(&inner_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { motion_.innerTurn = v.toDouble(); });
    connect(&glow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double swell = Motion::autoreversed(v.toDouble(), Motion::easeInOut());
        motion_.glowOpacity = 0.3 + 0.3 * swell;
        motion_.glowRadius = 8 + 8 * swell;
    });
    connect(&SkinSettings::instance(), &SkinSettings::animateScansChanged, this, [this] {
        if (!spin_) return;
        if (!Motion::loopsAllowed())
            stopLoops();
        else if (isVisible())
            startLoops();
    });
    // Before it is first shown the ring stands at rest with a dim glow.
    motion_ = {0, 0, 0.3, 8};
}

void ScanRing::setFraction(double fraction) {
    fraction = Ring::clampFraction(fraction);
    if (fraction == target_) return;
    target_ = fraction;
    ease_.stop();
    if (Motion::transitionsAllowed() && isVisible()) {
        ease_.setStartValue(shown_);
        ease_.setEndValue(target_);
        ease_.start();
    } else {
        shown_ = target_;
        update();
    }
}

bool ScanRing::looping() const {
    return ticks_.state() == QAbstractAnimation::Running;
}

void ScanRing::setRingSize(qreal size) {
    size_ = size;
    updateGeometry();
    update();
}

QSize ScanRing::sizeHint() const {
    const qreal side = size_ + 2 * Ring::margin(size_);
    return QSizeF(side, side).toSize();
}

void ScanRing::startLoops() {
    if (looping()) return;
    ticks_.start();
    inner_.start();
    glow_.start();
}

void ScanRing::stopLoops() {
    ticks_.stop();
    inner_.stop();
    glow_.stop();
    motion_ = RingMotion{};
    update();
}

void ScanRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (spin_) {
        // Back on screen: the loops go on from where they stood.
        if (!Motion::loopsAllowed()) return;
        for (QVariantAnimation* loop : {&ticks_, &inner_, &glow_})
            if (loop->state() == QAbstractAnimation::Paused) loop->resume();
        startLoops();
        return;
    }
    spin_ = true;
    if (Motion::loopsAllowed())
        startLoops();
    else
        stopLoops();
}

void ScanRing::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Out of sight (the scanning card kept hidden between scans) nothing turns: a running
    // animation would wake the window's thread at every frame for nothing.
    for (QVariantAnimation* loop : {&ticks_, &inner_, &glow_})
        if (loop->state() == QAbstractAnimation::Running) loop->pause();
}

void ScanRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF square((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    const Skin skin = skinOf(this);
    // In motion the next frame comes anyway and shows a layer once it is drawn; at rest, as the
    // ease ends, the ring shows its own.
    const bool moving = looping() || ease_.state() == QAbstractAnimation::Running;
    paintScanRing(painter, square, skin, shown_, motion_, Skins::palette(skin, palette()).text,
                  moving ? RingDrawing::readyLayers : RingDrawing::exact);
}

} // namespace bramwick
