// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folder_listing.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/paths.h"
#include "base/unique_fd.h"
#include "platform/drive_probe.h"
#include "platform/mounts.h"

namespace bramwick::FolderListing {

namespace {

// Where the link `name` in `folder` (open as `fd`) leads, as written there, made absolute; empty
// when it cannot be read.
std::string linkTarget(int fd, const std::string& folder, const char* name) {
    // readlinkat does not end the text with a terminator, so the string is built from the returned
    // length; a failed read or a zero-length link gives the empty result.
    char target[PATH_MAX];
    ssize_t length = ::readlinkat(fd, name, target, sizeof target - 1);
    if (length <= 0) return {};
    std::string written(target, static_cast<std::size_t>(length));
    // A relative target is read in `folder`: "../share" in "/home/u/x" becomes
    // "/home/u/x/../share" before standardising.
    return Paths::standardised(written.front() == '/' ? written : folder + "/" + written);
}

} // namespace

Listing here(const std::string& folder) {
    Listing listing;
    // O_DIRECTORY makes anything that is not a folder fail here and be reported as missing. The
    // fstat gives the device and inode that quiet mount points are matched against.
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat self {};
    if (!fd || ::fstat(fd.get(), &self) != 0) {
        listing.state = Listing::State::missing;
        return listing;
    }
    const auto quiet = Mounts::quietPoints();
    // fdopendir takes over the descriptor it is given, so it gets a duplicate; `fd` stays open for
    // the fstatat and readlinkat calls below.
    UniqueDir dir(::fdopendir(::dup(fd.get())));
    if (!dir) {
        listing.state = Listing::State::missing;
        return listing;
    }
    while (dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.starts_with('.')) continue; // hidden, and "." and ".."
        // A quiet mount point is recognised by the parent's identity and the entry's name alone,
        // so nothing is asked of the file system mounted there.
        if (Mounts::quietPointAt(*quiet, static_cast<std::uint64_t>(self.st_dev),
                                 static_cast<std::uint64_t>(self.st_ino), name)) {
            listing.folders.push_back({name, true});
            continue;
        }
        if (entry->d_type == DT_DIR) {
            listing.folders.push_back({name, false});
            continue;
        }
        // Other entry types are dropped at once. DT_UNKNOWN comes from file systems that do not
        // fill in d_type, so those entries are looked at.
        if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
        struct stat link {};
        if (::fstatat(fd.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(link.st_mode)) {
            listing.folders.push_back({name, false});
            continue;
        }
        if (!S_ISLNK(link.st_mode)) continue;
        // A link onto a file system that may not answer is a way to a drive: listed unlooked.
        const std::string target = linkTarget(fd.get(), folder, name.c_str());
        if (target.empty()) continue;
        if (DriveProbe::quietHolder(target)) {
            listing.folders.push_back({name, true});
            continue;
        }
        struct stat led {};
        // The link is followed only now, once its target is known not to be on a quiet holder. A
        // broken link, or one to a non-folder, is dropped.
        if (::fstatat(fd.get(), name.c_str(), &led, 0) == 0 && S_ISDIR(led.st_mode))
            listing.folders.push_back({name, false});
    }
    // Names differing only in case are ordered bytewise, so the order is fixed: "Docs" comes
    // before "docs".
    std::sort(listing.folders.begin(), listing.folders.end(), [](const Folder& a, const Folder& b) {
        const int order = ::strcasecmp(a.name.c_str(), b.name.c_str());
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return listing;
}

Listing subfolders(const std::string& folder) {
    if (!DriveProbe::quietHolder(folder)) return here(folder);
    auto listed = DriveProbe::folders(folder);
    // The helper gave no answer: the listing is empty and marked unanswered.
    if (!listed) return {Listing::State::unanswered, {}};
    return *listed;
}

Kind kindOf(const std::string& path) {
    if (DriveProbe::quietHolder(path)) return DriveProbe::kindOf(path).value_or(Kind::unanswered);
    return kindHere(path);
}

Kind kindHere(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Kind::missing;
    return S_ISDIR(st.st_mode) ? Kind::folder : Kind::other;
}

std::string throughLinks(const std::string& path) {
    std::string done; // resolved so far, without a link in it ("" for the root)
    std::string rest = Paths::standardised(path);
    // Each round moves one component from `rest` to `next`. From "/home/u/x" it takes "/home" and
    // leaves "/u/x".
    for (int links = 0; rest != "/";) {
        const std::size_t end = rest.find('/', 1);
        const std::string next = done + rest.substr(0, end);
        rest = end == std::string::npos ? "/" : rest.substr(end);
        // From the first component on a quiet holder on, nothing more is looked at: the remainder
        // is kept as written.
        if (DriveProbe::quietHolder(next)) return Paths::standardised(next + rest);
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(next.c_str(), target, sizeof target - 1);
        // After 40 links, as with an unreadable link, the rest is kept unresolved.
        if (length <= 0 || ++links > 40) return Paths::standardised(next + rest);
        const std::string written(target, static_cast<std::size_t>(length));
        // Read in a folder without links above it: a ".." in it climbs where the link would.
        rest = Paths::standardised((written.front() == '/' ? "" : done + "/") + written + rest);
        // The new `rest` is absolute, so resolving starts again from the root.
        done.clear();
    }
    return done.empty() ? "/" : done;
}

} // namespace bramwick::FolderListing
