// SPDX-License-Identifier: GPL-3.0-or-later
// The widget that paints the skin's backdrop behind a window's content; put the content's layout
// on it (or make it the central widget). It keeps its backdrop rendered once per size, with a
// blurred copy that frosted tiles above it draw from.
#pragma once

#include <optional>

#include <QPixmap>
#include <QSize>
#include <QWidget>

#include "appearance/skin.h"

namespace bramwick {

class SkinBackdrop : public QWidget {
    Q_OBJECT
  public:
    explicit SkinBackdrop(QWidget* parent = nullptr);
    // When set, draws this skin instead of its window's (the skin previews of the settings).
    void setSkinOverride(std::optional<Skin> skin);
    Skin skin() const;

    // The nearest backdrop at or above `widget`, or null.
    static SkinBackdrop* under(const QWidget* widget);
    // The backdrop rendered at this size, and its blurred copy (what a frosted card shows).
    const QPixmap& rendered();
    const QPixmap& frosted();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ensureRendered();
    std::optional<Skin> override_;
    QPixmap rendered_;
    QPixmap frosted_;
    QSize renderedSize_;
    Skin renderedSkin_ = Skin::classic;
    qreal renderedRatio_ = 0;
};

} // namespace bramwick
