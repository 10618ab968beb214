// SPDX-License-Identifier: GPL-3.0-or-later
// The hover state of a group of drop targets (drag_and_drop.h).
#pragma once

#include <optional>

#include <QObject>

#include "engine/models.h"

namespace bramwick {

// The level a drag hovers over, shared by the targets of one hover group.
class DropHover : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;
    std::optional<Level> level() const { return level_; }
    void set(std::optional<Level> level);

  signals:
    void changed();

  private:
    std::optional<Level> level_;
};

} // namespace bramwick
