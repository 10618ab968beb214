// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's toolbar, the list's switches included.
#pragma once

#include <cstddef>

#include <QButtonGroup>
#include <QToolButton>
#include <QWidget>

#include "base/failure_reason.h"
#include "engine/models.h"
#include "store/settings_watch.h"
#include "store/store.h"

namespace bramwick {

class Settings;

// The window's one toolbar, in this order: Hide Empty and the arrangement (the list's switches,
// written to the settings the list reads), then Uninstall an App, Maintenance, Add Folder (a
// menu of three levels), Schedule, Rescan and Settings. Rescan is off while a full scan runs.
// The switches follow the settings whoever writes them; every other button only asks the window.
class MainToolbar : public QWidget {
    Q_OBJECT

  public:
    MainToolbar(Store& store, Settings& settings, QWidget* parent = nullptr);
    QToolButton* button(const char* objectName) const;

  signals:
    void uninstallRequested();
    void maintenanceRequested();
    // One of the Add Folder menu's levels.
    void addFolderRequested(Level level);
    void scheduleRequested();
    void rescanRequested();
    void settingsRequested();
    // What a switch's write of the settings returned, for the window's save notice.
    void settingWritten(const FailureReason& problem);

  private:
    void follow();
    void followSettings();
    Store& store_;
    Settings& settings_;
    QToolButton* hideEmpty_ = nullptr;
    QButtonGroup* arrange_ = nullptr;
    SettingsWatch settingsWatch_{settings_};
};

} // namespace bramwick
