// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/block_devices.h"

#include <filesystem>

#include "base/text.h"
#include "platform/files.h"

namespace bramwick::BlockDevices {

bool pluggedIn(const std::string& source, const std::string& sysFolder) {
    if (!source.starts_with("/dev/")) return false;
    std::error_code error;
    // A link such as /dev/disk/by-label/Backup leads to the kernel's own name.
    std::filesystem::path device = std::filesystem::canonical(source, error);
    if (error) device = source;
    const std::string name = device.filename().string();
    if (name.empty() || name == "." || name == "..") return false;
    // /sys/class/block/<name> leads to the device in the tree of the buses it hangs from.
    const std::filesystem::path place =
        std::filesystem::canonical(sysFolder + "/class/block/" + name, error);
    if (error) return false;
    const std::string path = place.string();
    if (path.find("/usb") != std::string::npos || path.find("/mmc") != std::string::npos)
        return true;
    // A partition's disk is the folder above it.
    const std::filesystem::path disk =
        std::filesystem::exists(place / "partition", error) ? place.parent_path() : place;
    const auto removable = Files::read((disk / "removable").string());
    return removable && Text::trimmed(*removable) == "1";
}

} // namespace bramwick::BlockDevices
