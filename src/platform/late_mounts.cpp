#include "platform/late_mounts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

#include "base/paths.h"
#include "base/unique_fd.h"
#include "platform/mounts.h"

namespace bramwick::LateMounts {

namespace {

// The identity of the entry a mount covers at `point`: the folder above lists the entry as it
// is under the mount (a look at the path itself would see the mounted file system's top).
std::optional<std::pair<dev_t, ino_t>> coveredAt(const std::string& point) {
    if (point == "/") return std::nullopt;
    const std::string name = Paths::lastComponent(point);
    UniqueFd above(
        ::open(Paths::parent(point).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat folder {};
    if (!above || ::fstat(above.get(), &folder) != 0) return std::nullopt;
    UniqueDir listing = UniqueDir::adopt(std::move(above));
    if (!listing) return std::nullopt;
    while (const dirent* entry = ::readdir(listing.get()))
        if (name == entry->d_name) return std::pair{folder.st_dev, entry->d_ino};
    return std::nullopt;
}

} // namespace

Watch::Watch() {
    if (auto mounts = Mounts::current()) {
        before_.emplace();
        for (const auto& mount : *mounts)
            before_->emplace(mount.id, mount.point);
    }
}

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
    auto tell = [&](std::size_t key, std::string path, const std::string& point) {
        if (told.insert(key).second) arrivals.push_back({key, std::move(path), point});
    };
    for (const auto& mount : *mounts) {
        if (before_ && before_->contains({mount.id, mount.point})) continue;
        // Mounted on a folder that went, or anywhere inside one.
        if (auto covered = coveredAt(mount.point))
            if (auto found = went_.find(*covered); found != went_.end()) {
                tell(found->second, mount.point, mount.point);
                continue;
            }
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
