// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/symbols.h"

#include <utility>

#include <QPainter>

#include "appearance/icons.h"
#include "appearance/skin.h"

namespace bramwick {

QPixmap symbolPixmap(const std::string& name, const QColor& colour, int size) {
    // The pixmap is painted at twice its size, with a device pixel ratio of 2. A size of 16 makes
    // 32×32 pixels that lay out as 16×16, and the painter works in the logical 0 to `size` range.
    const qreal scale = 2;
    QPixmap made(QSize(size, size) * scale);
    made.setDevicePixelRatio(scale);
    made.fill(Qt::transparent);
    QPainter painter(&made);
    painter.setRenderHint(QPainter::Antialiasing);
    Icons::paintSymbol(painter, QRectF(0, 0, size, size), name, colour, size);
    return made;
}

} // namespace bramwick
