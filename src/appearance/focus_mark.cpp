// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/focus_mark.h"

#include "appearance/skin.h"
#include "appearance/window_dressing.h"

namespace bramwick {

bool showsFocusMark(const QWidget* widget) {
    // Both are needed: the widget holds focus, and Qt has set WA_KeyboardFocusChange on its window
    // because focus moved there by keyboard.
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

QColor focusMarkColour(const QWidget* widget) {
    return Skins::palette(skinOf(widget), widget->palette()).focus;
}

void paintFocusMark(QPainter& painter, const QPainterPath& outline, const QColor& colour) {
    // save and restore keep the pen, brush and antialiasing from leaking into the caller's
    // painting. With the line centred on the outline, half its 2 pt width falls outside.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, focusMarkWidth));
    painter.drawPath(outline);
    painter.restore();
}

} // namespace bramwick
