// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/skin_sweep.h"

#include <QPainter>

#include "appearance/motion.h"
#include "appearance/progress.h"
#include "appearance/window_dressing.h"

namespace bramwick {

// Clicks pass through to the row beneath, and no system background is filled, so only the sweep is
// painted over it. Each value of the loop becomes `progress_` and a repaint; `paintEvent` draws
// from `progress_` alone.
SkinSweep::SkinSweep(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setUpLoop(this, loop_, progress_, 1600, Motion::easeInOut());
    connect(&loop_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
}

void SkinSweep::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    runOrPark(this, loop_, progress_);
}

// Hiding stops the loop and sets `progress_` back to 0, so no hidden sweep keeps running and
// repainting.
void SkinSweep::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    loop_.stop();
    progress_ = 0;
}

void SkinSweep::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSweep(painter, rect(), skinOf(this), progress_);
}

} // namespace bramwick
