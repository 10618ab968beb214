// SPDX-License-Identifier: GPL-3.0-or-later
// The settings as a view hears them: each change, and how each background write went, emitted
// as a signal on the thread this object lives in. The settings call their observers on the
// thread that made the change (a worker's, the background writer's), and a view may be destroyed
// while a change is on its way to it: this object owns the subscriptions, so a view needs no
// token, no unsubscribe and no hop of its own.
//
// A change made on this object's thread is emitted at once, within the call that made it; one
// made on another thread goes through this thread's event loop. Once it is destroyed nothing
// more is emitted, a change under way on another thread included. It is destroyed on its own
// thread, as a QObject is.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

namespace bramwick {

class Settings;

class SettingsWatch : public QObject {
    Q_OBJECT
  public:
    // `settings` must outlive it.
    explicit SettingsWatch(Settings& settings, QObject* parent = nullptr);
    ~SettingsWatch() override;
    SettingsWatch(const SettingsWatch&) = delete;
    SettingsWatch& operator=(const SettingsWatch&) = delete;

  signals:
    void changed(const std::string& key);
    // A background write ended: why it failed, none when everything it held was saved.
    void written(const std::optional<std::string>& problem);

  private:
    // What the observers reach this object through, shared with every copy of them the settings
    // may still be calling.
    struct Relay;

    Settings& settings_;
    std::shared_ptr<Relay> relay_;
    std::size_t changes_ = 0;
    std::size_t writes_ = 0;
};

} // namespace bramwick
