// SPDX-License-Identifier: GPL-3.0-or-later
// Shots of the sheets over a made-up store: work runs inline, nothing outside is touched.
#include <chrono>
#include <deque>
#include <map>
#include <memory>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "base/edition.h"
#include "engine/catalog.h"
#include "engine/custom_folders.h"
#include "sheets/details_sheet.h"
#include "sheets/folder_dialog.h"
#include "sheets/history_sheet.h"
#include "sheets/item_table.h"
#include "sheets/maintenance_sheet.h"
#include "sheets/memory_users_sheet.h"
#include "sheets/sheet_frame.h"
#include "sheets/uninstall_sheet.h"
#include "sheets/unused_days_summary.h"
#include "shots.h"
#include "store/store.h"
#include "support/stored_settings.h"

using namespace bramwick;

namespace {

// Builds the sheet screenshots over a store whose services are all canned lambdas in
// SheetShotStore. User work either runs on the calling thread or, with holdWork set, is parked.
// Background work always runs on the calling thread. Cleans strike the cleaned items from the
// fixture contents, so a rescan no longer lists them. Each shot fills the fixture's catalog and
// contents, calls start() to build the Store and drain posted events, and may then scan or clean
// and settle again. It then returns a sheet, or a SheetDialog holding one. The fixture is passed
// to keptForTheRun, so the store outlives the shot's function for the widgets built on it.
constexpr std::int64_t MB = 1'000'000;
constexpr std::int64_t GB = 1'000'000'000;

// A moment on the given day of the year and month fixed below, at `hour` o'clock (10 by default).
// The fixture's clock starts at day(10, 12), and history shots step it with day(7), day(9) and
// day(10, 9).
Date day(int d, int hour = 10) {
    return std::chrono::sys_days(std::chrono::year(2026) / 12 / d) + std::chrono::hours(hour);
}

// Both the id and the url are the whole path, and the name is what follows the last '/'.
// "/home/me/Downloads/slides.pdf" gets the name "slides.pdf". A path with no '/' keeps the whole
// path as its name, as npos + 1 wraps to 0.
ScanItem file(const std::string& path, std::int64_t size, std::optional<Date> modified = {},
              std::optional<std::string> note = {}) {
    ScanItem made;
    made.id = path;
    made.url = path;
    made.name = path.substr(path.rfind('/') + 1);
    made.size = size;
    made.modified = modified;
    made.note = note;
    return made;
}

// Every category made here lists its source's contents and shares one symbol. The caller picks
// only the id, name, risk and action kind.
CleanupCategory category(const std::string& id, const std::string& name, Risk risk,
                         CleanAction::Kind action) {
    CleanupCategory made;
    made.id = id;
    made.name = name;
    made.risk = risk;
    made.action.kind = action;
    made.source.kind = Source::Kind::contents;
    made.symbol = "internaldrive";
    return made;
}

// Declared ahead because services() hands it to the store before its definition further down.
std::vector<MemoryUsers::Entry> shotMemoryUsers();

// A store fixture for one shot. Each service reads the fields below at the moment it is called, so
// a shot can change the clock, contents or flags after start().
struct SheetShotStore {
    // Declared before `settings` so the folder exists when the settings file path is taken from
    // it; member order decides this.
    QTemporaryDir folder;
    std::shared_ptr<Settings> settings =
        test::settingsAt(folder.filePath("settings.json").toStdString());
    // Shots move this forward between cleans so each history record gets its own time.
    Date now = day(10, 12);
    std::vector<CleanupCategory> catalog;
    // Items per category id. items() hands out a copy, and clean() erases the cleaned items from
    // here.
    std::map<std::string, std::vector<ScanItem>> contents;
    std::vector<ScanItem> applications;
    std::unique_ptr<Store> store;
    // Cleans only the first item given; the others fail as a file held by another program does.
    bool cleanFails = false;
    // The user pool's work waits here instead of running (a clean still under way).
    bool holdWork = false;
    std::deque<StoreWork::Job> held;

    // Every lambda that reads fixture state captures `this`, so the fixture must outlive the store
    // built from these services.
    StoreServices services() {
        StoreServices s;
        // Runs the job at once on the caller's thread, so a scan or clean has finished by the time
        // the call that started it returns.
        auto inline_ = [](StoreWork::Job job) { job(); };
        s.userWork = [this](StoreWork::Job job) {
            if (holdWork)
                held.push_back(std::move(job));
            else
                job();
        };
        s.backgroundWork = inline_;
        s.settings = settings.get();
        s.now = [this] { return now; };
        s.catalog = [this] { return catalog; };
        // operator[] makes an empty list for an id with no fixture contents, so an unknown
        // category scans as empty.
        s.items = [this](const CleanupCategory& c) { return contents[c.id]; };
        // Hands back every application given, whatever the day limit, so the store's own code
        // decides what the sheet shows.
        s.unusedApplications = [](const std::vector<ScanItem>& apps, std::int64_t) { return apps; };
        // With cleanFails set and three items a, b, c: a is cleaned, b fails with "Permission
        // denied" (index 1 is odd), and c fails with "Still in use by another program". A single
        // item is always cleaned.
        s.clean = [this](const std::vector<ScanItem>& items, const CleanupCategory& c) {
            Cleaner::Outcome outcome;
            outcome.cleaned = items;
            if (cleanFails && items.size() > 1) {
                outcome.cleaned = {items.front()};
                for (std::size_t i = 1; i < items.size(); ++i)
                    outcome.failures.push_back({items[i], i % 2
                                                              ? "Permission denied"
                                                              : "Still in use by another program"});
            }
            // Only the cleaned items leave the contents; failed ones stay and show up again on the
            // next scan. The match uses ScanItem equality.
            auto& left = contents[c.id];
            std::erase_if(left, [&](const ScanItem& i) {
                return std::find(outcome.cleaned.begin(), outcome.cleaned.end(), i) !=
                       outcome.cleaned.end();
            });
            return outcome;
        };
        // Reports every item as moved but leaves the contents as they were.
        s.move = [](const std::vector<ScanItem>& items, const std::string&) {
            Cleaner::Outcome outcome;
            outcome.cleaned = items;
            return outcome;
        };
        s.runningSnapshot = [] { return RunningSnapshot{}; };
        s.stop = [](const RunningItem&) { return Shell::Result{0, ""}; };
        s.sampleVitals = [](bool) { return VitalsReader::Reading{}; };
        s.runMaintenance = [](const MaintenanceTask&) { return Maintenance::Result{true, ""}; };
        s.memoryUsers = [](int) { return shotMemoryUsers(); };
        s.diskFigures = [] {
            return std::optional<DiskFigures>(DiskFigures{500 * GB, 80 * GB, 80 * GB});
        };
        s.fullDiskAccess = [] { return true; };
        s.reveal = [](const std::vector<std::string>&) {};
        s.openApp = [](const std::string&) { return true; };
        s.openFullDiskAccessSettings = [] {};
        s.relaunch = [] {};
        s.quitApplication = [] {};
        // Answers at once with no folders, as if the chooser were cancelled.
        s.chooseFolders = [](Level, std::function<void(std::vector<std::string>)> done) {
            done({});
        };
        s.alert = [](const std::string&, const std::string&) {};
        return s;
    }

    // Several rounds, so events posted while the previous round ran are delivered too. It is
    // static, so shots call it without a fixture.
    static void settle() {
        for (int round = 0; round < 8; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Replaces any store built earlier. The settle lets whatever the new store posts while
    // starting run before a sheet is built on it.
    Store& start() {
        store = std::make_unique<Store>(services());
        settle();
        return *store;
    }
};

// A store after its first scan, with a few things cleaned over the last days.
SheetShotStore* withHistory() {
    // The caches lists 420 MB then 1300 MB, and the downloads list the ISO first.
    auto* shots = shots::keptForTheRun(new SheetShotStore);
    shots->catalog = {
        category("app-caches", "App caches", Risk::safe, CleanAction::Kind::delete_),
        category("downloads", "Old downloads", Risk::caution, CleanAction::Kind::trash)};
    shots->contents["app-caches"] = {file("/home/me/.cache/thumbnails", 420 * MB),
                                     file("/home/me/.cache/pip", 1300 * MB)};
    shots->contents["downloads"] = {file("/home/me/Downloads/installer-2024.iso", 4200 * MB),
                                    file("/home/me/Downloads/talk-recording.mkv", 2 * GB)};
    auto& store = shots->start();
    // Each clean below happens at a different time of the fixture clock.
    shots->now = day(7);
    auto a = store.clean(shots->catalog[1], {shots->contents["downloads"][0]});
    shots->settle();
    shots->now = day(9);
    // This clean removes the thumbnails cache from the contents. The later clean at index 0
    // therefore takes the pip cache, which is now first.
    auto b = store.clean(shots->catalog[0], {shots->contents["app-caches"][0]});
    shots->settle();
    shots->now = day(10, 9);
    auto c = store.clean(shots->catalog[0], {shots->contents["app-caches"][0]});
    shots->settle();
    store.dismissReport();
    return shots;
}

} // namespace

// No catalog, no scan and no clean: the history has nothing to list.
BRAMWICK_SHOT(sheet_history_empty, 560, 440) {
    auto* shots = shots::keptForTheRun(new SheetShotStore);
    return new HistorySheet(shots->start());
}

BRAMWICK_SHOT(sheet_history, 560, 440) {
    return new HistorySheet(*withHistory()->store);
}

namespace {

// The catalog's category `id`, as the program lists it.
CleanupCategory fromCatalog(const std::string& id) {
    // Falls back to the first catalog entry when no id matches, so a misspelt id still gives a
    // category.
    for (const auto& c : Catalog::all())
        if (c.id == id) return c;
    return Catalog::all().front();
}

// The catalog's Downloads Folder after a scan.
SheetShotStore* withDownloads() {
    auto* shots = shots::keptForTheRun(new SheetShotStore);
    auto downloads = fromCatalog("downloads");
    shots->catalog = {downloads};
    // Sizes and dates differ so sorting shows. One item has no date and two carry notes.
    shots->contents["downloads"] = {
        file("/home/me/Downloads/installer-2024.iso", 4200 * MB, day(2)),
        file("/home/me/Downloads/talk-recording-final-final-v3-with-subtitles.mkv", 2 * GB, day(1)),
        file("/home/me/Downloads/photos-export.zip", 860 * MB, day(3),
             "Still being written: check first"),
        file("/home/me/Downloads/dataset.tar", 640 * MB, {}, "Older than a year"),
        file("/home/me/Downloads/slides.pdf", 12 * MB, day(5)),
        file("/home/me/Downloads/Quarterly report (final).docx", 3 * MB, day(6)),
        file("/home/me/Downloads/driver-setup.run", 95 * MB, day(4)),
        file("/home/me/Downloads/wallpapers.tar.gz", 310 * MB, day(8)),
    };
    auto& store = shots->start();
    // The scan's work runs inline through the fixture, so the settle that follows leaves its
    // results ready for a sheet.
    auto scanning = store.scan(downloads);
    shots->settle();
    return shots;
}

// A running application with three leftovers owned by the user and one owned by the system, plus
// one kept folder.
UninstallPlan editorPlan() {
    UninstallPlan plan;
    plan.id = "shot";
    plan.app = file("/home/me/Applications/Editor.AppImage", 180 * MB);
    plan.app.name = "Editor";
    plan.bundleID = "org.example.Editor";
    plan.isRunning = true;
    plan.leftovers = {
        {"/home/me/.config/Editor", "", "Preferences", 2 * MB, AppLeftover::Ownership::user},
        {"/home/me/.cache/Editor", "", "Caches", 310 * MB, AppLeftover::Ownership::user},
        {"/home/me/.local/share/Editor", "", "Application data", 45 * MB,
         AppLeftover::Ownership::user},
        {"/usr/lib/editor/helper", "", "Privileged helper", 1 * MB, AppLeftover::Ownership::system},
    };
    plan.kept = {{"~/Documents/Editor", "Your documents stay where they are"}};
    return plan;
}

} // namespace

BRAMWICK_SHOT(sheet_details, 780, 560) {
    auto* shots = withDownloads();
    auto* sheet = new DetailsSheet(*shots->store, shots->catalog[0], false);
    sheet->table()->selectRow(0);
    sheet->table()->selectAllItems();
    sheet->table()->setSelection(
        {"/home/me/Downloads/installer-2024.iso", "/home/me/Downloads/dataset.tar"});
    return sheet;
}

// With the keyboard in the table: two rows chosen, the current one, read with the arrows, not.
BRAMWICK_WINDOW_SHOT(sheet_details_keyboard, 780, 500) {
    auto* shots = withDownloads();
    auto* sheet = new DetailsSheet(*shots->store, shots->catalog[0], false);
    sheet->table()->setSelection(
        {"/home/me/Downloads/installer-2024.iso", "/home/me/Downloads/dataset.tar"});
    // NoUpdate moves the current row to the third without changing which rows are selected.
    sheet->table()->selectionModel()->setCurrentIndex(sheet->table()->model()->index(2, 0),
                                                      QItemSelectionModel::NoUpdate);
    shots::keyboardOn(sheet->table());
    // The sheet sits in the same sized dialog the other window shots use.
    return new SheetDialog(nullptr, sheet, {780, 500});
}

// With the keyboard on Clean Selected.
BRAMWICK_WINDOW_SHOT(sheet_details_keyboard_footer, 780, 500) {
    auto* shots = withDownloads();
    auto* sheet = new DetailsSheet(*shots->store, shots->catalog[0], false);
    sheet->table()->setSelection({"/home/me/Downloads/installer-2024.iso"});
    shots::keyboardOn(sheet->findChild<QPushButton*>("cleanSelected"));
    return new SheetDialog(nullptr, sheet, {780, 500});
}

// After a clean of which most failed: the banner lists five failures under its title, above the
// table, at the sheet's least size.
BRAMWICK_WINDOW_SHOT(sheet_details_failures, 780, 500) {
    auto* shots = withDownloads();
    // Set before the clean so its outcome has failures. Of the eight downloads, the first is
    // cleaned and the other seven fail, their reasons alternating.
    shots->cleanFails = true;
    auto cleaning = shots->store->clean(shots->catalog[0], shots->contents["downloads"]);
    SheetShotStore::settle();
    // In the dialog the program opens it in, which sizes the sheet.
    return new SheetDialog(nullptr, new DetailsSheet(*shots->store, shots->catalog[0], false),
                           {780, 500});
}

// While a clean of the category runs: the sheet's working overlay with its spinner.
BRAMWICK_WINDOW_SHOT(sheet_details_working, 780, 500) {
    auto* shots = withDownloads();
    // The clean's user work is parked in `held`, so the store still has a clean under way when the
    // sheet is built.
    shots->holdWork = true;
    auto cleaning = shots->store->clean(shots->catalog[0], {shots->contents["downloads"][0]});
    SheetShotStore::settle();
    return new SheetDialog(nullptr, new DetailsSheet(*shots->store, shots->catalog[0], false),
                           {780, 500});
}

// The catalog's longest name, with an "&", its long info and its advice, never scanned.
BRAMWICK_WINDOW_SHOT(sheet_details_empty, 780, 500) {
    auto* shots = shots::keptForTheRun(new SheetShotStore);
    auto passwords = fromCatalog("chrome-profile");
    shots->catalog = {passwords};
    // The category has no contents and no scan runs, so the sheet opens on a category never
    // scanned.
    return new SheetDialog(nullptr, new DetailsSheet(shots->start(), passwords, false), {780, 500});
}

// A clean of items of a category that is a backup's to keep: the card in red over the sheet, as
// Clean Selected opens it.
BRAMWICK_WINDOW_SHOT(confirm_card_dangerous, 780, 500) {
    auto* shots = shots::keptForTheRun(new SheetShotStore);
    auto checkouts = fromCatalog("codex-checkouts");
    shots->catalog = {checkouts};
    shots->contents["codex-checkouts"] = {
        file("/home/me/.codex/checkouts/bramwick-2025-11", 2 * GB, day(2)),
        file("/home/me/.codex/checkouts/website-redesign", 640 * MB, day(4))};
    auto& store = shots->start();
    auto scanning = store.scan(checkouts);
    SheetShotStore::settle();
    auto* sheet = new DetailsSheet(store, checkouts, false);
    sheet->table()->selectAllItems();
    // The zero-delay timer fires once the event loop runs after the dialog is built, so the card
    // opens over the sheet at its dialog size.
    QTimer::singleShot(0, sheet,
                       [sheet] { sheet->findChild<QPushButton*>("cleanSelected")->click(); });
    return new SheetDialog(nullptr, sheet, {780, 500});
}

BRAMWICK_SHOT(sheet_uninstall, 620, 520) {
    auto* shots = shots::keptForTheRun(new SheetShotStore);
    return new UninstallSheet(shots->start().uninstalls(), editorPlan());
}

// With the keyboard on the switch of the first leftover.
BRAMWICK_WINDOW_SHOT(sheet_uninstall_keyboard, 620, 520) {
    auto* shots = shots::keptForTheRun(new SheetShotStore);
    auto* sheet = new UninstallSheet(shots->start().uninstalls(), editorPlan());
    // The switch is found by an object name made of "leftover:" and the leftover's path.
    shots::keyboardOn(sheet->findChild<QCheckBox*>("leftover:/home/me/.config/Editor"));
    return new SheetDialog(nullptr, sheet, {620, 520});
}

// With the keyboard in the history's list, on its newest record.
BRAMWICK_WINDOW_SHOT(sheet_history_keyboard, 560, 440) {
    auto* sheet = new HistorySheet(*withHistory()->store);
    shots::keyboardOn(sheet->findChild<QWidget*>("historyList"));
    return new SheetDialog(nullptr, sheet, {560, 440});
}

// A move's folder dialog on a folder of three folders, with the keyboard in its list.
BRAMWICK_WINDOW_SHOT(folder_dialog_keyboard, 640, 420) {
    // Static so the folder outlives the dialog. mkpath succeeds on folders that already exist, so
    // building the shot again does no harm.
    static QTemporaryDir folder;
    for (const char* name : {"Backups", "Photos 2024", "Projects"})
        QDir(folder.path()).mkpath(QString::fromLatin1(name));
    auto* dialog = new FolderDialog;
    dialog->setWindowTitle(
        QStringLiteral("Items are copied here, then removed from this computer."));
    dialog->setAcceptLabel(QStringLiteral("Move Here"));
    dialog->setCreatesFolders(true);
    dialog->setFolder(folder.path().toStdString());
    shots::keyboardOn(dialog->findChild<QWidget*>("listView"));
    return dialog;
}

namespace {

// A Debian desktop with GNOME, made of fixture files: its /proc, /run and /etc under a root,
// its tools as empty scripts on the search path, and entries in the shots' home. The table is
// the program's own, read from it.
Maintenance::Probes shotSystem() {
    // Built once, on the first call. Later calls, and both maintenance lists below, reuse the same
    // root and files.
    static const std::string root = [] {
        auto* folder = shots::keptForTheRun(new QTemporaryDir);
        const std::string made = folder->path().toStdString();
        // Makes the parent folders first. A file that cannot be opened is skipped without an
        // error.
        auto write = [](const std::string& path, const std::string& contents) {
            QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
            QFile file(QString::fromStdString(path));
            if (file.open(QIODevice::WriteOnly))
                file.write(contents.data(), qint64(contents.size()));
        };
        for (const char* tool : {"apt-get", "unattended-upgrade", "journalctl", "logrotate",
                                 "update-desktop-database", "update-mime-database", "tracker3"}) {
            write(made + "/bin/" + tool, "#!/bin/sh\n");
            // Owner read and execute, so the scripts count as runnable tools when looked up on the
            // search path below.
            QFile::setPermissions(QString::fromStdString(made + "/bin/" + tool),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        write(made + "/etc/apt/apt.conf.d/20auto-upgrades",
              "APT::Periodic::Update-Package-Lists \"1\";\nAPT::Periodic::Unattended-Upgrade "
              "\"1\";\n");
        write(made + "/sys/module/apparmor/parameters/enabled", "Y\n");
        write(made + "/proc/meminfo", "MemTotal: 16000000 kB\nBuffers: 412000 kB\n"
                                      "Cached: 5860000 kB\nShmem: 640000 kB\nDirty: 2400 kB\n"
                                      "SReclaimable: 390000 kB\n");
        write(made + "/proc/self/mountinfo", "22 1 8:2 / / rw,relatime - ext4 /dev/nvme0n1p2 rw\n");
        write(made + "/etc/logrotate.conf", "weekly\ncompress\n");
        write(made + "/run/systemd/journal/socket", "");
        write(made + "/usr/libexec/tracker3/reset", "");
        write(made + "/var/log/journal/4f1c/system.journal", std::string(2'000'000, 'j'));
        write(made + "/var/log/syslog.2.gz", std::string(300'000, 'o'));
        // These entries go into the program's home rather than under the root.
        const std::string home = Edition::home();
        for (const char* entry : {"notes", "editor", "player"})
            write(home + "/.local/share/applications/" + entry + ".desktop", "[Desktop Entry]\n");
        write(home + "/.cache/tracker3/files/meta.db", std::string(900'000, 'i'));
        return made;
    }();
    Maintenance::Probes probes;
    probes.root = root;
    probes.searchPath = root + "/bin";
    // Every command the tasks run reports success with no output.
    probes.runner = [](const std::vector<std::string>&, double) { return Shell::Result{0, ""}; };
    probes.applications = [] { return std::vector<RunningApplication>{}; };
    return probes;
}

MaintenanceSource shotMaintenance() {
    MaintenanceSource source;
    // Each call rebuilds the task list from the same fixture system.
    source.tasks = [] { return Maintenance::all(shotSystem()); };
    source.retired = [] { return Maintenance::retired(shotSystem()); };
    return source;
}

std::vector<MemoryUsers::Entry> shotMemoryUsers() {
    return std::vector<MemoryUsers::Entry>{
        {"org.mozilla.firefox",
         "Firefox",
         2'400 * MB,
         0,
         {1, 2, 3, 4, 5, 6, 7},
         "org.mozilla.firefox"},
        {"org.example.Editor", "Editor", 910 * MB, 0, {8, 9}, "org.example.Editor"},
        {Edition::appId, "Bramwick", 120 * MB, 0, {10}, std::string(Edition::appId)},
        {"systemd-journald", "systemd-journald", 64 * MB, 0, {11}, std::nullopt},
    };
}

MemoryProvider shotMemory() {
    MemoryProvider provider;
    // Showing succeeds for every entry, and quitting answers as "asked".
    provider.show = [](const MemoryUsers::Entry&) { return true; };
    provider.quit = [](const MemoryUsers::Entry&) { return MemoryUsers::QuitResult::asked(); };
    return provider;
}

} // namespace

BRAMWICK_SHOT(sheet_maintenance, 680, 720) {
    auto* shots = shots::keptForTheRun(new SheetShotStore);
    Store& store = shots->start();
    auto* sheet = new MaintenanceSheet(store.maintenance(), store, shotMaintenance());
    sheet->show(); // measured on show
    SheetShotStore::settle();
    return sheet;
}

BRAMWICK_SHOT(sheet_memory_users, 560, 520) {
    auto* shots = shots::keptForTheRun(new SheetShotStore);
    auto* sheet = new MemoryUsersSheet(shots->start().vitals(), shotMemory());
    sheet->show();
    SheetShotStore::settle();
    // Asks to quit the second entry, the editor, after the settle has filled the sheet's list.
    sheet->askToQuit(shotMemoryUsers()[1]);
    return sheet;
}

// The catalog's Unused Applications in its details sheet, the editor of its days open as a click
// on the number opens it.
BRAMWICK_WINDOW_SHOT(sheet_unused_days_editor, 780, 560) {
    auto* shots = shots::keptForTheRun(new SheetShotStore);
    auto apps = fromCatalog("applications");
    shots->catalog = {apps};
    ScanItem editor = file("/home/me/Applications/Editor.AppImage", 180 * MB, day(1));
    editor.name = "Editor";
    // Last used 200 days before the day it was modified, further back than the 180 days set below.
    // The game has no last-use time at all.
    editor.lastUsed = day(1) - std::chrono::days(200);
    ScanItem game = file("/home/me/.local/share/flatpak/app/org.example.Game", 2 * GB);
    game.name = "Game";
    shots->contents["applications"] = {editor, game};
    auto& store = shots->start();
    // Set before the scan so the scan and the summary start from 180 days.
    store.setUnusedAppDays(180);
    auto scanning = store.scan(apps);
    SheetShotStore::settle();
    auto* sheet = new DetailsSheet(store, apps, false);
    auto* summary = sheet->findChild<UnusedDaysSummary*>();
    // Clicked from a zero-delay timer so the editor opens once the dialog exists, the way a click
    // on the number opens it.
    QTimer::singleShot(
        0, summary, [summary] { summary->findChild<QPushButton*>("unusedDaysNumber")->click(); });
    return new SheetDialog(nullptr, sheet, {780, 500});
}

namespace {

// A sheet's dialog on the laptop screen, sized and placed there by itself.
QWidget* onSmallScreen(SheetDialog* dialog) {
    // Moved to 60 by 40 pixels inside the small screen's available area, leaving the dialog to
    // size itself there.
    QScreen* small = shots::smallScreen();
    dialog->setScreen(small);
    dialog->move(small->availableGeometry().topLeft() + QPoint(60, 40));
    return dialog;
}

} // namespace

// A folder of the user's with a long name, after a clean of files whose long names hold no
// space: the names wrap, the report scrolls inside its banner, the sheet stays on the screen.
BRAMWICK_WINDOW_SHOT(sheet_details_long_report, 0, 0) {
    auto* shots = shots::keptForTheRun(new SheetShotStore);
    const auto folder = CustomFolders::category(
        {"custom-shot",
         "/home/me/Conférence recordings & screenshots from the 2024 summit in Zürich, with the "
         "café & après-ski sessions",
         "Safe to Remove",
         {}});
    shots->catalog = {folder};
    // Six files, from 900 MB for the first down to 400 MB for the sixth, each dated a day later
    // than the one before.
    for (int i = 0; i < 6; ++i)
        shots->contents[folder.id].push_back(file(
            "/home/me/Conférence recordings/session-" + std::to_string(i + 1) +
                "_keynote-recording_2024-06-1" + std::to_string(i) +
                "_1080p_with-captions-and-slides_speaker-notes_final-final-v3_for-the-archive.mkv",
            (900 - 100 * i) * MB, day(i + 1)));
    // Of the six files cleaned below, only the first goes. The other five fail and fill the
    // report.
    shots->cleanFails = true;
    auto& store = shots->start();
    auto scanning = store.scan(folder);
    SheetShotStore::settle();
    // Cleans after the settle that follows the scan, so the report is about scanned items.
    auto cleaning = store.clean(folder, shots->contents[folder.id]);
    SheetShotStore::settle();
    return onSmallScreen(
        new SheetDialog(nullptr, new DetailsSheet(store, folder, false), {780, 500}));
}

// An application named with 140 characters, still running, whose leftovers lie deep.
BRAMWICK_WINDOW_SHOT(sheet_uninstall_long_name, 0, 0) {
    auto* shots = shots::keptForTheRun(new SheetShotStore);
    // A copy of the plan, so the long name and the deep path for the application data leftover
    // apply to this shot only.
    UninstallPlan plan = editorPlan();
    plan.app.name = "Advanced Visual Studio Code Insiders Edition with Remote Development, Live "
                    "Share & Jupyter Notebooks for the Whole Team (2024 Release, amd64)";
    plan.leftovers[2].id = "/home/me/.local/share/org.example.AdvancedVisualStudioCodeInsiders"
                           "EditionWithRemoteDevelopment/workspaceStorage/cache";
    return onSmallScreen(new SheetDialog(
        nullptr, new UninstallSheet(shots->start().uninstalls(), plan), {620, 460}));
}
