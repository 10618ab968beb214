// SPDX-License-Identifier: GPL-3.0-or-later
// The lists the store keeps in the settings: the history ("cleanupLog"), the level overrides
// and the custom folders. Each is read entry by entry, so one damaged entry costs only itself.
// A stored value that cannot be read in full (not a list, or an entry that cannot be read) is
// remembered, and what could not be read is copied to "<key>.unreadable" before the store first
// writes the key again, so nothing the user had is lost unseen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/failure_reason.h"
#include "engine/custom_folders.h"
#include "engine/level_overrides.h"
#include "engine/models.h"
#include "store/messages.h"

namespace bramwick {
class Settings;
}

namespace bramwick::StoredLists {

template <typename T> struct Loaded {
    T value{};
    // What of the stored value could not be read: the whole value, or for the history the
    // entries that could not be read.
    std::optional<nlohmann::json> unreadable;
    // For the history: a sentence saying what could not be read, for where the history shows.
    std::optional<std::string> problem;
};

// What the store could not read of each list it keeps, until keepAside copies it aside.
struct Unreadable {
    std::optional<nlohmann::json> history;
    std::optional<nlohmann::json> levelOverrides;
    std::optional<nlohmann::json> customFolders;
};

// Newest first, as stored. A list, or a text holding one, of {"id","date","title","detail"},
// in any order of keys and any spacing; the records the journal adds come in front of it.
// Damage the settings' mending mends (a stray byte) costs only the damaged record.
Loaded<std::vector<CleanupRecord>> history(Settings& settings);
Loaded<LevelOverrides::Overrides> levelOverrides(const Settings& settings);
Loaded<std::vector<CustomFolder>> customFolders(const Settings& settings);

// The stored form of one record: {"id":…,"date":…,"title":…,"detail":…}, in that order, with no
// whitespace.
std::string recordText(const CleanupRecord& record);
// Puts a record in front of the stored history, in the background (Settings::addToList): the
// caller, the window's thread, never waits on the file, and a record another program added
// meanwhile stays.
void addToHistory(const CleanupRecord& record, Settings& settings);
// An item a run was about to clean: where it is, the size it was measured at, and whether it
// goes to the Trash (counted apart, as it frees nothing yet) rather than being deleted.
struct ReachedItem {
    std::string path;
    std::int64_t size = 0;
    bool toTrash = false;
    bool operator==(const ReachedItem&) const = default;
};

// A run under way as it stands: its record, what the record is made of, and the category it was
// cleaning (its name and items), which a kill may have left partly cleaned.
struct RunUnderway {
    CleanupRecord record;
    std::optional<StoreText::RunSoFar> soFar;
    std::string reachedName;
    std::vector<ReachedItem> reached;
};

// The run under way (SettingsKeys::runUnderway), kept apart from the history until the run adds
// its own record; a run killed before then left it for the next start.
void keepRunUnderway(const RunUnderway& run, Settings& settings);
std::optional<RunUnderway> runUnderway(const Settings& settings);
void endRunUnderway(Settings& settings);
// Writes the stored history again without the entries that cannot be read (copy those aside
// first, with keepAside): every record that can be read stays, another program's included.
void dropUnreadableHistory(Settings& settings);

// Copies a value that could not be read to "<key>.unreadable", once, before `key` is written.
// Forgets it when the copy is made; the reason when it could not be.
[[nodiscard]] FailureReason keepAside(Settings& settings, const std::string& key,
                                      std::optional<nlohmann::json>& unreadable);

} // namespace bramwick::StoredLists
