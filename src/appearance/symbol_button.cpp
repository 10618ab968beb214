// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/symbol_button.h"

#include <utility>

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "appearance/focus_mark.h"
#include "appearance/icons.h"

namespace bramwick {

// The button takes the focus by Tab only, not by a click. It is auto-raised, with no frame of its
// own.
SymbolButton::SymbolButton(QString symbol, int size, QWidget* parent)
    : QToolButton(parent), symbol_(std::move(symbol)), size_(size) {
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

// Setting the same look again does not repaint.
void SymbolButton::setLook(Skin look) {
    if (look == look_) return;
    look_ = look;
    update();
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The palette is fetched at every paint, never stored.
    const Skins::Palette palette = Skins::palette(look_);
    QColor color = palette.listSecondaryText;
    // A disabled button keeps its hue at 0.4 of its alpha, so 1.0 becomes 0.4. A held button takes
    // the list's main text colour.
    if (!isEnabled())
        color.setAlphaF(static_cast<float>(color.alphaF() * 0.4));
    else if (isDown())
        color = palette.listText;
    // The symbol is centred in the widget. At its size hint (`size_` + 6), a size of 16 in a 22×22
    // button gives a box at (3, 3).
    const QRectF box((width() - size_) / 2.0, (height() - size_) / 2.0, size_, size_);
    Icons::paintSymbol(painter, box, symbol_.toStdString(), color, size_);
    // The focus ring is inset one pixel with corners of radius 4, inside the 3-pixel room round
    // the symbol.
    if (showsFocusMark(this)) {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        paintFocusMark(painter, outline, palette.focus);
    }
}

} // namespace bramwick
