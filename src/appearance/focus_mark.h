// SPDX-License-Identifier: GPL-3.0-or-later
// The mark a control draws while the keyboard is on it, the same in every skin: a line 2 pt wide
// in the skin's focus colour (`Skins::Palette::focus`) round the control's shape, so a user of
// the keyboard alone sees where the next key goes. The skins' capsules, the skin cards, the
// meters, the chips and the symbol buttons draw it; the desktop's own controls get it from the
// application style (skin_style.h).
#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace bramwick {

inline constexpr qreal focusMarkWidth = 2;

// Whether `widget` shows its mark now: it has the keyboard, and the keyboard came to its window
// by a key (Tab, a shortcut), as the desktop's own controls show theirs; a click gives the focus
// without a mark.
bool showsFocusMark(const QWidget* widget);
// The colour of the mark in `widget`'s skin and palette.
QColor focusMarkColour(const QWidget* widget);
// Strokes the mark along `outline`: the line is centred on it.
void paintFocusMark(QPainter& painter, const QPainterPath& outline, const QColor& colour);

} // namespace bramwick
