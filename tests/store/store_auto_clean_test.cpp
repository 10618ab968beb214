// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/auto_clean.h"
#include "store_harness.h"
#include "support/stored_settings.h"

using namespace bramwick;
using test::category;
using test::item;

namespace {

// Two categories the automatic clean takes, three it leaves, and a browser that is open.
void prepare(test::StoreHarness& h) {
    // The busy category names the same application id that the running list at the end of this
    // helper holds, so the run skips it and gives the application's name as the reason ("Browser
    // is open").
    auto busy = category("busy");
    busy.busyApps = {"org.browser"};
    auto never = category("never");
    // A category marked never-automatic is skipped with "only ever cleaned by hand", whatever its
    // level.
    never.neverAutomatic = true;
    // The catalog order sets the order of both lists in the record's detail: cleaned "caches,
    // logs", then skipped "moved, never, busy".
    h.catalog = {category("caches"), category("logs"), category("moved", Risk::caution), never,
                 busy};
    // The override raises a caution category to Safe to Remove; the automatic clean still leaves
    // it and names the move as the reason.
    test::setSetting(*h.settings, "levelOverrides", nlohmann::json{{"moved", "Safe to Remove"}});
    // Only a and b can go, 1,500 + 500 = 2,000 bytes, which the title shows as "2 KB"; "open"
    // fails and becomes the in-use count.
    h.contents = {{"caches", {item("a", 1500), item("b", 500), item("open", 1)}},
                  {"moved", {item("m", 1)}},
                  {"never", {item("n", 1)}},
                  {"busy", {item("c", 1)}}};
    h.failing = {"open"};
    // The running applications are this process, so they count as the user's own.
    h.applications.running = {
        {::getpid(), "org.browser", "browser", "/Applications/Browser.app", "", true}};
}

} // namespace

TEST(StoreAutoClean, AScheduledRunScansCleansInTheBackgroundRescansRecordsAndNotifies) {
    test::StoreHarness h;
    prepare(h);
    // Daily, with the last run 72 hours back, so the first tick finds the run due.
    AutoClean::setSchedule(AutoClean::Schedule::daily, *h.settings);
    AutoClean::setLastRun(h.now - std::chrono::hours(72), *h.settings);
    auto store = h.make();
    // Drops the scans made by the store's start so only the run's own scans are compared.
    h.scans.clear();
    QSignalSpy reportSpy(store.get(), &Store::reportChanged);

    // The tick starts the run at once; the returned task is only ready once every step below has
    // run.
    auto tick = store->autoCleanTick();
    EXPECT_TRUE(store->autoCleaning());
    EXPECT_TRUE(store->isBusy());
    // The plan is made once: neither a closed browser nor a level change alters the run.
    h.applications.running.clear();
    store->move({"logs"}, Level::warning);

    // The run's scan goes to the user pool, while its clean is queued on the background pool.
    h.user.run(); // scan "caches"
    EXPECT_EQ(h.user.pending(), 0u);
    ASSERT_EQ(h.background.pending(), 1u) << "the clean runs on the low-priority pool";
    EXPECT_TRUE(store->state("caches")->cleaning);
    h.background.run();
    EXPECT_FALSE(store->state("caches")->cleaning);
    h.runToTheEnd();
    EXPECT_TRUE(tick.isReady());
    EXPECT_FALSE(store->autoCleaning());

    // caches is scanned, cleaned and scanned again, then logs is scanned and, being empty, not
    // cleaned.
    EXPECT_EQ(h.scans, (std::vector<std::string>{"caches", "caches", "logs"}));
    ASSERT_EQ(h.cleans.size(), 1u);
    EXPECT_EQ(h.cleans[0].first, "caches");

    // One record for the run.
    ASSERT_EQ(store->log().size(), 1u);
    EXPECT_EQ(store->log()[0].title, "Automatic clean (daily clean): 2 KB");
    EXPECT_EQ(store->log()[0].detail,
              "Category caches, Category logs\nSkipped: Category moved (you moved it to Safe to "
              "Remove, so only cleaned by hand), Category never (only ever cleaned by hand), "
              "Category busy (Browser is open)\n1 items were in use and left alone.");
    // The run stores its time and the 2,000 freed bytes in the settings.
    EXPECT_EQ(AutoClean::lastRun(*h.settings), h.now);
    EXPECT_EQ(AutoClean::lastFreed(*h.settings), 2000);
    ASSERT_TRUE(store->lastAutoClean());
    EXPECT_EQ(*store->lastAutoClean(), (Store::AutoCleanRun{h.now, 2000}));
    EXPECT_EQ(h.notifier.posted,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Freed 2 KB", "Bramwick ran a daily clean and removed caches, logs and build "
                                 "data that regenerate."}}));
    // An automatic run tells the user through the notifier only.
    EXPECT_EQ(reportSpy.count(), 0) << "no banner";

    // The next store starts from the stored run.
    Store again(h.services());
    // A new store built on the same services reads the stored time and bytes back.
    EXPECT_EQ(again.lastAutoClean(), store->lastAutoClean());
}

TEST(StoreAutoClean, ALowSpaceRunNotifiesOnlyWhenWantedAndInstalled) {
    struct Case {
        bool notify;
        bool installed;
        bool posted;
    };
    for (const Case& c :
         std::vector<Case>{{true, true, true}, {false, true, false}, {true, false, false}}) {
        test::StoreHarness h;
        h.catalog = {category("caches")};
        test::setSetting(*h.settings, "autoCleanOnLowSpace", true);
        test::setSetting(*h.settings, "autoCleanNotify", c.notify);
        h.notifier.installed = c.installed;
        auto store = h.make();
        h.scans.clear();

        // Exactly 10,000,000,000 bytes is at the threshold, not below it, so no run starts.
        h.disk->available = 10'000'000'000; // not below the 10 GB threshold
        auto quiet = store->diskTick();
        EXPECT_TRUE(quiet.isReady());
        EXPECT_FALSE(store->autoCleaning());

        // One byte under the threshold starts a run.
        h.disk->available = 9'999'999'999;
        auto tick = store->diskTick();
        EXPECT_TRUE(store->autoCleaning());
        h.runToTheEnd();
        EXPECT_TRUE(tick.isReady());
        EXPECT_EQ(h.scans, (std::vector<std::string>{"caches"})) << "nothing found: one scan";
        EXPECT_TRUE(h.cleans.empty());
        ASSERT_EQ(store->log().size(), 1u);
        // Nothing was freed, so the title reads "Zero KB".
        EXPECT_EQ(store->log()[0].title, "Automatic clean (free space fell below 10 GB): Zero KB");
        EXPECT_EQ(store->log()[0].detail,
                  "Nothing to remove \u2014 everything safe was already clean.");
        EXPECT_EQ(AutoClean::lastFreed(*h.settings), 0);
        EXPECT_EQ(h.notifier.posted.size(), c.posted ? 1u : 0u);
        if (c.posted) {
            EXPECT_EQ(h.notifier.posted[0].first, "Nothing to clean");
        }
        EXPECT_FALSE(store->report());

        // The next low-space clean waits an hour after this one.
        auto soon = store->diskTick();
        EXPECT_FALSE(store->autoCleaning());
    }
}

TEST(StoreAutoClean, ADisabledOrBusyStoreDoesNotRun) {
    test::StoreHarness h;
    h.catalog = {category("caches")};
    auto store = h.make();

    // No schedule is set, so the tick ends at once and does not even store when it was enabled.
    auto disabled = store->autoCleanTick();
    EXPECT_TRUE(disabled.isReady());
    EXPECT_FALSE(test::hasSetting(*h.settings, "autoCleanEnabledAt")) << "not even armed";

    AutoClean::setSchedule(AutoClean::Schedule::weekly, *h.settings);
    // Weekly, last run 30 days back: due, but the full scan started next holds it off.
    AutoClean::setLastRun(h.now - std::chrono::hours(24 * 30), *h.settings);
    auto pass = store->scanAll();
    auto waiting = store->autoCleanTick();
    EXPECT_TRUE(waiting.isReady());
    EXPECT_FALSE(store->autoCleaning()) << "a full scan runs: the next tick tries again";
    // Finishing the full scan lets the next tick start the run.
    h.user.runAll();

    auto due = store->autoCleanTick();
    EXPECT_TRUE(store->autoCleaning());
    // A tick while a run is under way returns at once without starting another.
    auto second = store->autoCleanTick();
    EXPECT_TRUE(second.isReady());
    h.runToTheEnd();
    EXPECT_EQ(store->log().size(), 1u) << "one run, not two";
}
