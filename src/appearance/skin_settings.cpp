#include "appearance/skin_settings.h"

#include <QThread>

#include "engine/settings_keys.h"
#include "platform/settings.h"

namespace bramwick {

SkinSettings& SkinSettings::instance() {
    static SkinSettings* settings = new SkinSettings;
    return *settings;
}

SkinSettings::SkinSettings() {
    token_ = Settings::standard().subscribe([this](const std::string& key) {
        if (key != SettingsKeys::skin && key != SettingsKeys::animateScans) return;
        auto announce = [this, key] {
            if (key == SettingsKeys::skin)
                emit skinChanged(skin());
            else
                emit animateScansChanged(
                    Settings::standard().boolean(SettingsKeys::animateScans).value_or(true));
        };
        if (QThread::currentThread() == thread())
            announce();
        else
            QMetaObject::invokeMethod(this, announce, Qt::QueuedConnection);
    });
}

Skin SkinSettings::skin() const {
    return Skins::fromStored(Settings::standard().string(SettingsKeys::skin));
}

std::optional<std::string> SkinSettings::setStored(Skin skin) {
    return Settings::standard().set(SettingsKeys::skin, Skins::rawValue(skin).toStdString());
}

} // namespace bramwick
