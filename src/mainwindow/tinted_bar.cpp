// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/tinted_bar.h"

#include <QPainter>

#include "appearance/window_dressing.h"

namespace bramwick {

namespace BannerValues {

std::string reportSymbol(bool hasFailures) {
    // Any failure shows the exclamation circle; a report without failures shows the checkmark.
    return hasFailures ? "exclamationmark.circle.fill" : "checkmark.circle.fill";
}

QColor reportColour(bool hasFailures, bool darkScheme) {
    return systemColor(hasFailures ? SystemColor::orange : SystemColor::green, darkScheme);
}

} // namespace BannerValues

void TintedBar::setTint(const QColor& tint) {
    // An equal tint skips the repaint.
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

void TintedBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole bar is filled with the tint at 12 % opacity, so the text on it stays readable.
    painter.fillRect(rect(), withOpacity(tint_, BannerValues::tintOpacity));
}

} // namespace bramwick
