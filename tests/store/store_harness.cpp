// SPDX-License-Identifier: GPL-3.0-or-later
#include "store_harness.h"

#include <algorithm>

#include "engine/applications.h"
#include "platform/safe_delete.h"
#include "support/fixture.h"
#include "support/stored_settings.h"

namespace bramwick::test {

// Returns at once when an application object already exists, so any number of harnesses share one.
void ensureApplication() {
    if (QCoreApplication::instance()) return;
    // Static, because QCoreApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "store_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives as long as the process
}

// Four rounds deliver a chain of up to four events posted one from another; anything posted deeper
// stays queued.
void deliver() {
    // A delivery can post another (a coroutine finishing wakes its caller the same way).
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents();
}

// An index past the end is ignored.
void ManualExecutor::run(std::size_t index) {
    if (index >= jobs_.size()) return;
    // The job is moved out and erased before it runs, so a job that queues more jobs cannot
    // invalidate the one being run.
    StoreWork::Job job = std::move(jobs_[index]);
    jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(index));
    job();
    deliver();
}

// Also runs jobs queued by the jobs it runs, until the queue stays empty.
void ManualExecutor::runAll() {
    while (!jobs_.empty())
        run();
}

// The name is "Category " + id, which is why the tests expect report titles such as "Category
// caches".
CleanupCategory category(const std::string& id, Risk risk, CleanAction::Kind action) {
    CleanupCategory made;
    made.id = id;
    made.name = "Category " + id;
    made.risk = risk;
    made.action.kind = action;
    made.source.kind = Source::Kind::contents;
    return made;
}

// The id and url are both "/fixture/" + name, so sizesNow finds the item by its url.
ScanItem item(const std::string& name, std::int64_t size) {
    ScanItem made;
    made.id = "/fixture/" + name;
    made.url = made.id;
    made.name = name;
    made.size = size;
    return made;
}

StoreHarness::StoreHarness() {
    ensureApplication();
    folder = makeTemporaryFolder("store");
    settings = settingsAt(folder + "/settings.json");
}

// The settings are settled first, so no write is still aimed at the folder when it is removed.
StoreHarness::~StoreHarness() {
    if (settings) (void)settleSettings(*settings); // no write is under way while the folder goes
    removeTree(folder);
}

// Every lambda reads the harness's fields when it is called, so a test may change contents, access
// or disk after the store is built; they capture this, so the services must not outlive the
// harness.
StoreServices StoreHarness::services() {
    StoreServices s;
    s.userWork = user.executor();
    s.backgroundWork = background.executor();
    s.settings = settings.get();
    s.now = [this] { return now; };
    s.catalog = [this] { return catalog; };
    // operator[] gives an empty list, and adds it, for a category with nothing put in contents.
    s.items = [this](const CleanupCategory& c) {
        scans.push_back(c.id);
        return contents[c.id];
    };
    s.unusedApplications = [](const std::vector<ScanItem>& apps, std::int64_t days) {
        return Scanner::unusedApplications(apps, days);
    };
    // Names in failing fail with "It is in use", names in stoppedHalfway fail with the bytes
    // removed before the stop, and the rest are cleaned and erased from that category's contents.
    // With freesSpace set, cleaning a 10-byte item raises available from 100'000'000'000 to
    // 100'000'000'010.
    auto takeOut = [this](const std::vector<ScanItem>& items, const std::string& id) {
        Cleaner::Outcome outcome;
        for (const auto& it : items) {
            if (failing.contains(it.name)) {
                outcome.failures.push_back({it, "It is in use"});
                continue;
            }
            if (auto stopped = stoppedHalfway.find(it.name); stopped != stoppedHalfway.end()) {
                outcome.failures.push_back({it, SafeDelete::endingReason, stopped->second});
                continue;
            }
            outcome.cleaned.push_back(it);
            auto& left = contents[id];
            std::erase(left, it);
            if (freesSpace && disk) disk->available += it.size;
        }
        return outcome;
    };
    s.clean = [this, takeOut](const std::vector<ScanItem>& items, const CleanupCategory& c) {
        cleans.emplace_back(c.id, items);
        return takeOut(items, c.id);
    };
    s.move = [this, takeOut](const std::vector<ScanItem>& items, const std::string& folder) {
        moves.emplace_back(items, folder);
        // The items leave whichever category lists them.
        Cleaner::Outcome outcome;
        // The search runs once for each category, so an item listed in two categories is taken out
        // of both, and an item listed nowhere is neither cleaned nor failed.
        for (auto& [id, listed] : contents)
            for (const auto& it : items)
                if (std::find(listed.begin(), listed.end(), it) != listed.end()) {
                    auto part = takeOut({it}, id);
                    outcome.cleaned.insert(outcome.cleaned.end(), part.cleaned.begin(),
                                           part.cleaned.end());
                    outcome.failures.insert(outcome.failures.end(), part.failures.begin(),
                                            part.failures.end());
                }
        return outcome;
    };
    // An unreadable path gives no size, onDisk wins next, then the last item in contents with that
    // url; otherwise the size is 0.
    s.sizesNow = [this](const std::vector<std::string>& paths) {
        std::vector<std::optional<std::int64_t>> sizes;
        for (const auto& path : paths) {
            if (unreadable.count(path)) {
                sizes.emplace_back();
                continue;
            }
            std::int64_t size = 0;
            if (auto found = onDisk.find(path); found != onDisk.end())
                size = found->second;
            else
                for (const auto& [id, listed] : contents)
                    for (const auto& it : listed)
                        if (it.url == path) size = it.size;
            sizes.push_back(size);
        }
        return sizes;
    };
    s.runningSnapshot = [this] {
        ++snapshots;
        return snapshot;
    };
    // With no stop function set, every stop succeeds with code 0 and no output.
    s.stop = [this](const RunningItem& it) { return stop ? stop(it) : Shell::Result{0, ""}; };
    s.sampleVitals = [this](bool top) {
        samples.push_back(top);
        return reading;
    };
    // The bytes a task frees show on the disk only when the harness has disk figures.
    s.runMaintenance = [this](const MaintenanceTask&) {
        if (disk) disk->available += maintenanceFrees;
        return maintenance;
    };
    s.memoryUsers = [this](int limit) {
        return memoryUsers ? memoryUsers(limit) : std::vector<MemoryUsers::Entry>{};
    };
    s.diskFigures = [this] { return disk; };
    s.fullDiskAccess = [this] { return access; };
    s.applications = &applications;
    s.notifier = &notifier;
    s.reveal = [this](const std::vector<std::string>& paths) { revealed.push_back(paths); };
    s.openApp = [this](const std::string& id) {
        opened.push_back(id);
        return opens;
    };
    s.openFullDiskAccessSettings = [] {};
    s.relaunch = [] {};
    s.quitApplication = [] {};
    // Answers at once with chosenFolders, whatever the level; when that list is empty this counts
    // as a cancelled chooser.
    s.chooseFolders = [this](Level, std::function<void(std::vector<std::string>)> done) {
        done(chosenFolders);
    };
    s.alert = [this](const std::string& message, const std::string& information) {
        alerts.emplace_back(message, information);
    };
    return s;
}

// Picks one job at a time and looks at the user pool again after each, so user jobs queued by a
// background job run before the next background job.
void StoreHarness::runToTheEnd() {
    while (user.pending() + background.pending() > 0) {
        if (user.pending()) {
            user.run();
        } else {
            background.run();
        }
    }
}

std::unique_ptr<Store> StoreHarness::make() {
    auto store = std::make_unique<Store>(services());
    // Only the user pool is run here; background jobs stay queued for the test.
    deliver();
    user.runAll();
    return store;
}

} // namespace bramwick::test
