// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/stored_settings.h"

#include <nlohmann/json.hpp>

#include "platform/settings.h"

namespace bramwick::test {

// The Settings header is included here, so the shared_ptr's deleter is made in this file and the
// test that holds the pointer never needs the header.
std::shared_ptr<Settings> settingsAt(const std::string& file) {
    return std::make_shared<Settings>(file);
}

// This returns a reference to the store `Settings::standard` gives, not a copy, so a test's
// changes reach the program-wide store.
Settings& standardSettings() {
    return Settings::standard();
}

FailureReason setSetting(Settings& settings, const std::string& key, const nlohmann::json& value) {
    return settings.set(key, value);
}

FailureReason removeSetting(Settings& settings, const std::string& key) {
    return settings.remove(key);
}

std::optional<nlohmann::json> setting(const Settings& settings, const std::string& key) {
    return settings.value(key);
}

bool hasSetting(const Settings& settings, const std::string& key) {
    return settings.contains(key);
}

std::optional<std::int64_t> integerSetting(const Settings& settings, const std::string& key) {
    return settings.integer(key);
}

std::optional<bool> booleanSetting(const Settings& settings, const std::string& key) {
    return settings.boolean(key);
}

std::optional<std::string> textSetting(const Settings& settings, const std::string& key) {
    return settings.string(key);
}

// Only the `text` member of what `list` returns is passed on.
std::optional<std::string> storedListText(Settings& settings) {
    return settings.list().text;
}

FailureReason flushSettings(Settings& settings) {
    return settings.flush();
}

// This is a plain forward: the two save functions differ only in which `Settings` member they
// call.
FailureReason settleSettings(Settings& settings) {
    return settings.settle();
}

} // namespace bramwick::test
