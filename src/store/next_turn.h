// SPDX-License-Identifier: GPL-3.0-or-later
// Work asked for any number of times in one turn of the event loop, done once on the next: what
// a scan changes many times a turn (the categories' states) is read once a turn.
#pragma once

#include <utility>

#include <QMetaObject>
#include <QObject>

namespace bramwick {

// Runs `work` on `owner`'s thread on a later turn, unless it is already asked for. `asked` is the
// owner's own flag: it stays raised until the work runs, and work that clears it first (a refresh
// done another way meanwhile) is not run again.
template <typename Work> void onNextTurn(QObject* owner, bool& asked, Work work) {
    if (std::exchange(asked, true)) return;
    QMetaObject::invokeMethod(
        owner,
        [&asked, work = std::move(work)] {
            if (std::exchange(asked, false)) work();
        },
        Qt::QueuedConnection);
}

} // namespace bramwick
