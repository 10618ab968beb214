// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/skin_backdrop.h"

#include <utility>

#include <QImage>
#include <QPainter>
#include <QResizeEvent>

#include "appearance/paint_kit.h"
#include "appearance/window_dressing.h"

namespace bramwick {

SkinBackdrop::SkinBackdrop(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void SkinBackdrop::setSkinOverride(std::optional<Skin> skin) {
    override_ = skin;
    if (skin) setSkin(this, *skin);
    update();
}

Skin SkinBackdrop::skin() const {
    return override_.value_or(skinOf(this));
}

SkinBackdrop* SkinBackdrop::under(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* backdrop = qobject_cast<SkinBackdrop*>(const_cast<QWidget*>(w))) return backdrop;
    return nullptr;
}

void SkinBackdrop::ensureRendered() {
    const qreal ratio = devicePixelRatioF();
    const Skin current = skin();
    if (renderedSize_ == size() && renderedSkin_ == current && renderedRatio_ == ratio &&
        !rendered_.isNull())
        return;
    renderedSize_ = size();
    renderedSkin_ = current;
    renderedRatio_ = ratio;
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        paintBackdrop(p, QRectF(QPointF(0, 0), QSizeF(size())), current);
    }
    // The frosted copy is drawn and blurred at an eighth of the size: it only holds soft
    // colour (a blur of 24 points), which loses nothing at that size, and its blur is the one
    // costly part of a window's first paint.
    constexpr int reduction = 8;
    QImage small((image.size() / reduction).expandedTo(QSize(1, 1)),
                 QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    {
        QPainter p(&small);
        if (width() > 0 && height() > 0) {
            p.scale(qreal(small.width()) / width(), qreal(small.height()) / height());
            paintBackdrop(p, QRectF(QPointF(0, 0), QSizeF(size())), current);
        }
    }
    PaintKit::blur(small, 24 * ratio / reduction);
    frosted_ = QPixmap::fromImage(small);
    frosted_.setDevicePixelRatio(ratio / reduction);
    rendered_ = QPixmap::fromImage(std::move(image));
}

const QPixmap& SkinBackdrop::rendered() {
    ensureRendered();
    return rendered_;
}

const QPixmap& SkinBackdrop::frosted() {
    ensureRendered();
    return frosted_;
}

void SkinBackdrop::paintEvent(QPaintEvent*) {
    if (skin() == Skin::classic) return;
    QPainter painter(this);
    // Repainted behind whatever moves over it (the scan ring at every frame of its turn).
    const QPixmap& backdrop = rendered();
    PaintKit::drawInPieces(painter, rect(), [&] { painter.drawPixmap(0, 0, backdrop); });
}

void SkinBackdrop::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
}

} // namespace bramwick
