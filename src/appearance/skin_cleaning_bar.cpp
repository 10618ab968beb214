// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/skin_cleaning_bar.h"

#include <QPainter>

#include "appearance/motion.h"
#include "appearance/progress.h"
#include "appearance/window_dressing.h"

namespace bramwick {

// The height stays fixed while the width expands, and mouse events pass through to the row
// beneath. Each value of the 1200 ms linear loop is copied into progress_ and triggers a repaint.
SkinCleaningBar::SkinCleaningBar(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setUpLoop(this, loop_, progress_, 1200, Motion::linear());
    connect(&loop_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
}

QSize SkinCleaningBar::sizeHint() const {
    // The height is the bar plus a margin above and below; 120 is only the preferred width.
    return QSize(120, static_cast<int>(cleaningBarHeight + 2 * cleaningBarMargin));
}

void SkinCleaningBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The base show runs first, then the loop and the current progress go to runOrPark.
    runOrPark(this, loop_, progress_);
}

void SkinCleaningBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Stopping the loop and resetting progress to 0 on hide makes the next show start from the
    // beginning.
    loop_.stop();
    progress_ = 0;
}

void SkinCleaningBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Skin skin = skinOf(this);
    // The bar is centred vertically and inset by the margin at the left and right.
    const QRectF bar(cleaningBarMargin, (height() - cleaningBarHeight) / 2,
                     width() - 2 * cleaningBarMargin, cleaningBarHeight);
    // The bar's colour is the skin's text colour, taken over this widget's own palette.
    paintCleaningBar(painter, bar, skin, progress_, Skins::palette(skin, palette()).text);
}

} // namespace bramwick
