// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/skin_settings.h"

#include "engine/settings_keys.h"
#include "platform/settings.h"
#include "store/settings_watch.h"

namespace bramwick {

// Created on first use and never deleted, so the one instance lasts for the whole process and its
// signals stay connected.
SkinSettings& SkinSettings::instance() {
    static SkinSettings* settings = new SkinSettings;
    return *settings;
}

SkinSettings::SkinSettings() {
    // The watch is owned by this object. When the animate-scans setting changes, a missing value
    // is read as true.
    auto* watch = new SettingsWatch(Settings::standard(), this);
    connect(watch, &SettingsWatch::changed, this, [this](const std::string& key) {
        if (key == SettingsKeys::skin)
            emit skinChanged(skin());
        else if (key == SettingsKeys::animateScans)
            emit animateScansChanged(
                Settings::standard().boolean(SettingsKeys::animateScans).value_or(true));
    });
}

// The skin is read from the stored settings on every call, with nothing cached.
Skin SkinSettings::skin() const {
    return Skins::fromStored(Settings::standard().string(SettingsKeys::skin));
}

std::optional<std::string> SkinSettings::setStored(Skin skin) {
    // Writes the raw name and passes on the result of Settings::set. skinChanged is not emitted
    // here; it comes from the watch when the key changes.
    return Settings::standard().set(SettingsKeys::skin, Skins::rawValue(skin).toStdString());
}

} // namespace bramwick
