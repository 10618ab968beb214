// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/output.h"

#include "base/text.h"

namespace bramwick::Cli {

// size and pad forward to Text, so every mode formats sizes and columns the same way.
std::string size(std::int64_t bytes) {
    return Text::byteCount(bytes);
}

std::string pad(std::string_view text, std::size_t width) {
    return Text::pad(text, width);
}

// The title for the category's level is copied into an owned string.
std::string label(const CleanupCategory& category) {
    return std::string(Levels::title(category.level()));
}

} // namespace bramwick::Cli
