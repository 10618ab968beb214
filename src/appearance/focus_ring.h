// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping the keyboard in a card shown over its window (a confirmation, the access setup): Tab
// and Shift+Tab go round the card's own controls, and focus that lands anywhere else in that
// window goes back to the card (`FocusGuard`, focus_guard.h), so no key reaches what the card
// covers. And keeping it near where it was when the control that had it turns off.
#pragma once

#include <vector>

#include <QWidget>

namespace bramwick {

// Moves the focus to the next (or previous) of `ring` that can take it, round from the last to
// the first; with none that can, to `owner` itself. For a card's focusNextPrevChild.
void moveFocusRound(QWidget* owner, const std::vector<QWidget*>& ring, bool next);

// Whether `widget` can take the keyboard now: shown, enabled and reached by Tab.
bool takesFocus(const QWidget* widget);

// Gives the keyboard to the nearest control before `from` in the window's focus chain (going
// round it) that lies inside `within` and can take it; false when none can.
bool focusNearest(QWidget* from, QWidget* within);

// Tab follows the order widgets were made or moved in, which a list that makes, moves and
// reorders its blocks after the window was built does not keep. This puts the controls reached
// by Tab under each of `blocks` (in the order given; inside a block, in the order it holds them)
// in the window's Tab order, right after the last such control before `container`.
void chainTabOrder(QWidget* container, const std::vector<QWidget*>& blocks);

} // namespace bramwick
