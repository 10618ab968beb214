// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/fitting_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace bramwick {

// The new list is moved in and a text is chosen at once for the current width.
void FittingLabel::setCandidates(std::vector<QString> candidates) {
    candidates_ = std::move(candidates);
    choose();
}

// A minimum width of 0 lets the layout shrink the line freely; choose() then falls back to shorter
// texts.
QSize FittingLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void FittingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    choose();
}

// With an empty list the line is cleared. Otherwise the first text whose advance fits the width
// wins, else the last. setText runs only on a change, to avoid needless relayouts.
void FittingLabel::choose() {
    if (candidates_.empty()) return setText({});
    const QFontMetrics metrics(font());
    for (const QString& candidate : candidates_)
        if (metrics.horizontalAdvance(candidate) <= width()) {
            if (text() != candidate) setText(candidate);
            return;
        }
    if (text() != candidates_.back()) setText(candidates_.back());
}

} // namespace bramwick
