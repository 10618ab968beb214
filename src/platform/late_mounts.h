// SPDX-License-Identifier: GPL-3.0-or-later
// A mount call first looks up its mount point and attaches the new file system there a moment
// later. When a folder is renamed in between (into the Trash, or moved by the user), the file
// system attaches inside the folder at its new place, and a check made right after the rename
// cannot see it yet: emptying the Trash would then delete what is mounted there. So whoever
// renames folders away keeps a watch: it tells the watch of each folder that went, and once
// every folder has had `settling` for such a call to end, asks which of them a file system came
// into.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/held_item.h"

namespace bramwick::LateMounts {

// How long a folder that went is watched. A mount call takes microseconds from its lookup to its
// attach; only one still under way after this long (its process stopped in the middle of the
// call) can attach unseen, which is why emptying and removing never cross a mount either.
inline constexpr std::chrono::milliseconds settling{30};

// What the entry `name` of an open folder is: the entry itself even where a file system has
// been mounted on it (a look at its name then sees that file system's top), as the folder lists
// it. None when it cannot be looked at.
std::optional<Identity> entryIdentity(int folderFd, const std::string& name);

class Watch {
  public:
    // Reads the mounts as they stand before any folder goes.
    Watch();

    // The folder `identity` was renamed away just now; `key` is the caller's name for it.
    void went(std::size_t key, Identity identity);

    // A folder that a file system came into after it went: where the folder is now, and where
    // the file system is mounted.
    struct Arrival {
        std::size_t key = 0;
        std::string path;
        std::string mountPoint;
    };

    // Waits until the last folder that went has been watched for `settling` (not at all when
    // none went), then reads the mounts afresh and gives each folder a file system came into,
    // once. A mount that was there before the watch began is no arrival. When the mounts cannot
    // be read, none.
    std::vector<Arrival> settle();

  private:
    std::optional<std::set<std::pair<std::uint64_t, std::string>>> before_;
    std::map<std::pair<dev_t, ino_t>, std::size_t> went_;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace bramwick::LateMounts
