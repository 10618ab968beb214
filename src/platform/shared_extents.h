// SPDX-License-Identifier: GPL-3.0-or-later
// What copy-on-write file systems (btrfs, XFS) share between files, which removing one of them
// does not give back: a reflinked copy's data, held by the file it was copied from too, and a
// btrfs subvolume, which looks like a folder but is a tree of its own with its own device number.
#pragma once

#include <cstdint>
#include <string>

namespace bramwick::SharedExtents {

// The bytes of the regular file at `path` (not followed when a link) that lie in extents the
// file shares with other files or snapshots (FIEMAP's shared flag), at most its allocated size.
// 0 where the file system shares nothing or cannot tell, and for what cannot be read.
std::int64_t sharedBytes(const std::string& path);

// Whether the folder `name` of `folderFd` (not followed) is the root of a btrfs subvolume: a
// folder whose inode is 256 on btrfs, with a device number its folder does not have, and where
// nothing is mounted (a mounted btrfs drive or bind-mounted subvolume is a mount, not one).
bool isSubvolume(int folderFd, const std::string& name);

} // namespace bramwick::SharedExtents
