// SPDX-License-Identifier: GPL-3.0-or-later
// Why something failed, in words a user can read; none when it worked. A function that returns
// one is [[nodiscard]], so a dropped problem does not compile quietly, and the name keeps it
// apart from an optional text that is a value (a setting, a path).
#pragma once

#include <optional>
#include <string>

namespace bramwick {

using FailureReason = std::optional<std::string>;

} // namespace bramwick
