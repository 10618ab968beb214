// SPDX-License-Identifier: GPL-3.0-or-later
// A container that turns its content into a card: a frosted neon tile in nightfall (the blurred
// backdrop under it, a navy veil, a faint sheen, a gradient border and a glow below), a frosted
// glass tile in hibernia (the blurred backdrop, a white veil and border, a soft navy shadow),
// nothing in classic. Its shadow is drawn outside the card: the widget keeps contents margins for
// it (`tileMargins`, tiles.h), so lay the content out inside and the card fills the widget minus
// those margins.
#pragma once

#include <optional>

#include <QColor>
#include <QRectF>
#include <QWidget>

namespace bramwick {

class SkinTile : public QWidget {
    Q_OBJECT
  public:
    explicit SkinTile(qreal radius = 16, std::optional<QColor> glow = std::nullopt,
                      QWidget* parent = nullptr);
    void setRadius(qreal radius);
    void setGlow(std::optional<QColor> glow);
    qreal radius() const { return radius_; }
    std::optional<QColor> glow() const { return glow_; }
    // The card's shape in the widget's coordinates: its whole rect in a `TileRow`.
    QRectF shape() const;
    // In a `TileRow`, which draws its body and shadow.
    bool inRow() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

  private:
    void adjustMargins();
    qreal radius_;
    std::optional<QColor> glow_;
    QWidget* border_ = nullptr;
};

} // namespace bramwick
