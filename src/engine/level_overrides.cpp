// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/level_overrides.h"

#include "engine/settings_keys.h"
#include "platform/settings.h"

namespace bramwick::LevelOverrides {

// A fresh object is written each time, so a category missing from the overrides disappears from
// the settings. The result of settings.set is passed back unchanged.
std::optional<std::string> save(const Overrides& overrides, Settings& settings) {
    nlohmann::json stored = nlohmann::json::object();
    for (const auto& [id, level] : overrides)
        stored[id] = std::string(Levels::rawValue(level));
    return settings.set(SettingsKeys::levelOverrides, std::move(stored));
}

Overrides load(const Settings& settings) {
    Overrides overrides;
    auto stored = settings.value(SettingsKeys::levelOverrides);
    if (!stored || !stored->is_object()) return overrides;
    // All values are checked before any is used, so a single non-text value discards every
    // override, not just that one.
    for (const auto& [id, value] : stored->items())
        if (!value.is_string()) return {};
    for (const auto& [id, value] : stored->items())
        if (auto level = Levels::fromRaw(value.get<std::string>())) overrides[id] = *level;
    return overrides;
}

} // namespace bramwick::LevelOverrides
