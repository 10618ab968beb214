// SPDX-License-Identifier: GPL-3.0-or-later
// The one state object of the windowed program: the categories with their scan state, the disk
// figures, the history, the banner report, and every long operation that changes them (scans,
// cleans, moves, Clean All Safe and the automatic clean). Three facets of it keep state of their
// own, each with its operations and its signals: the live vitals and the running processes
// (`vitals()`), uninstalling (`uninstalls()`) and maintenance (`maintenance()`).
//
// It lives on the thread of the windows. Each long operation is a coroutine: it sets its busy
// flags, hands the engine work to a worker pool and applies the result when it comes back
// through the event loop, so every change (and every change signal) happens on the store's
// thread. Views start an operation and may drop the returned task; it runs to its end anyway.
//
// The compiler we build with (GCC 12) mishandles temporaries of class type inside a co_await
// expression (they can be copied bitwise and destroyed twice). So every awaited task or job is
// made in a statement of its own and awaited by name: `auto scanning = scan(c); co_await
// scanning;`, never `co_await scan(c)`.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include "engine/catalog.h"
#include "engine/custom_folders.h"
#include "engine/folder_access.h"
#include "engine/level_overrides.h"
#include "platform/desktop_entry.h"
#include "store/item_list.h"
#include "store/messages.h"
#include "store/store_context.h"
#include "store/store_maintenance.h"
#include "store/store_services.h"
#include "store/store_uninstalls.h"
#include "store/store_values.h"
#include "store/store_vitals.h"
#include "store/work.h"

namespace bramwick {

namespace StoredLists {
struct RunUnderway;
struct Unreadable;
} // namespace StoredLists

// The facets work through the store's pools and report through its banner and its history, as
// its StoreContext.
class Store final : public QObject, private StoreContext {
    Q_OBJECT

  public:
    // The values the store publishes (store_values.h).
    using CategoryState = StoreValues::CategoryState;
    using Disk = StoreValues::Disk;
    using Report = StoreValues::Report;
    using AutoCleanRun = StoreValues::AutoCleanRun;

    static constexpr int fullScanWindow = 4; // categories measured at once in a full scan
    static constexpr int diskInterval = 60'000;
    static constexpr int autoCleanInterval = 300'000;
    static constexpr const char* trashId = Catalog::trashId;
    static constexpr const char* applicationsId = "applications";

    // Loads the levels, the folders and the history, reads the disk and the access, restores
    // the last automatic clean, starts a full scan on the next turn of the event loop when the
    // files can be read (or the user chose to go on without), and starts the disk and the
    // automatic-clean timers.
    explicit Store(StoreServices services, QObject* parent = nullptr);
    ~Store() override;

    // The parts of the store that keep state of their own, each with its signals. A view that
    // follows only one of them includes only its header.
    StoreVitals& vitals() { return vitals_; }
    const StoreVitals& vitals() const { return vitals_; }
    StoreUninstalls& uninstalls() { return uninstalls_; }
    const StoreUninstalls& uninstalls() const { return uninstalls_; }
    StoreMaintenance& maintenance() { return maintenance_; }
    const StoreMaintenance& maintenance() const { return maintenance_; }

    // Published state.
    const std::vector<CleanupCategory>& categories() const { return categories_; }
    const std::map<std::string, CategoryState>& states() const { return states_; }
    // The state of one category, or null before it was first scanned or cleaned.
    const CategoryState* state(std::string_view id) const;
    const std::optional<Disk>& disk() const { return disk_; }
    bool scanningAll() const { return scanningAll_; }
    const std::vector<CleanupRecord>& log() const { return log_; }
    // What could not be read of the stored history, or of the settings file that holds it, as
    // the history sheet says it; none when all of it was read.
    const std::optional<std::string>& historyProblem() const { return historyProblem_; }
    const std::optional<Report>& report() const { return report_; }
    void dismissReport();
    bool hasFullDiskAccess() const { return hasFullDiskAccess_; }
    void setHasFullDiskAccess(bool granted);
    // Asks the platform again whether the files can be read; changes nothing.
    bool probeFullDiskAccess() const { return services_.fullDiskAccess(); }
    // Why the files cannot be read, asked again now; none when they can.
    std::optional<HomeAccess::Problem> accessProblem() const;
    std::int64_t unusedAppDays() const { return unusedAppDays_; }
    // Below 1 counts as 1. Stores the days and filters the applications again, without a scan.
    void setUnusedAppDays(std::int64_t days);
    const ItemList& allApplications() const { return allApplications_; }
    // What a category lists now: its state's items, or with `everyApplication` for the
    // applications category (as the uninstaller shows it) every installed application; nothing
    // before its first scan.
    ItemList listed(const CleanupCategory& category, bool everyApplication = false) const;
    const std::optional<Date>& lastScan() const { return lastScan_; }
    bool cleaningAll() const { return cleaningAll_; }
    const std::set<std::string>& scannedThisPass() const { return scannedThisPass_; }
    bool autoCleaning() const { return autoCleaning_; }
    const std::optional<AutoCleanRun>& lastAutoClean() const { return lastAutoClean_; }
    const LevelOverrides::Overrides& levelOverrides() const { return levelOverrides_; }
    const std::vector<CustomFolder>& customFolders() const { return customFolders_; }

    // Computed on each read.
    // The sum of the items of the categories that Clean All Safe cleans: the total it shows is
    // the amount it takes.
    std::int64_t safeTotal() const;
    // The names of those the user moved to Safe to Remove or added there, holding something.
    std::vector<std::string> yoursInSafe() const;
    // What of the Trash Clean All Safe would empty (nothing when it does not take the Trash).
    StoreText::TrashContents trashInSafe() const;
    // What of the listed items Clean All Safe moves to the Trash instead of deleting: those of the
    // categories it takes that go to the Trash, less any that go by their own command, with the
    // names of the categories that hold any.
    StoreText::ToTrash toTrashInSafe() const;
    // The confirmation before Clean All Safe, as every card that asks for it says it: its total,
    // yours among it, what of the Trash it empties and what it moves to the Trash instead.
    std::string allSafeWarning() const;
    // Whether Clean All Safe takes a category: safe, and deleted outright, or moved to the Trash
    // or run as a command when the user put it in Safe to Remove.
    static bool cleanedByCleanAllSafe(const CleanupCategory& category);
    // The sum of a category's item sizes (its state's total); 0 without a state.
    std::int64_t total(std::string_view id) const;
    // A long operation runs: a full scan, Clean All Safe, an automatic clean, an uninstall, a
    // maintenance task or the clean of any category (a category only being scanned does not
    // count). The automatic clean waits while it holds.
    bool isBusy() const;
    // The program is ending (a signal or the user asked it to): the clean, move or uninstall
    // under way stops at its next item (Ending::request), records what it removed and sets its
    // report without measuring anything again (a measurement under way is given up, its result
    // dropped), and nothing new starts, not even a scan.
    void endWork();
    // A clean, move, Clean All Safe, automatic clean, uninstall or maintenance task is still
    // under way: what it did is not recorded yet. A clean's own record is written as its result
    // comes, before the categories are measured again.
    bool cleansUnderway() const;

    // Scans.
    QCoro::Task<> scanAll();
    // While held, no full scan starts: one asked for (by creation, or by the window as it opens)
    // starts on the turn after the release. A window opening at launch so draws its first frame
    // before the scan's threads start and take the processors and the memory map from it.
    void holdFirstScan();
    void releaseFirstScan();
    // The worker threads made now rather than by the first scan (the service's, when it has one).
    void prepareWorkers();
    QCoro::Task<> scan(CleanupCategory category);
    QCoro::Task<> rescan(SuggestedFolder folder);

    // Levels and folders.
    void rebuildCategories();
    void move(const std::vector<std::string>& ids, Level level);
    void moveBack(const std::string& id);
    void removeCustomFolder(const CleanupCategory& category);
    QCoro::Task<> addFolders(Level level);

    // Cleaning, moving and history. A clean or move does nothing for no items, or while another
    // clean, move or uninstall of the category still works on it (its rescan included).
    QCoro::Task<> clean(CleanupCategory category, std::vector<ScanItem> items);
    // Cleans those of `items` (what the user confirmed) that `listed` still holds: one that went
    // meanwhile (another clean took it) would be cleaned again and its bytes counted twice. What a
    // rescan found since is not added.
    QCoro::Task<> cleanStillListed(CleanupCategory category, std::vector<ScanItem> items,
                                   bool everyApplication = false);
    QCoro::Task<> move(CleanupCategory category, std::vector<ScanItem> items,
                       std::string destination);
    QCoro::Task<> cleanAllSafe();

    // The automatic clean.
    QCoro::Task<> checkAutoClean();
    QCoro::Task<> runAutomatic(std::string reason);
    void startAutoCleanTimer();
    bool autoCleanTimerActive() const { return autoCleanTimer_.isActive(); }

    // The disk, and the timers' work (tests call these directly instead of waiting). False when
    // the figures could not be read (the last ones stay).
    bool refreshDisk() override;
    QCoro::Task<> diskTick();
    QCoro::Task<> autoCleanTick();

    // Desktop actions.
    void relaunch();
    void openFullDiskAccessSettings();
    // The installed application that opens what a category's managing application manages:
    // the first of its desktop ids (then its bundle id, also a Flatpak's) whose entry the
    // desktop's menus offer; none when none is installed. The list asks at every refresh and a
    // lookup reads the menus' folders, so the answer is kept until the next full scan or
    // uninstall, or until `openApp` looks again.
    std::optional<DesktopEntry::Installed> managingApp(const ManagedBy& app) const;
    // Starts it; when none is installed, or it cannot be started, the report says so.
    void openApp(const ManagedBy& app);
    void reveal(const std::vector<ScanItem>& items) override;

  signals:
    void categoriesChanged();
    void statesChanged();
    // With the id of the category whose state changed (after statesChanged).
    void categoryStateChanged(const QString& id);
    void diskChanged();
    void scanningAllChanged();
    void logChanged();
    void reportChanged();
    void hasFullDiskAccessChanged();
    void unusedAppDaysChanged();
    void allApplicationsChanged();
    void lastScanChanged();
    void cleaningAllChanged();
    void scannedThisPassChanged();
    void autoCleaningChanged();
    void lastAutoCleanChanged();

  private:
    // The store as its facets see it.
    const StoreServices& services() const override { return services_; }
    const std::shared_ptr<StoreWork::Waits>& waits() const override { return waits_; }
    bool ending() const override { return ending_; }
    RunningApplications& applications() const override;
    void setReport(const StoreText::ReportText& text) override;
    void reportFailure(std::string_view title, std::exception_ptr failure) override;
    void record(const std::string& title, const std::string& detail) override;
    std::optional<std::int64_t> availableNow() override;
    std::int64_t gainSince(std::optional<std::int64_t> before) const override;
    QCoro::Task<> measureAgain(std::vector<std::string> ids, Cleaner::Outcome outcome) override;

    // co_await onBackgroundPool(job): the job's value, computed on the background pool.
    template <typename F> auto onBackgroundPool(F job) {
        return StoreWork::run(waits_, services_.backgroundWork, std::move(job));
    }

    // What the store keeps of each category's work beyond its published state.
    struct CategoryWork {
        int scansOut = 0; // measuring now: the state shows scanning while any is
        // Bumped as a clean, move or uninstall that changed the category's files ends, before
        // its rescan: a measurement begun before may list what the change removed.
        std::uint64_t changes = 0;
        std::uint64_t listedAt = 0; // `changes` when the listed items began to be measured
    };

    CategoryState& stateFor(const std::string& id);
    // The caller changed the category's files and rescans it now: nothing measured before may
    // be listed after that rescan.
    void outdateListing(const std::string& id);
    // Another clean, move or uninstall owns the category: it is deleting, or its rescan is still
    // out. That one rescans and records the category; a second clean taking what it lists would
    // record the same bytes twice (the cleaner counts an item already gone as cleaned), and
    // whichever ended first would clear the cleaning flag while the other still deletes.
    bool cleanUnderway(const std::string& id) const;
    // True, with a report saying nothing was done, when a clean or move the user asked for must
    // wait for the one underway.
    bool refusedWhileCleaning(const CleanupCategory& category);
    void publishState(const std::string& id);
    void setCleaning(const std::string& id, bool cleaning);
    // The busy flag of a category's clean or move.
    BusyFlag cleaningFlag(const std::string& id);
    Notifier& notifier() const;
    // The free space now; none while the volume's figures were never read.
    std::optional<std::int64_t> available() const;
    QCoro::Task<> scanEveryCategory();
    QCoro::Task<> cleanEverySafeCategory();
    QCoro::Task<> cleanAutomatically(std::string reason);
    QCoro::Task<> scanInWindow(CleanupCategory category, int* active, StoreWork::Wakeup* slot);
    QCoro::Task<> finish(CleanupCategory category, Cleaner::Outcome outcome, std::string verb,
                         bool wentToTrash, std::optional<std::int64_t> before);
    // A clean, move or uninstall just worked on the outcome's items: every category but those
    // of `measured` whose list holds one of them, a file or folder inside one or a folder around
    // one (Large Files and Downloads Folder both list a download), is outdated now, so that no
    // measurement begun before the change is listed after it, and returned for the caller to
    // measure again.
    std::vector<CleanupCategory> outdateListingsOf(const Cleaner::Outcome& outcome,
                                                   const std::set<std::string>& measured);
    QCoro::Task<> scanEach(std::vector<CleanupCategory> categories);
    // At the end of a run of cleans, the Trash measured again when any of them moved items to it.
    // Only then: the run may have emptied the Trash itself, from what it listed when the user
    // confirmed, and must not take what the run put there.
    QCoro::Task<> rescanTrashAfterRun(bool wentToTrash);
    // What sets Clean All Safe and the automatic clean apart while they clean their categories
    // (cleanInTurn).
    struct CategoryTurns {
        // Each category is measured again just before it is cleaned.
        bool measureFirst = false;
        // Cleaned on the background pool, not the user's.
        bool background = false;
        // Told each category's items just before they are cleaned: the run saves its progress.
        std::function<void(const CleanupCategory&, const std::vector<ScanItem>&)> starting;
        // Told what each category's clean did: the run counts it.
        std::function<void(const CleanupCategory&, const Cleaner::Outcome&)> cleaned;
    };
    // Cleans what each of `categories` lists, one after the other, and measures each cleaned one
    // again with every category that listed one of its items; then the Trash (when anything went
    // there) and the disk. Stops when the program is ending: true when that left a category
    // unreached.
    QCoro::Task<bool> cleanInTurn(std::vector<CleanupCategory> categories, CategoryTurns turns);
    // Cleans the items the category's state lists now, on the user pool or the background one;
    // none when it lists nothing. `starting` is told the items just before they are cleaned.
    QCoro::Task<std::optional<Cleaner::Outcome>>
    cleanWhatIsListed(CleanupCategory category, bool background,
                      std::function<void(const std::vector<ScanItem>&)> starting = {});
    // Adds the record of a run that kept its progress (recordProgress) under `id`, in its place.
    void recordRun(const std::string& title, const std::string& detail, std::string id);
    // Clean All Safe or the automatic clean is about to clean `category`'s `items`: the run's
    // record as it stands is saved apart, with what it is made of and the items, so that a run
    // killed before its end still leaves one record of what it removed, the category it was in
    // the middle of included (measured again at the next start).
    void recordProgress(const std::string& id, const StoreText::RunSoFar& soFar,
                        std::optional<std::int64_t> gain, const CleanupCategory& category,
                        const std::vector<ScanItem>& items);
    // Saves the history's newest record.
    void saveNewestRecord();
    // Adds to the history the record a run killed before its end kept (recordProgress), counting
    // what is gone of the category it was cleaning once that is measured (on the user pool).
    void takeInRunUnderway();
    QCoro::Task<> takeInMeasuredRun(StoredLists::RunUnderway run);
    void takeInRun(const CleanupRecord& record);
    // How a background write of the settings (the history) went: none when it succeeded.
    void historyWritten(const std::optional<std::string>& problem);
    void saveLevels();
    // Takes out of another category's items what is, holds or lies in a folder the user added:
    // only that folder's own category cleans it, and only when asked.
    void leaveOutCustomFolders(const std::string& id, std::vector<ScanItem>& items) const;
    const CleanupCategory* findCategory(std::string_view id) const;

    StoreServices services_;
    std::shared_ptr<StoreWork::Waits> waits_;
    StoreVitals vitals_{*this};
    StoreUninstalls uninstalls_{*this};
    StoreMaintenance maintenance_{*this};

    std::vector<CleanupCategory> categories_;
    LevelOverrides::Overrides levelOverrides_;
    std::vector<CustomFolder> customFolders_;
    std::map<std::string, CategoryState> states_;
    // managingApp's answers by the ids looked up.
    mutable std::map<std::vector<std::string>, std::optional<DesktopEntry::Installed>>
        managingApps_;
    std::map<std::string, CategoryWork> work_;
    std::optional<Disk> disk_;
    bool scanningAll_ = false;
    bool firstScanWanted_ = false;
    bool firstScanHeld_ = false;
    std::vector<CleanupRecord> log_;
    std::optional<std::string> historyProblem_;
    std::optional<Report> report_;
    bool hasFullDiskAccess_ = true;
    std::int64_t unusedAppDays_ = 100;
    ItemList allApplications_;
    std::optional<Date> lastScan_;
    bool cleaningAll_ = false;
    bool ending_ = false;
    QTimer diskTimer_;
    std::set<std::string> scannedThisPass_;
    QTimer autoCleanTimer_;
    bool autoCleaning_ = false;
    std::optional<AutoCleanRun> lastAutoClean_;
    // Why the last background write of the history failed, until one succeeds.
    std::optional<std::string> historyUnsaved_;

    // Stored values that could not be read, kept aside before their key is written again.
    std::unique_ptr<StoredLists::Unreadable> unreadable_;
};

} // namespace bramwick
