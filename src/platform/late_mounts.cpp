// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/late_mounts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

#include "base/paths.h"
#include "base/unique_fd.h"
#include "platform/mounts.h"

namespace bramwick::LateMounts {

namespace {

// The inode the folder lists for `name`; none when it lists none. The listing is read through
// a copy of the descriptor, which the folder stream then owns.
std::optional<ino_t> listedInode(int folderFd, const std::string& name) {
    // A new descriptor opened on "." can be listed even when folderFd is an O_PATH one, as the one
    // from coveredAt is.
    UniqueDir listing =
        UniqueDir::adopt(UniqueFd(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!listing) return std::nullopt;
    while (const dirent* entry = ::readdir(listing.get()))
        if (name == entry->d_name) return entry->d_ino;
    return std::nullopt;
}

// The identity of the entry a mount covers at `point`.
std::optional<Identity> coveredAt(const std::string& point) {
    // The root is not an entry of any folder, so nothing is covered there.
    if (point == "/") return std::nullopt;
    UniqueFd above(
        ::open(Paths::parent(point).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!above) return std::nullopt;
    return entryIdentity(above.get(), Paths::lastComponent(point));
}

} // namespace

// statx neither follows a symlink nor triggers an automount. Only when the kernel reports the
// mount-root attribute as supported and set is the entry treated as mounted on. In that case statx
// sees the mounted file system's top, so the identity is rebuilt from the folder's device and the
// inode the listing gives for the name.
std::optional<Identity> entryIdentity(int folderFd, const std::string& name) {
    struct statx seen {};
    if (::statx(folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_INO | STATX_TYPE, &seen) != 0)
        return std::nullopt;
    const bool mountedOn = (seen.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                           (seen.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    if (!mountedOn) return Identity{makedev(seen.stx_dev_major, seen.stx_dev_minor), seen.stx_ino};
    struct stat folder {};
    auto inode = listedInode(folderFd, name);
    if (!inode || ::fstat(folderFd, &folder) != 0) return std::nullopt;
    return Identity{folder.st_dev, *inode};
}

// When the mounts cannot be read, before_ stays empty, and every mount settle() reads counts as
// new.
Watch::Watch() {
    if (auto mounts = Mounts::current()) {
        before_.emplace();
        for (const auto& mount : *mounts)
            before_->emplace(mount.id, mount.point);
    }
}

// The same identity given twice keeps the later key. Each call moves last_ forward, so settle()
// waits from the latest folder that went.
void Watch::went(std::size_t key, Identity identity) {
    went_[{identity.device, identity.inode}] = key;
    last_ = std::chrono::steady_clock::now();
}

std::vector<Watch::Arrival> Watch::settle() {
    std::vector<Arrival> arrivals;
    if (went_.empty()) return arrivals;
    std::this_thread::sleep_until(last_ + settling);
    auto mounts = Mounts::current();
    if (!mounts) return arrivals;
    std::set<std::size_t> told;
    // `told` makes each key arrive once, even when several new mounts lie inside the same folder.
    auto tell = [&](std::size_t key, std::string path, const std::string& point) {
        if (told.insert(key).second) arrivals.push_back({key, std::move(path), point});
    };
    for (const auto& mount : *mounts) {
        if (before_ && before_->contains({mount.id, mount.point})) continue;
        // Mounted on a folder that went, or anywhere inside one.
        if (auto covered = coveredAt(mount.point))
            if (auto found = went_.find({covered->device, covered->inode}); found != went_.end()) {
                tell(found->second, mount.point, mount.point);
                continue;
            }
        // Walks up from the mount point's parent, stopping before "/". An ancestor that cannot be
        // looked at is passed over, and the path reported is the ancestor's current path.
        for (std::string up = Paths::parent(mount.point); up != "/"; up = Paths::parent(up)) {
            struct stat st {};
            if (::lstat(up.c_str(), &st) != 0) continue;
            if (auto found = went_.find({st.st_dev, st.st_ino}); found != went_.end()) {
                tell(found->second, up, mount.point);
                break;
            }
        }
    }
    return arrivals;
}

} // namespace bramwick::LateMounts
