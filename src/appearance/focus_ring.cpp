// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/focus_ring.h"

#include <algorithm>

#include <QApplication>

namespace bramwick {

void moveFocusRound(QWidget* owner, const std::vector<QWidget*>& ring, bool next) {
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    std::vector<QWidget*> usable;
    // Skips null entries, and those that are disabled, hidden within owner, or not reached by Tab.
    for (QWidget* widget : ring)
        if (widget && widget->isEnabled() && widget->isVisibleTo(owner) &&
            widget->focusPolicy() & Qt::TabFocus)
            usable.push_back(widget);
    // With nothing usable the owner takes focus itself, so the keyboard still stays inside the
    // card.
    if (usable.empty()) {
        owner->setFocus(reason);
        return;
    }
    // owner->focusWidget() is the child that last had focus. When it is not in the ring (for
    // example the card itself), forward goes to the first control and backward to the last.
    const auto at = std::find(usable.begin(), usable.end(), owner->focusWidget());
    std::size_t to = 0;
    if (at == usable.end()) {
        to = next ? 0 : usable.size() - 1;
    } else {
        const auto from = static_cast<std::size_t>(at - usable.begin());
        // Wraps both ways. With 2 usable controls, forward from index 1 gives (1+1)%2 = 0, and
        // backward from 0 gives (0+2−1)%2 = 1.
        to = next ? (from + 1) % usable.size() : (from + usable.size() - 1) % usable.size();
    }
    usable[to]->setFocus(reason);
}

bool takesFocus(const QWidget* widget) {
    return widget->isEnabled() && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus);
}

bool focusNearest(QWidget* from, QWidget* within) {
    // The chain is a ring through every widget of the window: once round it at most.
    for (QWidget* before = from->previousInFocusChain(); before && before != from;
         before = before->previousInFocusChain())
        if (within->isAncestorOf(before) && takesFocus(before)) {
            before->setFocus(Qt::OtherFocusReason);
            return true;
        }
    return false;
}

void chainTabOrder(QWidget* container, const std::vector<QWidget*>& blocks) {
    // A control counts when Tab reaches it, it is not a window of its own, and it lies in
    // container's window.
    auto reached = [container](const QWidget* widget) {
        return (widget->focusPolicy() & Qt::TabFocus) && !widget->isWindow() &&
               widget->window() == container->window();
    };
    QWidget* previous = nullptr;
    // The anchor is the nearest reached control before container that is not inside it. Without
    // one, the first block control keeps its place and the rest chain after it.
    for (QWidget* before = container->previousInFocusChain(); before && before != container;
         before = before->previousInFocusChain())
        if (!container->isAncestorOf(before) && reached(before)) {
            previous = before;
            break;
        }
    for (QWidget* block : blocks)
        for (QWidget* control : block->findChildren<QWidget*>())
            if (reached(control)) {
                if (previous) QWidget::setTabOrder(previous, control);
                previous = control;
            }
}

} // namespace bramwick
