// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/skin_icon.h"

#include <QEvent>
#include <QPainter>

#include "appearance/icons.h"
#include "appearance/window_dressing.h"

namespace bramwick {

// The name is converted to a std::string once, and the fixed size policy makes layouts keep
// exactly the size hint.
SkinIcon::SkinIcon(const QString& name, std::optional<QColor> color, qreal size, QWidget* parent)
    : QWidget(parent), name_(name.toStdString()), color_(color), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The hint is the skin's frame for this icon size plus the glow margin on every side, so it
// changes when the skin changes.
QSize SkinIcon::sizeHint() const {
    const Skin skin = skinOf(this);
    const qreal margin = iconGlowMargin(skin);
    return (iconFrame(skin, size_) + QSizeF(2 * margin, 2 * margin)).toSize();
}

bool SkinIcon::event(QEvent* event) {
    // On a skin change, updateGeometry makes the layout ask for the new hint; the event still goes
    // on to QWidget.
    if (event->type() == skinChangeEvent()) updateGeometry();
    return QWidget::event(event);
}

void SkinIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Skin skin = skinOf(this);
    const qreal margin = iconGlowMargin(skin);
    const QSizeF frame = iconFrame(skin, size_);
    const QPointF origin((width() - frame.width()) / 2, (height() - frame.height()) / 2);
    // The icon is centred. When the widget is too narrow for that, so that the left offset falls
    // below the margin, the icon is drawn at (margin, margin) to keep room for the glow; only the
    // x offset is tested.
    paintSkinIcon(painter, origin.x() < margin ? QPointF(margin, margin) : origin, skin, name_,
                  color_, size_);
}

} // namespace bramwick
