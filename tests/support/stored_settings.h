// SPDX-License-Identifier: GPL-3.0-or-later
// Settings for the code under test, made, seeded and read back out of line: a test that hands
// the code its settings, writes a few values for it to follow or reads what it wrote does not
// read the settings' header, so it is not rebuilt when that header changes. Each does what the
// `Settings` member of the same meaning does; the tests of the settings themselves, and those
// that follow their observers or their long list, use the class.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/failure_reason.h"

namespace bramwick {
class Settings;
}

namespace bramwick::test {

// A store over `file`. Shared, as its deleter travels with it: whoever lets it go last needs
// no header.
std::shared_ptr<Settings> settingsAt(const std::string& file);
// The program-wide store (`Settings::standard`), in the test's home.
Settings& standardSettings();

[[nodiscard]] FailureReason setSetting(Settings& settings, const std::string& key,
                                       const nlohmann::json& value);
[[nodiscard]] FailureReason removeSetting(Settings& settings, const std::string& key);

// What `key` holds now; none when it is not set (`value`, `contains`).
std::optional<nlohmann::json> setting(const Settings& settings, const std::string& key);
bool hasSetting(const Settings& settings, const std::string& key);
// Typed as `integer`, `boolean` and `string` read: none when the stored value is of another type.
std::optional<std::int64_t> integerSetting(const Settings& settings, const std::string& key);
std::optional<bool> booleanSetting(const Settings& settings, const std::string& key);
std::optional<std::string> textSetting(const Settings& settings, const std::string& key);
// The long list's JSON text as the file holds it (`list`); none when there is none.
std::optional<std::string> storedListText(Settings& settings);

// Once every change made so far is saved (`flush`), or in the file itself too (`settle`).
[[nodiscard]] FailureReason flushSettings(Settings& settings);
[[nodiscard]] FailureReason settleSettings(Settings& settings);

} // namespace bramwick::test
