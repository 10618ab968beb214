// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/app_mode.h"

#include "engine/settings_keys.h"
#include "platform/settings.h"

namespace bramwick {

// settings_ is a reference, so the Settings object must outlive this AppMode.
AppMode::AppMode(Settings& settings, QObject* parent) : QObject(parent), settings_(settings) {}

ActivationPolicy AppMode::rule(bool windowOpen, bool keepInDock) {
    // Either flag alone is enough for regular: a closed window with keepInDock off gives
    // accessory, and every other combination gives regular.
    return windowOpen || keepInDock ? ActivationPolicy::regular : ActivationPolicy::accessory;
}

bool AppMode::keepInDock() const {
    return settings_.boolean(SettingsKeys::keepInDock).value_or(false);
}

// apply only emits a policy and never asks for activation.
void AppMode::apply() {
    // With the window open the setting is not read at all.
    emit policyDecided(windowOpen_ ? ActivationPolicy::regular : rule(false, keepInDock()));
}

void AppMode::windowDidAppear() {
    windowOpen_ = true;
    // Regular is emitted before activateRequested, so the application has its entry when it is
    // brought forward.
    emit policyDecided(ActivationPolicy::regular);
    emit activateRequested();
}

void AppMode::windowDidDisappear() {
    windowOpen_ = false;
    // keepInDock is read afresh at each close, with a missing value taken as false.
    emit policyDecided(rule(false, keepInDock()));
}

void AppMode::openingWindow() {
    windowDidAppear();
}

MainWindowOpener::MainWindowOpener(AppMode& mode, std::function<void()> fallback)
    : mode_(mode), fallback_(std::move(fallback)) {}

void MainWindowOpener::replaceOpener(std::function<void()> opener) {
    opener_ = std::move(opener);
}

void MainWindowOpener::offerOpener(std::function<void()> opener) {
    // An opener that is already registered is kept, so the panel never displaces the tray's
    // opener.
    if (!opener_) opener_ = std::move(opener);
}

void MainWindowOpener::open() {
    // The window is marked open and regular before anything shows; with neither an opener nor a
    // fallback, nothing opens but the policy has still changed.
    mode_.openingWindow();
    if (opener_) {
        opener_();
        return;
    }
    if (fallback_) fallback_();
}

} // namespace bramwick
