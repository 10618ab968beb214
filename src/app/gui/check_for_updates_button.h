// SPDX-License-Identifier: GPL-3.0-or-later
// The button of the tray's panel that checks for updates by hand.
#pragma once

#include <QToolButton>

#include "app/gui/updater.h"

namespace bramwick {

// The small button that starts a check by hand: disabled while no check may start. It emits
// `checkRequested` just before the check, so its window brings the application to the front
// first, also when it lives in the tray only.
class CheckForUpdatesButton : public QToolButton {
    Q_OBJECT

  public:
    explicit CheckForUpdatesButton(Updater& updater, QWidget* parent = nullptr);

  signals:
    void checkRequested();

  private:
    Updater& updater_;
};

} // namespace bramwick
