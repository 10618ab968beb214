// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shared_extents.h"

#include <algorithm>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <vector>

#include "base/unique_fd.h"
#include "platform/safe_delete.h"

namespace bramwick::SharedExtents {

namespace {

// The inode of every btrfs subvolume's root folder (BTRFS_FIRST_FREE_OBJECTID).
constexpr ino_t subvolumeRootInode = 256;

} // namespace

std::int64_t sharedBytes(const std::string& path) {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    const std::int64_t allocated = static_cast<std::int64_t>(st.st_blocks) * 512;
    constexpr std::size_t batch = 128;
    std::vector<unsigned char> buffer(sizeof(fiemap) + batch * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    std::int64_t shared = 0;
    std::uint64_t from = 0;
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), 0);
        map->fm_start = from;
        map->fm_length = FIEMAP_MAX_OFFSET - from;
        map->fm_extent_count = batch;
        // No FIEMAP_FLAG_SYNC: what is not written yet is not shared yet, and a look must not
        // make the system write the file.
        if (::ioctl(file.get(), FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) break;
        bool last = false;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            if (extent.fe_flags & FIEMAP_EXTENT_SHARED)
                shared += static_cast<std::int64_t>(extent.fe_length);
            from = extent.fe_logical + extent.fe_length;
            last = last || (extent.fe_flags & FIEMAP_EXTENT_LAST);
        }
        if (last || map->fm_mapped_extents < batch) break;
    }
    return std::min(shared, allocated);
}

bool isSubvolume(int folderFd, const std::string& name) {
    struct stat folder {
    }, entry{};
    if (::fstat(folderFd, &folder) != 0 ||
        ::fstatat(folderFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(entry.st_mode) || entry.st_ino != subvolumeRootInode ||
        entry.st_dev == folder.st_dev)
        return false;
    // A btrfs drive mounted there, or a subvolume bind-mounted there, has the same inode and a
    // device of its own too, but is a mount to undo, not a subvolume to delete.
    if (SafeDelete::isMountRoot(folderFd, name)) return false;
    UniqueFd held(::openat(folderFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct statfs fs {};
    return held && ::fstatfs(held.get(), &fs) == 0 &&
           static_cast<unsigned long>(fs.f_type) == BTRFS_SUPER_MAGIC;
}

} // namespace bramwick::SharedExtents
