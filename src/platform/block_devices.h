// SPDX-License-Identifier: GPL-3.0-or-later
// What the kernel tells of the block device a file system is mounted from (under /sys).
#pragma once

#include <string>

namespace bramwick::BlockDevices {

// Whether the device `source` (a mount's source, "/dev/sdb1") is one the user plugs in: a disk
// the kernel marks removable (a card reader, a stick), or one on a USB or memory-card bus (an
// external drive, which often reports itself as fixed). False for any other source, and when
// `sysFolder` (/sys) cannot tell.
bool pluggedIn(const std::string& source, const std::string& sysFolder = "/sys");

} // namespace bramwick::BlockDevices
