// SPDX-License-Identifier: GPL-3.0-or-later
// Dressing whole windows in the current skin.
//
// A window's skin lives on its root widget (`setSkin`); every widget below finds it with
// `skinOf(widget)`, and one with no dressed ancestor gets nightfall. `SkinScene::attach(window)`
// (skin_scene.h) dresses a window from the stored setting "skin" and keeps it dressed: when the
// setting changes, every attached window takes the new skin and repaints at once.
//
// Dressing sets the window's palette: nightfall a dark scheme, hibernia a light one; classic
// leaves the desktop's palette alone, and gives it back only if this dressing had replaced it (a
// window whose palette was set by someone else keeps it while classic). In nightfall and
// hibernia the scroll areas inside stop painting their opaque background so the backdrop shows
// through; in classic they keep it.
//
// `SkinBackdrop` (skin_backdrop.h) is the widget that paints the backdrop behind a window's
// content.
//
// A window, typically:
//
//     auto* root = new SkinBackdrop;       // the window itself, or its central widget
//     SkinScene::attach(root);             // dressed now and on every change of "skin"
//     auto* layout = new QVBoxLayout(root);
//     layout->addWidget(new SkinTile(...)); // cards, rows, buttons, rings below it
//
// Widgets added after the window was dressed read the skin as they paint; a scroll area added
// later should be passed to `dressScrollArea(area, skinOf(area))` once, and a block built without
// a parent and put into the window afterwards to `announceSkin(block)`.
#pragma once

#include <optional>

#include <QEvent>
#include <QPainterPath>
#include <QPalette>
#include <QWidget>

#include "appearance/skin.h"

class QAbstractScrollArea;

namespace bramwick {

// The skin of the window a widget is in: the nearest dressed ancestor's (itself included).
Skin skinOf(const QWidget* widget);
// Dresses `root` and everything below it in `skin` and repaints it. Every widget below is sent
// an event of type `skinChangeEvent()` first, so a widget whose layout depends on the skin (a
// card's shadow margins) can adjust.
void setSkin(QWidget* root, Skin skin);
QEvent::Type skinChangeEvent();
// Tells `root` and everything below it that they may be in another skin now, as `setSkin` does,
// without dressing anything itself: for widgets built outside a window (measured in the fallback
// skin) and then put into a dressed one, which otherwise keep the sizes they took outside.
void announceSkin(QWidget* root);
// Dresses a top-level window once: its palette for the skin's scheme (classic: the desktop's),
// then `setSkin`. For windows that do not follow the stored setting (previews, screenshots).
void dressWindow(QWidget* window, Skin skin);

// Dresses a popup (a menu) in the skin of the window it opens over, `over`'s: a popup is a window
// of its own and takes nothing of that window's palette by itself. Its submenus, made before, are
// dressed with it.
void dressPopup(QWidget* popup, const QWidget* over);

// The colour scheme a skin asks for; none means the desktop's own.
enum class ColorScheme { light, dark };
std::optional<ColorScheme> colorScheme(Skin skin);
// The palette of a scheme, built on the desktop's palette `base`.
QPalette schemePalette(ColorScheme scheme, const QPalette& base);

// Hides (or in classic gives back) the opaque background of a scroll area, its viewport and the
// widget it scrolls (so set that widget first). The palette stays, for the boxes drawn in it.
void dressScrollArea(QAbstractScrollArea* area, Skin skin);

// Paints the backdrop of `skin` into `rect` (classic paints nothing).
void paintBackdrop(QPainter& painter, const QRectF& rect, Skin skin);
// The three contour lines of hibernia's backdrop near the bottom of `rect`.
QPainterPath contours(const QRectF& rect);

} // namespace bramwick
