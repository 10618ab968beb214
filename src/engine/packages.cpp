// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/packages.h"

#include <array>

#include "base/text.h"

namespace bramwick::Packages {

bool isPackageName(std::string_view name) {
    static constexpr std::array<std::string_view, 6> extensions{
        ".app", ".photoslibrary", ".bundle", ".framework", ".plugin", ".xcarchive"};
    auto dot = name.rfind('.');
    // No dot, or a dot only at the start (a hidden name such as ".app"), is not a package.
    if (dot == std::string_view::npos || dot == 0) return false;
    // The extension keeps its dot and is lowercased, so "Photos.APP" matches ".app".
    std::string extension = Text::asciiLowercased(name.substr(dot));
    for (auto e : extensions)
        if (extension == e) return true;
    return false;
}

} // namespace bramwick::Packages
