// SPDX-License-Identifier: GPL-3.0-or-later
// The "Scheduled clean" sheet: the automatic clean's schedule, time and triggers, as in the
// settings window, and the list of categories it may take, each with a switch that leaves it
// out. Every control writes its setting at once; there is nothing to save, and closing the
// sheet in any way keeps what was switched. A change that could not be saved says so in one line
// above the buttons. Unlike the settings window it never arms the automatic clean: the store's
// next check does that.
//
// Open it with `open()` over the main window (window-modal, no loop of its own). The time and
// the exclusions are read once when the sheet is made; the other controls follow the stored
// settings while it is open.
#pragma once

#include <map>
#include <set>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "store/settings_watch.h"
#include "store/store.h"

namespace bramwick {

class AutoCleanForm;
class SaveNotice;
class Settings;

class ScheduleSheet : public QDialog {
    Q_OBJECT
  public:
    ScheduleSheet(Store& store, Settings& settings, QWidget* parent = nullptr);

    const std::set<std::string>& excluded() const { return excluded_; }
    // Sets the controls bound to stored settings from them, and the sizes from the store.
    void refresh();

  signals:
    // "History…" was pressed: the history is to be presented over this sheet.
    void historyRequested();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void writeExcluded();

    Store& store_;
    Settings& settings_;
    std::set<std::string> excluded_;
    // Made first: every control's write reports to it.
    SaveNotice* saveNotice_ = nullptr;

    AutoCleanForm* autoClean_ = nullptr;
    std::map<std::string, QCheckBox*> switches_;
    std::map<std::string, QLabel*> sizes_;
    QPushButton* allBackOn_ = nullptr;
    QWidget* list_ = nullptr;
    SettingsWatch settingsWatch_{settings_};
};

} // namespace bramwick
