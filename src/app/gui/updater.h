// SPDX-License-Identifier: GPL-3.0-or-later
// Update checks. `Updater` starts its back end at launch, switches automatic checks on only when
// the user never chose, always switches automatic downloads off, and mirrors on the GUI thread
// whether a check may start now. The program sets no update feed: the back end it uses here
// (package_manager_updates.h) tells the user that updates come with the system's package manager.
#pragma once

#include <memory>

#include <QObject>

#include "app/gui/update_backend.h"

namespace bramwick {

class Settings;

class Updater : public QObject {
    Q_OBJECT

  public:
    Updater(Settings& settings, std::unique_ptr<UpdateBackend> backend, QObject* parent = nullptr);

    bool canCheck() const { return canCheck_; }
    UpdateBackend& backend() { return *backend_; }
    void checkForUpdates() { backend_->checkForUpdates(); }

  signals:
    void canCheckChanged();

  private:
    std::unique_ptr<UpdateBackend> backend_;
    bool canCheck_ = true;
};

} // namespace bramwick
