// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/focus_guard.h"

#include <QApplication>

namespace bramwick {

// Parented to kept, so it is deleted with it. It hears every focus change in the application.
FocusGuard::FocusGuard(QWidget* kept) : QObject(kept), kept_(kept) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
}

void FocusGuard::follow(QWidget* now) {
    // Leaves focus alone when it goes nowhere, stays in kept, or moves while kept is hidden. Focus
    // in any other window is also left where it went.
    if (!now || now == kept_ || kept_->isAncestorOf(now) || !kept_->isVisible()) return;
    if (now->window() != kept_->window()) return;
    kept_->setFocus(Qt::OtherFocusReason);
}

} // namespace bramwick
