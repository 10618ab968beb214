// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/updater.h"

#include <QPointer>

#include "app/gui/update_backend.h"
#include "engine/settings_keys.h"
#include "platform/settings.h"

namespace bramwick {

Updater::Updater(Settings& settings, std::unique_ptr<UpdateBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
    // Only a user who never chose gets automatic checks switched on; a stored false stays.
    if (!settings.contains(SettingsKeys::automaticUpdateChecks))
        backend_->setAutomaticallyChecksForUpdates(true);
    backend_->setAutomaticallyDownloadsUpdates(false);

    // The back end may report from any thread: the flag changes only on this one.
    QPointer<Updater> self(this);
    auto mirror = [self](bool value) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, value] {
                if (!self || self->canCheck_ == value) return;
                self->canCheck_ = value;
                emit self->canCheckChanged();
            },
            Qt::QueuedConnection);
    };
    connect(backend_.get(), &UpdateBackend::canCheckChanged, this, mirror, Qt::DirectConnection);
    mirror(backend_->canCheckForUpdates());
}

} // namespace bramwick
