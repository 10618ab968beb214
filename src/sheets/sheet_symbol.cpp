// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/sheet_symbol.h"
#include "sheets/sheet_frame.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "appearance/icons.h"
#include "appearance/labels.h"
#include "appearance/skin.h"
#include "appearance/spinner.h"
#include "appearance/window_dressing.h"
#include "store/store.h"
#include "store/to_qstring.h"

namespace bramwick {

SheetSymbol::SheetSymbol(std::string symbol, qreal size,
                         std::function<QColor(const QWidget*)> color, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), size_(size), color_(std::move(color)) {
    // Fixed at the symbol's size plus four pixels, truncated to whole pixels: a size of 13.5 gives
    // a 17 by 17 widget.
    setFixedSize(static_cast<int>(size_ + 4), static_cast<int>(size_ + 4));
}

void SheetSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour function runs at every paint with this widget, so a colour that depends on the
    // window follows it after a change; the whole rectangle is passed with the symbol size
    // separately.
    Icons::paintSymbol(painter, QRectF(rect()), symbol_, color_(this), size_);
}

} // namespace bramwick
