// SPDX-License-Identifier: GPL-3.0-or-later
// The tray extra: the disk-coloured icon with its label as tooltip, the panel it opens, and a
// context menu (the panel, the main window, Quit) for tray hosts that send no click.
#pragma once

#include <optional>

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSystemTrayIcon>

#include "engine/health.h"
#include "store/store.h"

namespace bramwick {

// Where the panel goes: under (or above, near the bottom) the tray icon and centred on it,
// else at the cursor the same way, else the screen's top-right corner; always kept on screen.
QPoint panelPosition(const std::optional<QRect>& icon, const std::optional<QPoint>& cursor,
                     const QRect& screen, const QSize& panel);

class TrayExtra : public QObject {
    Q_OBJECT

  public:
    // The icon shows at once.
    explicit TrayExtra(Store& store, QObject* parent = nullptr);

    QSystemTrayIcon& icon() { return icon_; }
    QMenu& menu() { return menu_; }
    // Draws the icon and its tooltip again from the store's disk figures.
    void redraw();

  signals:
    // A click on the icon (`icon` its place, when the tray tells it) or the menu's Show Panel.
    void panelToggleRequested(std::optional<QRect> icon);
    void mainWindowRequested();
    void quitRequested();

  private:
    Store& store_;
    QSystemTrayIcon icon_;
    QMenu menu_;
    std::optional<Colour> drawnColour_;
    qreal drawnScale_ = 0;
};

} // namespace bramwick
