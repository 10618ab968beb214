// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/update_backend.h"

namespace bramwick {

// Out of line, so the class's virtual table is made here once.
UpdateBackend::~UpdateBackend() = default;

} // namespace bramwick
