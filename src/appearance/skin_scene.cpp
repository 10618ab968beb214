// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/skin_scene.h"

#include <QApplication>

#include "appearance/skin_settings.h"
#include "appearance/window_dressing.h"

namespace bramwick {

SkinScene* SkinScene::attach(QWidget* window) {
    // At most one scene exists per window: an existing direct child is returned as it is, without
    // applying the skin again.
    if (auto* existing = window->findChild<SkinScene*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    // The scene is parented to the window, so it is deleted with it, and it dresses the window
    // right away in the stored skin.
    auto* scene = new SkinScene(window);
    scene->apply(SkinSettings::instance().skin());
    return scene;
}

SkinScene::SkinScene(QWidget* window) : QObject(window), window_(window) {
    connect(&SkinSettings::instance(), &SkinSettings::skinChanged, this, &SkinScene::apply);
}

void SkinScene::apply(Skin skin) {
    // The QPointer is null once the window has been destroyed.
    if (!window_) return;
    // A skin with a colour scheme forces its palette on the window. A default palette is restored
    // only when this scene forced one earlier, so any other palette the window has is left alone.
    if (auto scheme = colorScheme(skin)) {
        window_->setPalette(schemePalette(*scheme, QApplication::palette()));
        forcedPalette_ = true;
    } else if (forcedPalette_) {
        window_->setPalette(QPalette());
        forcedPalette_ = false;
    }
    setSkin(window_, skin);
}

} // namespace bramwick
