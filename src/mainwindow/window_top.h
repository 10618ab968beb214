// SPDX-License-Identifier: GPL-3.0-or-later
// The top of the main window and what the window does: the toolbar of actions, the disk
// header, the report and access banners and the scanning hero, above the category list; the
// confirmation card before a clean; the full-disk-access setup over the dimmed window; the work
// it starts when it is shown and whenever the program becomes active; and the sheets it opens
// over the window (details, schedule, memory users, maintenance, and the history from the
// schedule). Each sheet opens with `open()`, one of each kind at a time.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <QKeySequence>
#include <QPointer>
#include <QWidget>

#include "appearance/confirm_card.h"
#include "appearance/confirm_presenter.h"
#include "mainwindow/disk_header.h"
#include "mainwindow/full_disk_access_banner.h"
#include "mainwindow/full_disk_access_setup.h"
#include "mainwindow/main_toolbar.h"
#include "mainwindow/main_window_frame.h"
#include "mainwindow/main_window_values.h"
#include "mainwindow/report_banner.h"
#include "mainwindow/running_now_section.h"
#include "mainwindow/scanning_hero.h"
#include "settings/save_notice.h"
#include "sheets/maintenance_sheet.h"
#include "sheets/memory_users_sheet.h"
#include "store/store.h"

namespace bramwick {

class MainContent;
class Settings;

class WindowTop : public QWidget {
    Q_OBJECT

  public:
    // Where the maintenance and memory users sheets read from; none gives the system's. Tests
    // give sources that read nothing of the machine.
    struct SheetSources {
        std::function<MaintenanceSource()> maintenance;
        std::function<MemoryProvider()> memory;
    };

    // `window` is what the card, the setup and the sheets cover; it must outlive this.
    WindowTop(Store& store, Settings& settings, QWidget* window, SheetSources sources = {},
              QWidget* parent = nullptr);

    DiskHeader* header() const { return header_; }
    ReportBanner* reportBanner() const { return report_; }
    FullDiskAccessBanner* accessBanner() const { return access_; }
    MainToolbar* toolbar() const { return toolbar_; }
    QWidget* heroRow() const { return hero_; }
    ConfirmPresenter* presenter() const { return presenter_; }

    // Shows the card for a clean; confirming runs it with exactly the items it carries.
    void askToConfirm(MainWindowValues::Confirmation confirmation);
    // The clean the card shows; none once either of its buttons ran.
    std::optional<MainWindowValues::Confirmation> confirmation() const {
        return presenter_->card() ? confirmation_ : std::nullopt;
    }

    void setShowAccessSetup(bool shown);
    bool showAccessSetup() const { return setup_ != nullptr; }
    FullDiskAccessSetup* accessSetup() const { return setup_; }

    // Joins the category list below: the hero goes under its filter bar, the running-now section
    // at its head, its rows' cleans onto this card, and the CPU meter scrolls it.
    void attachList(MainContent& content);

    // The start-up work: runs on every appearance of the window.
    void startUp();
    // What the window does when the program becomes active again.
    void becameActive();

    // The keys that open the settings: the desktop's own for Preferences, and Ctrl+, always
    // (the generic desktop names none).
    static QList<QKeySequence> settingsKeys();

  signals:
    // The list clears its level filter (already written to the settings) and scrolls to the
    // running-now section on the next turn of the event loop.
    void showRunningRequested();
    // The toolbar's Settings or its shortcut: the program opens its settings window.
    void settingsRequested();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Brings the card's words up to date with the store; a category's card goes when nothing it
    // offered is listed any more.
    void followCard();
    std::string confirmationMessage(const MainWindowValues::Confirmation& confirmation) const;
    void showRunning();
    void openDetails(const ListValues::DetailsRequest& request);
    void openSchedule();
    void openMemoryUsers();
    void openMaintenance();
    // Says a write of the settings that failed on the list's save notice, once it is attached.
    void checkSave(const FailureReason& problem);

    Store& store_;
    Settings& settings_;
    QWidget* window_;
    MainToolbar* toolbar_;
    DiskHeader* header_;
    ReportBanner* report_;
    FullDiskAccessBanner* access_;
    QWidget* hero_;
    ConfirmPresenter* presenter_;
    QWidget* setupLayer_ = nullptr;
    FullDiskAccessSetup* setup_ = nullptr;
    QPointer<QWidget> setupOpener_;
    std::optional<MainWindowValues::Confirmation> confirmation_;
    SheetSources sources_;
    // The sheet of each kind on screen, so a second request does not stack another.
    QPointer<QDialog> details_;
    QPointer<QDialog> schedule_;
    QPointer<QDialog> memoryUsers_;
    QPointer<QDialog> maintenance_;
    QPointer<SaveNotice> saveNotice_;
};

// The main window as the program opens it: the frame, this top above the category list, the
// two joined.
std::unique_ptr<MainWindowFrame> makeMainWindow(Store& store, Settings& settings,
                                                WindowTop::SheetSources sources = {});

} // namespace bramwick
