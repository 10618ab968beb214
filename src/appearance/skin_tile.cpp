// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/skin_tile.h"

#include <QChildEvent>
#include <QPainter>
#include <QtMath>

#include "appearance/skin_backdrop.h"
#include "appearance/tile_row.h"
#include "appearance/tiles.h"
#include "appearance/window_dressing.h"

namespace bramwick {

namespace {

// Draws the card's border over the card's content; it takes no clicks.
class TileBorder : public QWidget {
  public:
    // The border is a child laid over the whole tile and raised above the tile's other children
    // (see `resizeEvent` and `childEvent`), so it is painted after the content. It lets clicks
    // through to the content under it.
    explicit TileBorder(SkinTile* tile) : QWidget(tile), tile_(tile) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The tile's shape and radius are read at each paint, so it draws the tile as it is now.
        paintTileBorder(painter, tile_->shape(), tile_->radius(), skinOf(tile_));
    }

  private:
    SkinTile* tile_;
};

} // namespace

SkinTile::SkinTile(qreal radius, std::optional<QColor> glow, QWidget* parent)
    : QWidget(parent), radius_(radius), glow_(glow) {
    // `childEvent` runs while the `TileBorder` is being made, before `border_` is set, which is
    // why `childEvent` checks `border_` for null.
    border_ = new TileBorder(this);
    adjustMargins();
}

void SkinTile::setRadius(qreal radius) {
    radius_ = radius;
    update();
}

void SkinTile::setGlow(std::optional<QColor> glow) {
    glow_ = glow;
    update();
}

QRectF SkinTile::shape() const {
    // In a row the tile keeps no margins, and `TileRow` draws the body and shadow.
    if (inRow()) return QRectF(rect());
    return QRectF(rect()) - tileMargins(skinOf(this));
}

bool SkinTile::inRow() const {
    return qobject_cast<const TileRow*>(parentWidget()) != nullptr;
}

// Fractional shadow margins are rounded up, so that 17.5 becomes 18. The content is then laid out
// at least as far in as the shadow's room.
void SkinTile::adjustMargins() {
    const QMarginsF m = inRow() ? QMarginsF() : tileMargins(skinOf(this));
    setContentsMargins(qCeil(m.left()), qCeil(m.top()), qCeil(m.right()), qCeil(m.bottom()));
}

// The margins depend on the skin and on whether the parent is a `TileRow`, so they are worked out
// again when either of these changes.
bool SkinTile::event(QEvent* event) {
    if (event->type() == skinChangeEvent() || event->type() == QEvent::ParentChange)
        adjustMargins();
    return QWidget::event(event);
}

void SkinTile::paintEvent(QPaintEvent*) {
    const Skin skin = skinOf(this);
    // The classic skin draws no card. In a row, the `TileRow` has already drawn the body.
    if (skin == Skin::classic || inRow()) return;
    QPainter painter(this);
    TileBackground background;
    // The frosted pixmap is sampled where the card's shape lies over the backdrop: the widget's
    // origin in the backdrop, plus the shape's top-left inside the widget. For example, with the
    // widget at (40, 100) and margins of 18 left and 10 top, the origin is (58, 110).
    if (auto* backdrop = SkinBackdrop::under(parentWidget())) {
        background.frosted = &backdrop->frosted();
        background.shapeOrigin = mapTo(backdrop, QPoint(0, 0)) + shape().topLeft();
    }
    paintTileBody(painter, shape(), radius_, skin, glow_, background);
}

void SkinTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The border covers the whole widget, margins included, and is raised after each resize.
    border_->setGeometry(rect());
    border_->raise();
}

void SkinTile::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // A child added later would otherwise be stacked above the border and cover it, so the border
    // is raised again for each added child other than itself.
    if (event->added() && border_ && event->child() != border_) border_->raise();
}

} // namespace bramwick
