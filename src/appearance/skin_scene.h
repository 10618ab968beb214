// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping a window dressed in the stored skin (window_dressing.h says what dressing does).
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "appearance/skin.h"

namespace bramwick {

// Keeps one window dressed in the stored skin.
class SkinScene : public QObject {
    Q_OBJECT
  public:
    // Dresses `window` now and whenever the stored skin changes; lives as long as the window.
    static SkinScene* attach(QWidget* window);
    void apply(Skin skin);

  private:
    explicit SkinScene(QWidget* window);
    QPointer<QWidget> window_;
    bool forcedPalette_ = false;
};

} // namespace bramwick
