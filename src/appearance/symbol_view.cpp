// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/symbol_view.h"

#include <QPainter>

#include "appearance/icons.h"

namespace bramwick {

// The widget is fixed to a square of the symbol's size.
SymbolView::SymbolView(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size, size);
}

void SymbolView::setSymbol(const QString& name, const QColor& color) {
    // A call with the same name and colour does not repaint.
    if (name == name_ && color == color_) return;
    name_ = name;
    color_ = color;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The symbol fills the whole widget, drawn at `size_`.
    Icons::paintSymbol(painter, QRectF(rect()), name_.toStdString(), color_, size_);
}

} // namespace bramwick
