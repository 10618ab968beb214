// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/drop_hover.h"

namespace bramwick {

// `changed` is emitted only on a real change, so repeated sets repaint nothing.
void DropHover::set(std::optional<Level> level) {
    if (level == level_) return;
    level_ = level;
    emit changed();
}

} // namespace bramwick
