// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/check_for_updates_button.h"

namespace bramwick {

CheckForUpdatesButton::CheckForUpdatesButton(Updater& updater, QWidget* parent)
    : QToolButton(parent), updater_(updater) {
    setObjectName(QStringLiteral("checkForUpdates"));
    setToolTip(QStringLiteral("Check for updates"));
    // A symbol only: its help is what a screen reader says.
    setAccessibleName(toolTip());
    setAutoRaise(true);
    setEnabled(updater_.canCheck());
    connect(&updater_, &Updater::canCheckChanged, this,
            [this] { setEnabled(updater_.canCheck()); });
    connect(this, &QToolButton::clicked, this, [this] {
        emit checkRequested();
        updater_.checkForUpdates();
    });
}

} // namespace bramwick
