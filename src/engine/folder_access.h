// SPDX-License-Identifier: GPL-3.0-or-later
// The folders, out of the suggested ones, that the user has given the program access to. The
// record starts empty at every launch; only `remove` changes it, and views observe it.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/failure_reason.h"

namespace bramwick {

class Settings;

// One folder the settings suggest giving access to.
struct SuggestedFolder {
    std::string id;      // also the suffix of its settings key "folderAccess.<id>"
    std::string name;    // shown
    std::string path;    // "~" form
    std::string why;     // what it holds and why access helps
    std::string purpose; // what the program does there

    bool operator==(const SuggestedFolder&) const = default;
};

class FolderAccess {
  public:
    // The folders the settings suggest, in the order they are listed: caches, developer, logs,
    // desktop, documents.
    static const std::vector<SuggestedFolder>& suggested();

    // The record over the caller's settings, which must outlive it. Used on one thread.
    explicit FolderAccess(Settings& settings);

    // Ids of the folders access was granted to.
    const std::set<std::string>& granted() const { return granted_; }
    // Folders whose access is open now, by id.
    const std::map<std::string, std::string>& scoped() const { return scoped_; }

    // Forgets the folder's access: its settings key, its open access and its grant. Harmless
    // for a folder that was never granted.
    // Why the settings key could not be removed for good, if it could not.
    [[nodiscard]] FailureReason remove(const SuggestedFolder& folder);

    // Called after `granted` changed.
    std::size_t subscribe(std::function<void()> observer);
    void unsubscribe(std::size_t token);

  private:
    Settings& settings_;
    std::set<std::string> granted_;
    std::map<std::string, std::string> scoped_;
    std::map<std::size_t, std::function<void()>> observers_;
    std::size_t nextToken_ = 1;
};

} // namespace bramwick
