// SPDX-License-Identifier: GPL-3.0-or-later
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "store_harness.h"
#include "support/fixture.h"
#include "support/stored_settings.h"

using namespace bramwick;
using test::category;
using test::item;

// Whatever the engine throws, the operation ends: its busy flag is cleared and the error is the
// report, so the window never stays busy until the program is restarted.
TEST(StoreFailure, AnOperationThatThrowsClearsItsFlagsAndReportsTheError) {
    // Each case pairs one operation with a change to the services that makes its engine call
    // throw, and returns the operation's task so the test can see whether the coroutine ran to its
    // end.
    struct Case {
        const char* name;
        std::function<void(StoreServices&)> breakIt;
        std::function<QCoro::Task<>(Store&)> start;
    };
    // Takes any arguments and returns Cleaner::Outcome, so one lambda fits both the clean slot and
    // the move slot.
    auto thrower = [](const auto&...) -> Cleaner::Outcome {
        throw std::runtime_error("disk on fire");
    };
    // The Clean All Safe case breaks only the clean service: it relies on the listing scan in the
    // loop having given it something to clean.
    Case cases[] = {
        {"clean", [&](StoreServices& s) { s.clean = thrower; },
         [](Store& store) { return store.clean(category("caches"), {item("a", 10)}); }},
        {"move", [&](StoreServices& s) { s.move = thrower; },
         [](Store& store) { return store.move(category("caches"), {item("a", 10)}, "/x/Backup"); }},
        {"clean all safe", [&](StoreServices& s) { s.clean = thrower; },
         [](Store& store) { return store.cleanAllSafe(); }},
        {"scan",
         [](StoreServices& s) {
             // The scan case throws from the measuring service, so in this case the listing scan
             // in the loop meets the failure as well.
             s.items = [](const CleanupCategory&) -> std::vector<ScanItem> {
                 throw std::runtime_error("disk on fire");
             };
         },
         [](Store& store) { return store.scan(category("caches")); }},
        {"maintenance",
         [](StoreServices& s) {
             s.runMaintenance = [](const MaintenanceTask&) -> Maintenance::Result {
                 throw std::runtime_error("disk on fire");
             };
         },
         [](Store& store) {
             MaintenanceTask task;
             task.id = "t";
             task.name = "Task";
             return store.maintenance().run(task);
         }},
        {"uninstall",
         [](StoreServices& s) {
             s.uninstall = [](const ScanItem&,
                              const std::vector<AppLeftover>&) -> Cleaner::Outcome {
                 throw std::runtime_error("disk on fire");
             };
         },
         [](Store& store) {
             UninstallPlan plan;
             plan.app = item("Atlas", 10);
             return store.uninstalls().perform(plan, {});
         }},
    };
    // Every case gets a fresh harness and store, so a flag or report left by one case cannot
    // satisfy the checks of the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::StoreHarness h;
        h.catalog = {category("caches")};
        h.contents["caches"] = {item("a", 10)};
        h.access = false;
        StoreServices broken = h.services();
        // The copy is broken before the Store is built from it, so the store only ever sees the
        // throwing slot.
        c.breakIt(broken);
        Store failing(broken);
        // Clean All Safe takes what was listed: list it first.
        auto listed = failing.scan(category("caches"));
        // The listing has to finish before the operation starts, or Clean All Safe would find
        // nothing listed.
        h.user.runAll();
        auto running = c.start(failing);
        h.user.runAll();
        // A task that is not ready is still suspended somewhere, which is the stuck-busy case this
        // test guards against.
        EXPECT_TRUE(running.isReady());
        EXPECT_FALSE(failing.isBusy());
        EXPECT_FALSE(failing.cleaningAll());
        EXPECT_FALSE(failing.uninstalls().uninstalling());
        EXPECT_FALSE(failing.maintenance().runningTask());
        // Checked only when the store keeps a state for the category at all.
        if (const auto* state = failing.state("caches")) {
            EXPECT_FALSE(state->cleaning);
            EXPECT_FALSE(state->scanning);
        }
        ASSERT_TRUE(failing.report());
        EXPECT_TRUE(failing.report()->hasFailures);
        // The exception's own text has to reach the report; the streamed message shows the whole
        // report when the check fails.
        EXPECT_NE(failing.report()->message.find("disk on fire"), std::string::npos)
            << failing.report()->message;
    }
}

// Unreadable settings are shown as a report at start, and the file is left exactly as it was
// until a setting is changed.
TEST(StoreFailure, UnreadableSettingsAreReportedAtStartAndTheFileIsLeftAlone) {
    test::StoreHarness h;
    const std::string path = h.folder + "/settings.json";
    // The array is never closed, so the text cannot be parsed as JSON.
    const std::string broken = "{\"autoCleanSchedule\": \"daily\", \"cleanupLog\": [";
    // The temporary stream is flushed and closed at the end of this statement, before the settings
    // are pointed at the file.
    std::ofstream(path) << broken;
    // Replaces the harness's own settings, so the store made next reads this file.
    h.settings = test::settingsAt(path);
    auto store = h.make();
    ASSERT_TRUE(store->report());
    EXPECT_EQ(store->report()->title, "Settings could not be read");
    EXPECT_NE(store->report()->message.find(
                  path + " is not valid JSON. What could not be read stands at its default"),
              std::string::npos);
    EXPECT_TRUE(store->report()->hasFailures);
    // Byte for byte the same: reading the settings wrote nothing back.
    EXPECT_EQ(test::readFile(path), broken);

    // A second harness with untouched settings shows that the report above comes from the broken
    // file and not from every start.
    test::StoreHarness fine;
    EXPECT_FALSE(fine.make()->report());
}

// A rescan after a clean that fails leaves nothing listed: what was listed before may be gone,
// and the Safe figure and Clean All Safe would count it. A plain rescan that fails keeps it.
TEST(StoreFailure, AFailedRescanAfterACleanListsNothingOfWhatWasThere) {
    test::StoreHarness h;
    h.catalog = {category("caches")};
    h.contents["caches"] = {item("a", 10), item("b", 20)};
    h.access = false;
    // Captured by reference by the wrapper below, so the test can turn failures on after the first
    // scan.
    bool fails = false;
    StoreServices services = h.services();
    // Keeps the harness's own measuring function, which the wrapper falls through to while nothing
    // fails.
    auto measure = services.items;
    services.items = [&](const CleanupCategory& c) {
        if (fails) throw std::runtime_error("disk on fire");
        return measure(c);
    };
    Store store(services);
    auto listed = store.scan(category("caches"));
    h.user.runAll();
    // Both items belong to a safe category: 10 + 20 = 30.
    ASSERT_EQ(store.safeTotal(), 30);

    fails = true;
    auto plain = store.scan(category("caches"));
    h.user.runAll();
    // The failed plain rescan keeps both items, although the scan threw.
    EXPECT_EQ(store.state("caches")->items.size(), 2u) << "nothing has changed since";

    // The clean takes "a" out of the harness's contents; the store's rescan after it then throws,
    // and the three rounds of jobs let the clean and that rescan finish.
    auto cleaning = store.clean(category("caches"), {item("a", 10)});
    h.user.runAll();
    h.background.runAll();
    h.user.runAll();
    ASSERT_TRUE(cleaning.isReady());
    // Empty, not just without "a": "b" is still in the harness's contents, but the failed rescan
    // after a clean drops the whole list.
    EXPECT_TRUE(store.state("caches")->items.empty());
    // 0 rather than 20, so the safe figure counts nothing the failed rescan could not confirm.
    EXPECT_EQ(store.safeTotal(), 0);
    ASSERT_TRUE(store.report());
    // "Category caches" is the name test::category gives the "caches" row.
    EXPECT_EQ(store.report()->title, "Category caches") << "the clean's own report follows";
}
