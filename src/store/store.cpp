// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/store.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "base/edition.h"
#include "base/ending.h"
#include "base/text.h"
#include "engine/auto_clean.h"
#include "engine/catalog.h"
#include "engine/settings_keys.h"
#include "platform/settings.h"
#include "store/settings_watch.h"
#include "store/stored_lists.h"
#include "store/to_qstring.h"
#include "store/work_answers.h"

namespace bramwick {

Store::Store(StoreServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), waits_(std::make_shared<StoreWork::Waits>()),
      unreadable_(std::make_unique<StoredLists::Unreadable>()) {
    if (!services_.settings) services_.settings = &Settings::standard();
    Settings& settings = *services_.settings;

    categories_ = services_.catalog();
    auto overrides = StoredLists::levelOverrides(settings);
    levelOverrides_ = std::move(overrides.value);
    unreadable_->levelOverrides = std::move(overrides.unreadable);
    auto folders = StoredLists::customFolders(settings);
    customFolders_ = std::move(folders.value);
    unreadable_->customFolders = std::move(folders.unreadable);
    unusedAppDays_ = Catalog::unusedAppDays(settings);

    auto history = StoredLists::history(settings);
    log_ = std::move(history.value);
    unreadable_->history = std::move(history.unreadable);
    historyProblem_ = StoreText::historyProblem(settings.loadProblem(), history.problem);
    takeInRunUnderway();

    rebuildCategories();
    refreshDisk();
    setHasFullDiskAccess(services_.fullDiskAccess());
    if (auto last = AutoClean::lastRun(settings))
        lastAutoClean_ = AutoCleanRun{*last, AutoClean::lastFreed(settings)};
    // Defaults stand in for everything the user set: say so rather than show them silently.
    if (auto problem = settings.loadProblem())
        setReport(StoreText::unreadableSettingsReport(*problem));

    // The first scan starts once creation is over and the event loop is free.
    firstScanWanted_ =
        hasFullDiskAccess_ || settings.boolean(SettingsKeys::skippedFullDiskAccess).value_or(false);
    releaseFirstScan();

    // The history is written in the background (StoredLists::addToHistory): how each write went
    // comes from the writer's thread, and is taken on the store's.
    // Only ever from the writer's thread, so never while this object is going.
    connect(new SettingsWatch(settings, this), &SettingsWatch::written, this,
            [this](const std::optional<std::string>& problem) { historyWritten(problem); });

    connect(&uninstalls_, &StoreUninstalls::uninstallingChanged, this,
            [this] { managingApps_.clear(); });

    diskTimer_.setInterval(diskInterval);
    connect(&diskTimer_, &QTimer::timeout, this, [this] { diskTick(); });
    diskTimer_.start();
    autoCleanTimer_.setInterval(autoCleanInterval);
    connect(&autoCleanTimer_, &QTimer::timeout, this, [this] { autoCleanTick(); });
    startAutoCleanTimer();
}

Store::~Store() {
    // Work still out on the pools finds no one to hand its result to.
    waits_->close();
}

// State helpers

const Store::CategoryState* Store::state(std::string_view id) const {
    auto found = states_.find(std::string(id));
    return found == states_.end() ? nullptr : &found->second;
}

Store::CategoryState& Store::stateFor(const std::string& id) {
    return states_[id];
}

void Store::outdateListing(const std::string& id) {
    ++work_[id].changes;
}

bool Store::cleanUnderway(const std::string& id) const {
    if (const CategoryState* current = state(id); current && current->cleaning) return true;
    const auto work = work_.find(id);
    return work != work_.end() && work->second.listedAt != work->second.changes;
}

bool Store::refusedWhileCleaning(const CleanupCategory& category) {
    if (!cleanUnderway(category.id)) return false;
    // Another clean of it is deleting or measuring again: what it lists is about to change.
    setReport(StoreText::busyReport(category.name));
    return true;
}

void Store::publishState(const std::string& id) {
    // Every change of a state comes through here: its total is summed here, once.
    if (auto changed = states_.find(id); changed != states_.end())
        changed->second.total = StoreText::totalSize(changed->second.items);
    emit statesChanged();
    emit categoryStateChanged(toQString(id));
}

void Store::setCleaning(const std::string& id, bool cleaning) {
    stateFor(id).cleaning = cleaning;
    publishState(id);
}

BusyFlag Store::cleaningFlag(const std::string& id) {
    return [this, id](bool raised) { setCleaning(id, raised); };
}

void Store::setReport(const StoreText::ReportText& text) {
    const StoreText::ReportText shown =
        historyUnsaved_ ? StoreText::withUnsavedHistory(text, *historyUnsaved_) : text;
    report_ = Report{Text::newUuid(), shown.title, shown.message, shown.hasFailures};
    emit reportChanged();
}

void Store::reportFailure(std::string_view title, std::exception_ptr failure) {
    std::string what;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
    }
    setReport(StoreText::failedReport(title, what));
}

void Store::dismissReport() {
    report_.reset();
    emit reportChanged();
}

void Store::setHasFullDiskAccess(bool granted) {
    if (granted == hasFullDiskAccess_) return;
    hasFullDiskAccess_ = granted;
    emit hasFullDiskAccessChanged();
}

std::optional<std::int64_t> Store::available() const {
    if (!disk_) return std::nullopt;
    return disk_->available;
}

std::optional<std::int64_t> Store::availableNow() {
    if (!refreshDisk()) return std::nullopt;
    return available();
}

std::int64_t Store::gainSince(std::optional<std::int64_t> before) const {
    auto after = available();
    return before && after ? StoreText::subtract(*after, *before) : 0;
}

RunningApplications& Store::applications() const {
    return services_.applications ? *services_.applications : RunningApplications::system();
}

Notifier& Store::notifier() const {
    return services_.notifier ? *services_.notifier : Notifier::system();
}

const CleanupCategory* Store::findCategory(std::string_view id) const {
    auto found = std::find_if(categories_.begin(), categories_.end(),
                              [&](const CleanupCategory& category) { return category.id == id; });
    return found == categories_.end() ? nullptr : &*found;
}

std::int64_t Store::total(std::string_view id) const {
    const CategoryState* found = state(id);
    return found ? found->total : 0;
}

void Store::endWork() {
    ending_ = true;
    Ending::request();
    // A measurement can outlast the few seconds the program has left, and what a clean removed
    // is recorded without one: the runs waiting for one go on to their record now.
    waits_->giveUp();
}

bool Store::cleansUnderway() const {
    return cleaningAll_ || autoCleaning_ || uninstalls_.uninstalling() ||
           maintenance_.runningTask() ||
           std::any_of(states_.begin(), states_.end(),
                       [](const auto& entry) { return entry.second.cleaning; });
}

bool Store::isBusy() const {
    return scanningAll_ || cleaningAll_ || autoCleaning_ || uninstalls_.uninstalling() ||
           maintenance_.runningTask() ||
           std::any_of(states_.begin(), states_.end(),
                       [](const auto& entry) { return entry.second.cleaning; });
}

// Disk and timers

bool Store::refreshDisk() {
    auto figures = services_.diskFigures();
    if (!figures) return false; // the last figures stay
    figures->availableIncludingPurgeable =
        std::max(figures->availableIncludingPurgeable, figures->available);
    disk_ = *figures;
    emit diskChanged();
    return true;
}

void Store::startAutoCleanTimer() {
    if (!autoCleanTimer_.isActive()) autoCleanTimer_.start();
}

QCoro::Task<> Store::diskTick() {
    refreshDisk();
    auto checking = checkAutoClean();
    co_await checking;
}

QCoro::Task<> Store::autoCleanTick() {
    auto checking = checkAutoClean();
    co_await checking;
}

// Scans

void Store::prepareWorkers() {
    if (services_.prepareWorkers) services_.prepareWorkers();
}

void Store::holdFirstScan() {
    firstScanHeld_ = true;
}

void Store::releaseFirstScan() {
    firstScanHeld_ = false;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (firstScanHeld_ || !firstScanWanted_) return;
            scanAll();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> Store::scanAll() {
    if (firstScanHeld_) {
        firstScanWanted_ = true; // starts when released
        co_return;
    }
    firstScanWanted_ = false; // any full scan is the first one
    if (scanningAll_) co_return;
    managingApps_.clear(); // applications installed or removed since are found again
    scannedThisPass_.clear();
    emit scannedThisPassChanged();
    auto scanning = operation(
        "Scan",
        [this](bool raised) {
            scanningAll_ = raised;
            emit scanningAllChanged();
        },
        [this](StoreWork::ClearOnExit&) { return scanEveryCategory(); });
    co_await scanning;
}

QCoro::Task<> Store::scanEveryCategory() {
    setHasFullDiskAccess(services_.fullDiskAccess());

    // Categories added or moved during the pass wait for the next one.
    const std::vector<CleanupCategory> pass = categories_;
    int active = 0;
    StoreWork::Wakeup slotFreed(*waits_);
    for (const auto& category : pass) {
        while (active >= fullScanWindow)
            co_await slotFreed.wait();
        ++active;
        scanInWindow(category, &active, &slotFreed);
    }
    while (active > 0)
        co_await slotFreed.wait();

    refreshDisk();
    auto refreshing = vitals_.refreshRunning();
    co_await refreshing;
    lastScan_ = services_.now();
    emit lastScanChanged();
}

QCoro::Task<> Store::scanInWindow(CleanupCategory category, int* active,
                                  StoreWork::Wakeup* slotFreed) {
    auto scanning = scan(category);
    co_await scanning;
    scannedThisPass_.insert(category.id);
    emit scannedThisPassChanged();
    --*active;
    // The full scan may run on (and even end) inside this call: touch nothing of it after.
    slotFreed->notify();
}

QCoro::Task<> Store::scan(CleanupCategory category) {
    if (ending_) co_return;
    const std::string id = category.id;
    const std::uint64_t measuredAt = work_[id].changes;
    ++work_[id].scansOut;
    stateFor(id).scanning = true;
    publishState(id);
    // A failed measure keeps what the category listed before, unless a clean has ended since;
    // the report says why. Another scan of the category still out keeps it scanning.
    auto scanning = clearOnExit([this, id] {
        CategoryWork& work = work_[id];
        work.scansOut = std::max(work.scansOut - 1, 0);
        stateFor(id).scanning = work.scansOut > 0;
        publishState(id);
    });
    auto itemsWork = onUserPool([measure = services_.items, category] { return measure(category); },
                                StoreWork::Patience::untilGivenUp);
    auto measuring = StoreWork::attempt(std::move(itemsWork));
    auto measured = co_await measuring;
    if (measured.gaveUp()) co_return; // the program is ending: what is listed stays as it is
    if (!measured.value) {
        // What was listed before a clean ended may hold what it removed: nothing stays listed,
        // so no total counts it and no clean takes it, until a scan succeeds.
        if (const CategoryWork& work = work_[id]; work.listedAt != work.changes)
            stateFor(id).items = {};
        reportFailure(category.name, measured.failure);
        co_return;
    }
    std::vector<ScanItem> items = std::move(*measured.value);
    // A clean ended while this measured, so it may list what the clean removed: the rescan that
    // followed the clean lists the category. Two scans of unchanged files may still overlap; the
    // one that ends last is listed.
    if (work_[id].changes != measuredAt) co_return;

    // A clean may have started or ended meanwhile: its flag and message stay as they are now.
    CategoryState next;
    if (const CategoryState* current = state(id)) {
        next.cleaning = current->cleaning;
        next.message = current->message;
    }
    if (id == applicationsId) {
        allApplications_ = items;
        emit allApplicationsChanged();
        items = services_.unusedApplications(allApplications_, unusedAppDays_);
    }
    leaveOutCustomFolders(id, items);
    next.items = std::move(items);
    next.scanned = true;
    states_[id] = std::move(next);
    work_[id].listedAt = measuredAt;
    scanning.now();
}

QCoro::Task<> Store::rescan(SuggestedFolder folder) {
    const std::vector<CleanupCategory> list = categories_;
    for (const auto& category : list) {
        bool needs = category.needsFolder == folder.id;
        bool widened = std::find(category.widenedBy.begin(), category.widenedBy.end(), folder.id) !=
                       category.widenedBy.end();
        if (needs || widened) {
            auto scanning = scan(category);
            co_await scanning;
        }
    }
    refreshDisk();
}

void Store::setUnusedAppDays(std::int64_t days) {
    unusedAppDays_ = std::max<std::int64_t>(days, 1);
    emit unusedAppDaysChanged();
    // The store's writes go in the background in the window: how one went is told to those
    // following the writes (the windows' save notices, historyWritten), not returned here.
    (void)services_.settings->set(SettingsKeys::unusedAppDays, unusedAppDays_);
    auto found = states_.find(applicationsId);
    if (found == states_.end() || !found->second.scanned) return;
    auto unused = services_.unusedApplications(allApplications_, unusedAppDays_);
    leaveOutCustomFolders(applicationsId, unused);
    found->second.items = std::move(unused);
    publishState(applicationsId);
}

// Levels and folders

void Store::rebuildCategories() {
    std::vector<CleanupCategory> list;
    for (CleanupCategory row : services_.catalog()) {
        auto override_ = levelOverrides_.find(row.id);
        if (row.action.kind != CleanAction::Kind::reviewOnly &&
            override_ != levelOverrides_.end()) {
            auto risk = riskForLevel(override_->second); // none for Protected: ignored
            if (risk && *risk != row.risk) {
                row.movedFrom = levelForRisk(row.risk);
                row.risk = *risk;
            }
        }
        list.push_back(std::move(row));
    }
    for (const auto& folder : customFolders_)
        list.push_back(CustomFolders::category(folder));
    categories_ = std::move(list);
    emit categoriesChanged();
}

void Store::leaveOutCustomFolders(const std::string& id, std::vector<ScanItem>& items) const {
    // Every folder but the category's own: one added inside another added folder is left out
    // of the outer one too.
    std::vector<CustomFolder> others;
    for (const auto& folder : customFolders_)
        if (folder.id != id) others.push_back(folder);
    if (others.empty()) return;
    std::unordered_map<std::string, std::optional<std::string>> parents;
    std::erase_if(items, [&](const ScanItem& item) {
        return CustomFolders::touches(item.url, others, parents);
    });
}

void Store::saveLevels() {
    Settings& settings = *services_.settings;
    // A value that could not be read is copied aside first; if even that fails, it is not
    // written over.
    if (!StoredLists::keepAside(settings, SettingsKeys::levelOverrides,
                                unreadable_->levelOverrides))
        (void)LevelOverrides::save(levelOverrides_, settings); // told as in setUnusedAppDays
    if (!StoredLists::keepAside(settings, SettingsKeys::customFolders, unreadable_->customFolders))
        (void)CustomFolders::save(customFolders_, settings); // told as in setUnusedAppDays
}

void Store::move(const std::vector<std::string>& ids, Level level) {
    auto risk = riskForLevel(level);
    if (!risk) return; // nothing is ever moved to Protected
    const auto catalog = services_.catalog();
    for (const auto& id : ids) {
        auto folder = std::find_if(customFolders_.begin(), customFolders_.end(),
                                   [&](const CustomFolder& f) { return f.id == id; });
        if (folder != customFolders_.end()) {
            folder->level = std::string(Levels::rawValue(level));
            continue;
        }
        auto row = std::find_if(catalog.begin(), catalog.end(),
                                [&](const CleanupCategory& c) { return c.id == id; });
        if (row == catalog.end() || row->action.kind == CleanAction::Kind::reviewOnly) continue;
        if (row->risk == *risk)
            levelOverrides_.erase(id);
        else
            levelOverrides_[id] = level;
    }
    saveLevels();
    rebuildCategories();
}

void Store::moveBack(const std::string& id) {
    levelOverrides_.erase(id);
    Settings& settings = *services_.settings;
    if (!StoredLists::keepAside(settings, SettingsKeys::levelOverrides,
                                unreadable_->levelOverrides))
        (void)LevelOverrides::save(levelOverrides_, settings); // told as in setUnusedAppDays
    rebuildCategories();
}

void Store::removeCustomFolder(const CleanupCategory& category) {
    auto matches = [&](const CustomFolder& folder) { return folder.id == category.id; };
    if (std::none_of(customFolders_.begin(), customFolders_.end(), matches)) return;
    std::erase_if(customFolders_, matches);
    Settings& settings = *services_.settings;
    if (!StoredLists::keepAside(settings, SettingsKeys::customFolders, unreadable_->customFolders))
        (void)CustomFolders::save(customFolders_, settings); // told as in setUnusedAppDays
    if (states_.erase(category.id)) publishState(category.id);
    rebuildCategories();
}

QCoro::Task<> Store::addFolders(Level level) {
    auto chosenWork = StoreWork::reply<std::vector<std::string>>(
        waits_, [choose = services_.chooseFolders,
                 level](std::function<void(std::vector<std::string>)> done) {
            choose(level, std::move(done));
        });
    auto chosen = co_await chosenWork;
    if (chosen.empty()) co_return;

    auto choice = CustomFolders::choose(level, customFolders_, chosen);
    if (!choice.refusedNames.empty())
        services_.alert(CustomFolders::refusedMessage(choice.refusedNames),
                        CustomFolders::refusedInformation);
    if (choice.added.empty()) co_return;

    customFolders_.insert(customFolders_.end(), choice.added.begin(), choice.added.end());
    Settings& settings = *services_.settings;
    if (!StoredLists::keepAside(settings, SettingsKeys::customFolders, unreadable_->customFolders))
        (void)CustomFolders::save(customFolders_, settings); // told as in setUnusedAppDays
    rebuildCategories();
    // What the other categories listed in the new folders leaves their lists at once, before a
    // clean of theirs could take it.
    for (auto& [id, state] : states_) {
        std::vector<ScanItem> items = state.items;
        leaveOutCustomFolders(id, items);
        if (items.size() == state.items.size()) continue;
        state.items = std::move(items);
        publishState(id);
    }
    for (const auto& folder : choice.added) {
        auto scanning = scan(CustomFolders::category(folder));
        co_await scanning;
    }
}

// History

void Store::record(const std::string& title, const std::string& detail) {
    log_.insert(log_.begin(), CleanupRecord{Text::newUuid(), services_.now(), title, detail});
    emit logChanged();
    saveNewestRecord();
}

void Store::recordRun(const std::string& title, const std::string& detail, std::string id) {
    log_.insert(log_.begin(), CleanupRecord{std::move(id), services_.now(), title, detail});
    emit logChanged();
    saveNewestRecord();
    StoredLists::endRunUnderway(*services_.settings);
}

void Store::saveNewestRecord() {
    // A failed save keeps the record queued; the next save writes it too. What could not be read
    // of the stored history leaves it only once it is kept aside.
    Settings& settings = *services_.settings;
    const bool hadUnreadable = unreadable_->history.has_value();
    if (!StoredLists::keepAside(settings, SettingsKeys::history, unreadable_->history) &&
        hadUnreadable)
        StoredLists::dropUnreadableHistory(settings);
    StoredLists::addToHistory(log_.front(), settings);
}

void Store::takeInRunUnderway() {
    // A run killed before its end left its record as it stood: it joins the history, once.
    Settings& settings = *services_.settings;
    if (!settings.contains(SettingsKeys::runUnderway)) return;
    auto run = StoredLists::runUnderway(settings);
    if (run && !run->reached.empty() && services_.sizesNow) {
        // What is gone of the category it was cleaning is measured first, off this thread.
        takeInMeasuredRun(std::move(*run));
        return;
    }
    if (run) takeInRun(run->record);
    StoredLists::endRunUnderway(settings);
}

QCoro::Task<> Store::takeInMeasuredRun(StoredLists::RunUnderway run) {
    std::vector<std::string> paths;
    for (const auto& item : run.reached)
        paths.push_back(item.path);
    auto measuring = onUserPool([sizesNow = services_.sizesNow, paths] { return sizesNow(paths); });
    const std::vector<std::optional<std::int64_t>> left = co_await measuring;
    StoreText::RunSoFar soFar = *run.soFar;
    bool anyGone = false;
    for (std::size_t i = 0; i < run.reached.size() && i < left.size(); ++i) {
        if (!left[i]) continue; // not known to be gone
        const StoredLists::ReachedItem& item = run.reached[i];
        // An item goes to the Trash whole, by one rename; a deleted one may be gone in part.
        const std::int64_t gone =
            std::max<std::int64_t>(StoreText::subtract(item.size, *left[i]), 0);
        if (gone == 0 || (item.toTrash && *left[i] > 0)) continue;
        anyGone = true;
        if (item.toTrash) {
            ++soFar.trashed.items;
            soFar.trashed.size = StoreText::add(soFar.trashed.size, item.size);
        } else {
            soFar.freed = StoreText::add(soFar.freed, gone);
        }
    }
    if (anyGone) {
        // The drive's change since the run began is not known: the record does not say it.
        auto words = StoreText::runRecord(soFar, std::nullopt);
        run.record.title = words.title;
        run.record.detail = StoreText::unfinishedDetail(words.detail, run.reachedName);
    }
    takeInRun(run.record);
    // A run started since then keeps its own.
    Settings& settings = *services_.settings;
    if (auto now = StoredLists::runUnderway(settings); now && now->record.id == run.record.id)
        StoredLists::endRunUnderway(settings);
}

void Store::takeInRun(const CleanupRecord& record) {
    if (std::any_of(log_.begin(), log_.end(),
                    [&](const CleanupRecord& kept) { return kept.id == record.id; }))
        return;
    log_.insert(log_.begin(), record);
    emit logChanged();
    saveNewestRecord();
}

void Store::recordProgress(const std::string& id, const StoreText::RunSoFar& soFar,
                           std::optional<std::int64_t> gain, const CleanupCategory& category,
                           const std::vector<ScanItem>& items) {
    auto words = StoreText::runRecord(soFar, gain);
    StoredLists::RunUnderway run{
        CleanupRecord{id, services_.now(), words.title, StoreText::unfinishedDetail(words.detail)},
        soFar,
        category.name,
        {}};
    for (const ScanItem& item : items)
        run.reached.push_back({item.url, item.size,
                               category.action.kind == CleanAction::Kind::trash && !item.command});
    StoredLists::keepRunUnderway(run, *services_.settings);
}

void Store::historyWritten(const std::optional<std::string>& problem) {
    const bool newlyUnsaved = problem && !historyUnsaved_;
    historyUnsaved_ = problem;
    if (!newlyUnsaved) return;
    // The report on screen says so too; with none, one of its own.
    setReport(report_
                  ? StoreText::ReportText{report_->title, report_->message, report_->hasFailures}
                  : StoreText::ReportText{"History not saved", "", true});
}

// Desktop actions

void Store::relaunch() {
    services_.relaunch();
    services_.quitApplication();
}

std::optional<HomeAccess::Problem> Store::accessProblem() const {
    if (services_.accessProblem) return services_.accessProblem();
    if (services_.fullDiskAccess()) return std::nullopt;
    return HomeAccess::Problem{
        .folder = Edition::home(), .reason = "Permission denied", .error = EACCES};
}

void Store::openFullDiskAccessSettings() {
    services_.openFullDiskAccessSettings();
}

namespace {

std::vector<std::string> managingIds(const ManagedBy& app) {
    std::vector<std::string> ids = app.desktopIDs;
    ids.push_back(app.bundleID);
    return ids;
}

} // namespace

std::optional<DesktopEntry::Installed> Store::managingApp(const ManagedBy& app) const {
    std::vector<std::string> ids = managingIds(app);
    if (auto kept = managingApps_.find(ids); kept != managingApps_.end()) return kept->second;
    auto installed = DesktopEntry::firstInstalled(ids);
    managingApps_.emplace(std::move(ids), installed);
    return installed;
}

void Store::openApp(const ManagedBy& app) {
    // What the user starts is looked up as the menus offer it now.
    managingApps_.erase(managingIds(app));
    auto installed = managingApp(app);
    if (!installed)
        setReport(StoreText::notInstalledReport(app));
    else if (!services_.openApp(installed->id))
        setReport(
            StoreText::notStartedReport(installed->name.empty() ? app.name : installed->name));
}

void Store::reveal(const std::vector<ScanItem>& items) {
    std::vector<std::string> paths;
    paths.reserve(items.size());
    for (const auto& item : items)
        paths.push_back(item.url);
    services_.reveal(paths);
}

} // namespace bramwick
