// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/settings_watch.h"

#include <mutex>

#include <QThread>

#include "platform/settings.h"

namespace bramwick {

struct SettingsWatch::Relay {
    std::mutex mutex;
    SettingsWatch* watch = nullptr; // null once it is going

    // Calls `emitOn` with the watch on the watch's thread, unless the watch is gone.
    template <typename Emit> void pass(const Emit& emitOn) {
        std::unique_lock lock(mutex);
        SettingsWatch* const to = watch;
        if (!to) return;
        if (QThread::currentThread() == to->thread()) {
            // Only this thread destroys it, so it stays while this call lasts; the lock is let
            // go first, as a listener may destroy it.
            lock.unlock();
            emitOn(to);
            return;
        }
        // Posted while the lock keeps it from going; a call posted to it goes with it.
        QMetaObject::invokeMethod(
            to, [to, emitOn] { emitOn(to); }, Qt::QueuedConnection);
    }
};

SettingsWatch::SettingsWatch(Settings& settings, QObject* parent)
    : QObject(parent), settings_(settings), relay_(std::make_shared<Relay>()) {
    relay_->watch = this;
    changes_ = settings_.subscribe([relay = relay_](const std::string& key) {
        relay->pass([key](SettingsWatch* watch) { emit watch->changed(key); });
    });
    writes_ =
        settings_.subscribeToWrites([relay = relay_](const std::optional<std::string>& problem) {
            relay->pass([problem](SettingsWatch* watch) { emit watch->written(problem); });
        });
}

SettingsWatch::~SettingsWatch() {
    // The settings may still be calling a copy of an observer taken before this: it finds the
    // relay empty.
    {
        const std::lock_guard lock(relay_->mutex);
        relay_->watch = nullptr;
    }
    settings_.unsubscribe(changes_);
    settings_.unsubscribe(writes_);
}

} // namespace bramwick
