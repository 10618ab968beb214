// SPDX-License-Identifier: GPL-3.0-or-later
// Shots of the settings window's three tabs and of the "Scheduled clean" sheet, over a store of
// made-up figures (its settings live in a temporary folder; nothing on the disk is read).
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "appearance/window_dressing.h"
#include "engine/auto_clean.h"
#include "engine/catalog.h"
#include "settings/schedule_sheet.h"
#include "settings/settings_pages.h"
#include "settings/settings_window.h"
#include "shots.h"
#include "support/stored_settings.h"

using namespace bramwick;

namespace {

// Builds a scan result whose id and url are the same made-up path under "/shots/"; for example,
// "system.log" of 310,000,000 bytes gets the id "/shots/system.log".
ScanItem item(const std::string& name, std::int64_t size) {
    ScanItem made;
    made.id = "/shots/" + name;
    made.url = made.id;
    made.name = name;
    made.size = size;
    return made;
}

// One store per shot, alive as long as the program (the shot's widget is).
struct SettingsShotStore {
    QTemporaryDir folder;
    // The settings file sits in a "bramwick" subfolder, not in the temporary folder itself, so
    // that failSaves can swap that one subfolder for a plain file.
    std::shared_ptr<Settings> settings =
        test::settingsAt(folder.filePath("bramwick/settings.json").toStdString());
    // What each category's scan returns, keyed by category id; operator[] in the items service
    // hands any category not listed here an empty list.
    std::map<std::string, std::vector<ScanItem>> contents;
    std::unique_ptr<Store> store;

    explicit SettingsShotStore(Skin skin) {
        test::setSetting(*settings, "skin", Skins::rawValue(skin).toStdString());
        AutoClean::setSchedule(AutoClean::Schedule::daily, *settings);
        // The last automatic clean is set 20 hours before now, cut to whole seconds, with
        // 1,800,000,000 bytes freed and npm left out.
        AutoClean::setLastRun(std::chrono::floor<std::chrono::seconds>(
                                  std::chrono::system_clock::now() - std::chrono::hours(20)),
                              *settings);
        AutoClean::setLastFreed(1'800'000'000, *settings);
        AutoClean::setExcluded({"npm"}, *settings);
        contents["app-caches"] = {item("com.vendor.editor", 2'400'000'000)};
        contents["user-logs"] = {item("system.log", 310'000'000)};
        contents["yarn"] = {item("yarn", 820'000'000)};

        StoreServices s;
        // Each job runs at once on the calling thread, so the scan started below has finished its
        // work before the event rounds run.
        auto inline_ = [](StoreWork::Job job) { job(); };
        s.userWork = inline_;
        s.backgroundWork = inline_;
        s.settings = settings.get();
        s.now = [] { return std::chrono::system_clock::now(); };
        s.catalog = [] { return Catalog::all(); };
        s.items = [this](const CleanupCategory& c) { return contents[c.id]; };
        s.unusedApplications = [](const std::vector<ScanItem>& apps, std::int64_t) { return apps; };
        s.clean = [](const std::vector<ScanItem>&, const CleanupCategory&) {
            return Cleaner::Outcome{};
        };
        s.move = [](const std::vector<ScanItem>&, const std::string&) {
            return Cleaner::Outcome{};
        };
        // Running apps and vitals are empty readings, so nothing in the settings shots depends on
        // them.
        s.runningSnapshot = [] { return RunningSnapshot{}; };
        s.stop = [](const RunningItem&) { return Shell::Result{0, ""}; };
        s.sampleVitals = [](bool) { return VitalsReader::Reading{}; };
        s.runMaintenance = [](const MaintenanceTask&) { return Maintenance::Result{true, ""}; };
        s.diskFigures = [] {
            return std::optional<DiskFigures>(
                DiskFigures{1'000'000'000'000, 200'000'000'000, 200'000'000'000});
        };
        s.fullDiskAccess = [] { return true; };
        s.reveal = [](const std::vector<std::string>&) {};
        s.openApp = [](const std::string&) { return true; };
        s.openFullDiskAccessSettings = [] {};
        s.relaunch = [] {};
        s.quitApplication = [] {};
        s.chooseFolders = [](Level, std::function<void(std::vector<std::string>)> done) {
            done({});
        };
        s.alert = [](const std::string&, const std::string&) {};
        store = std::make_unique<Store>(s);
        // The scan result is held in a local; the eight rounds of posted events then let the
        // store's updates reach it before any page is built over it.
        auto scanning = store->scanAll();
        Q_UNUSED(scanning);
        for (int round = 0; round < 8; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

// From here on every save fails, as on a full disk: a file takes the place of the settings'
// folder, which was read while it was there.
void failSaves(SettingsShotStore& shots) {
    // The settings' folder is renamed to "kept" and a file named "bramwick" takes its place, so
    // any later write to bramwick/settings.json finds a file where its folder should be; whatever
    // was already read stays loaded.
    QDir folder(shots.folder.path());
    folder.rename(QStringLiteral("bramwick"), QStringLiteral("kept"));
    QFile blocker(folder.filePath(QStringLiteral("bramwick")));
    blocker.open(QIODevice::WriteOnly);
}

SettingsPages* settingsTab(Skin skin, const char* tag, SettingsShotStore* shots = nullptr) {
    // Without a given store a new one is made and kept for the run; settings_unsaved passes its
    // own so it can break saves on that same store afterwards.
    if (!shots) shots = shots::keptForTheRun(new SettingsShotStore(skin));
    // Stored before the pages are made, so they open on the tab named by `tag`.
    test::setSetting(*shots->settings, "settingsTab", std::string(tag));
    SettingsPages::Sources sources;
    // Login approval is always pending and registering reports no error, so the approval message
    // shows.
    sources.login.status = [] { return LoginItems::Status::requiresApproval; };
    sources.login.registerApp = [] { return std::optional<std::string>(); };
    sources.login.openFolder = [](const std::string&) { return true; };
    auto* pages = new SettingsPages(*shots->store, *shots->settings, sources);
    pages->loginItem().set(true); // waits for approval: the message and its button show
    return pages;
}

} // namespace

namespace {

// The settings window as the program opens it on tab `tag`: sized by itself to the page shown.
QWidget* settingsWindow(Skin skin, const char* tag) {
    // Same setup as settingsTab, but wrapped in the full settings window, which sizes itself to
    // the page.
    auto* shots = shots::keptForTheRun(new SettingsShotStore(skin));
    test::setSetting(*shots->settings, "settingsTab", std::string(tag));
    SettingsPages::Sources sources;
    sources.login.status = [] { return LoginItems::Status::requiresApproval; };
    sources.login.registerApp = [] { return std::optional<std::string>(); };
    sources.login.openFolder = [](const std::string&) { return true; };
    auto* window = new SettingsWindow(*shots->store, *shots->settings, sources);
    window->pages().loginItem().set(true); // waits for approval: the message and its button show
    return window;
}

} // namespace

BRAMWICK_WINDOW_SHOT(settings_general, 460, 420) {
    return settingsWindow(skin, "general");
}
BRAMWICK_WINDOW_SHOT(settings_cleaning, 460, 600) {
    return settingsWindow(skin, "cleaning");
}
BRAMWICK_WINDOW_SHOT(settings_appearance, 460, 400) {
    return settingsWindow(skin, "appearance");
}
// With the keyboard on the Hibernia card.
BRAMWICK_WINDOW_SHOT(settings_appearance_keyboard, 460, 400) {
    QWidget* window = settingsWindow(skin, "appearance");
    // The card is found by its object name; keyboardOn marks it so main puts the keyboard focus on
    // it before the picture is taken.
    shots::keyboardOn(window->findChild<QWidget*>("skinCard-hibernia"));
    return window;
}

BRAMWICK_SHOT(settings_unsaved, 460, 640) {
    auto* shots = shots::keptForTheRun(new SettingsShotStore(skin));
    // The pages read the settings while the folder is still in place; only then do saves start to
    // fail.
    auto* pages = settingsTab(skin, "cleaning", shots);
    failSaves(*shots);
    // The click changes a setting after saves fail, so the page shows its unsaved state.
    pages->findChild<QCheckBox*>(QStringLiteral("cleanOnLowSpace"))->click();
    return pages;
}

namespace {

ScheduleSheet* scheduleSheet(SettingsShotStore* shots, Skin skin) {
    auto* sheet = new ScheduleSheet(*shots->store, *shots->settings);
    // Made a plain child widget, so the sheet fits into the backdrop main builds for non-window
    // shots instead of opening as a window of its own.
    sheet->setWindowFlags(Qt::Widget);
    dressWindow(sheet, skin);
    return sheet;
}

} // namespace

BRAMWICK_SHOT(schedule_sheet, 480, 560) {
    return scheduleSheet(shots::keptForTheRun(new SettingsShotStore(skin)), skin);
}

BRAMWICK_SHOT(schedule_sheet_unsaved, 480, 600) {
    auto* shots = shots::keptForTheRun(new SettingsShotStore(skin));
    auto* sheet = scheduleSheet(shots, skin);
    failSaves(*shots);
    // As in settings_unsaved: the sheet is built first, then saves fail, then this click tries to
    // store a change.
    sheet->findChild<QCheckBox*>(QStringLiteral("sheetOnLowSpace"))->click();
    return sheet;
}
