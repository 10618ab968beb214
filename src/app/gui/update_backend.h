// SPDX-License-Identifier: GPL-3.0-or-later
// What an update service offers (updater.h starts one at launch).
#pragma once

#include <QObject>

namespace bramwick {

// What an update service offers. `canCheckChanged` may come from any thread.
class UpdateBackend : public QObject {
    Q_OBJECT

  public:
    ~UpdateBackend() override;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    virtual bool canCheckForUpdates() const = 0;
    // The user asked: the back end shows its own answer.
    virtual void checkForUpdates() = 0;

  signals:
    void canCheckChanged(bool canCheck);
};

} // namespace bramwick
