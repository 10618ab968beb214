// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "base/ending.h"
#include "store_harness.h"
#include "support/fixture.h"

// posix_spawn takes the environment explicitly; environ passes the test's own to each child.
extern char** environ;

using namespace bramwick;
using test::category;
using test::item;

namespace {

// The sizes are what the messages below round: 12.6 shows as 13% of a CPU core and 2,500,000 bytes
// as 2.5 MB.
RunningItem watcher() {
    return RunningItem{"watch-7", RunningItem::Watcher{{7}, {}}, "log stream", "", 12.6, 2'500'000};
}

} // namespace

// Three outcomes of a stop: exit status 0, a nonzero status with output, and a thrown error
// meaning the command never ran.
TEST(StoreRunning, AStopReportsItsOutcomeAfterANewSnapshotAndTheDisk) {
    struct Case {
        std::function<Shell::Result(const RunningItem&)> stop;
        std::string title;
        std::string message;
        bool failed;
    };
    const std::vector<Case> cases = {
        {[](const RunningItem&) {
             return Shell::Result{0, ""};
         },
         "Stopped log stream", "It was using 13% of a CPU core and 2.5 MB of memory.", false},
        {[](const RunningItem&) {
             // Status 1 with output "gone\n": the report's message is that output without its
             // trailing newline.
             return Shell::Result{1, "gone\n"};
         },
         "Couldn't stop log stream", "gone", true},
        {[](const RunningItem&) -> Shell::Result {
             // A system_error from the stop is caught by the store and reported with a fixed
             // message, not the error's text.
             throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
         },
         "Couldn't stop log stream", "The command didn't run.", true},
    };
    for (const auto& c : cases) {
        test::StoreHarness h;
        h.access = false;
        h.stop = c.stop;
        Store store(h.services());
        QSignalSpy diskSpy(&store, &Store::diskChanged);
        // The id stays in the stopping set until the command's job has run.
        auto stopping = store.vitals().stop(watcher());
        EXPECT_EQ(store.vitals().stopping(), (std::set<std::string>{"watch-7"}));
        // Two queued jobs, in order: the stop command, then the running snapshot; the report
        // appears only after the second, together with one disk refresh.
        h.user.run(); // the command
        EXPECT_TRUE(store.vitals().stopping().empty());
        EXPECT_TRUE(store.vitals().refreshingRunning());
        EXPECT_FALSE(store.report());
        h.user.run(); // the snapshot
        EXPECT_TRUE(stopping.isReady());
        EXPECT_FALSE(store.vitals().refreshingRunning());
        EXPECT_EQ(h.snapshots, 1);
        EXPECT_EQ(diskSpy.count(), 1);
        ASSERT_TRUE(store.report());
        EXPECT_EQ(store.report()->title, c.title);
        EXPECT_EQ(store.report()->message, c.message);
        EXPECT_EQ(store.report()->hasFailures, c.failed);
    }
}

TEST(StoreVitals, SamplesKeepThirtyOfHistoryAndAskForTheBusiestEveryFifth) {
    test::StoreHarness h;
    h.access = false;
    Store store(h.services());
    EXPECT_FALSE(store.vitals().latest().sampled);

    // The first sample is one that asks for the busiest processes, so it takes this process.
    h.reading.topCPU = Vitals::Process{"first", 50, 1};
    store.vitals().startSampling();
    store.vitals().startSampling(); // a second start takes no second sample
    EXPECT_TRUE(store.vitals().sampling());
    EXPECT_FALSE(store.vitals().latest().sampled) << "read on a worker, applied when it comes back";
    h.user.runAll();
    EXPECT_EQ(h.samples, (std::vector<bool>{true}));
    EXPECT_EQ(store.vitals().latest().topCPU->name, "first");

    // The other samples keep the busiest processes of the last one that asked.
    h.reading.topCPU.reset();
    // The rate that draws as 1.0: most ticks below read half of it, and the 30th reads three times
    // it, which the history caps at 1.0.
    const double fullScale = Vitals::swapRateFullScale();
    // Thirty ticks after the first sample make 31 samples; those at index 0, 5, 10 … 30 ask for
    // the busiest processes, seven in all.
    for (int i = 1; i <= 30; ++i) {
        h.reading.cpuBusy = i / 100.0;
        h.reading.swapRate = static_cast<std::int64_t>(fullScale * (i == 30 ? 3 : 0.5));
        store.vitals().tick();
        h.user.runAll();
        // Sample 4 does not ask, so the process found by sample 0 is kept although the reading now
        // has none.
        if (i == 4) {
            EXPECT_EQ(store.vitals().latest().topCPU->name, "first");
        }
    }
    EXPECT_EQ(h.samples.size(), 31u);
    for (std::size_t n = 0; n < h.samples.size(); ++n)
        EXPECT_EQ(h.samples[n], n % 5 == 0) << n;
    EXPECT_FALSE(store.vitals().latest().topCPU) << "the 31st sample asked again and found none";

    // Thirty-one samples in a history of 30: the first sample's entry is pushed out, so the front
    // is tick 1 (0.01) and the back tick 30 (0.30).
    ASSERT_EQ(store.vitals().latest().cpuHistory.size(), 30u);
    EXPECT_DOUBLE_EQ(store.vitals().latest().cpuHistory.front(), 0.01);
    EXPECT_DOUBLE_EQ(store.vitals().latest().cpuHistory.back(), 0.30);
    ASSERT_EQ(store.vitals().latest().swapHistory.size(), 30u);
    EXPECT_DOUBLE_EQ(store.vitals().latest().swapHistory.back(), 1.0) << "capped at full scale";
    // NEAR rather than exact, because the swap rate is cut to a whole int64 before it is scaled
    // back to a share.
    EXPECT_NEAR(store.vitals().latest().swapHistory.front(), 0.5, 1e-6);
    EXPECT_TRUE(store.vitals().latest().sampled);

    store.vitals().stopSampling();
    EXPECT_FALSE(store.vitals().sampling());
    store.vitals().stopSampling();
    // The restart takes sample index 31, and 31 % 5 is not 0, so it does not ask: the count
    // carries on over the stop.
    store.vitals().startSampling(); // the rhythm goes on from where it was
    h.user.runAll();
    EXPECT_EQ(h.samples.size(), 32u);
    EXPECT_FALSE(h.samples.back());
}

TEST(StoreVitals, ABusyShareNotYetMeasuredIsNeitherShownNorDrawn) {
    test::StoreHarness h;
    h.access = false;
    Store store(h.services());
    // With the share not yet measured, the sample is still applied, and the stall figures reach
    // the meters.
    h.reading.cpuMeasured = false; // the sampler's first reading
    h.reading.loadPerCore = 1.4;
    h.reading.cpuStall = 2.5; // the processor's own pressure reaches the meters
    h.reading.ioStall = 70;
    store.vitals().startSampling();
    h.user.runAll();
    EXPECT_EQ(store.vitals().latest().cpuStall, 2.5);
    EXPECT_EQ(store.vitals().latest().ioStall, 70);
    EXPECT_TRUE(store.vitals().latest().sampled);
    EXPECT_FALSE(store.vitals().latest().cpuMeasured);
    // Nothing is added to the CPU history while the share is unmeasured, yet the swap history
    // gains its one entry.
    EXPECT_TRUE(store.vitals().latest().cpuHistory.empty());
    EXPECT_EQ(store.vitals().latest().swapHistory.size(), 1u);
    h.reading.cpuMeasured = true;
    h.reading.cpuBusy = 0.4;
    store.vitals().tick();
    h.user.runAll();
    EXPECT_TRUE(store.vitals().latest().cpuMeasured);
    EXPECT_EQ(store.vitals().latest().cpuHistory, (std::vector<double>{0.4}));
    h.reading.cpuMeasured = false; // ticks unreadable this once: the last share stays
    h.reading.cpuBusy = 0;
    store.vitals().tick();
    h.user.runAll();
    // After an unreadable tick the flag stays set, the busy share keeps 0.4 and the history gains
    // nothing.
    EXPECT_TRUE(store.vitals().latest().cpuMeasured);
    EXPECT_DOUBLE_EQ(store.vitals().latest().cpuBusy, 0.4);
    EXPECT_EQ(store.vitals().latest().cpuHistory, (std::vector<double>{0.4}));
}

TEST(StoreVitals, ATickWhileAReadingIsOutIsNotTakenAndDoesNotCount) {
    test::StoreHarness h;
    h.access = false;
    Store store(h.services());
    h.reading.cpuBusy = 0.25;
    store.vitals().startSampling();
    // The first reading is still queued, so this tick queues no second job.
    store.vitals().tick(); // the first reading has not come back yet
    EXPECT_EQ(h.user.pending(), 1u);
    h.user.runAll();
    EXPECT_EQ(h.samples, (std::vector<bool>{true}));
    EXPECT_EQ(store.vitals().latest().cpuHistory, (std::vector<double>{0.25}));

    // The fifth sample after the first still lists the processes.
    for (int i = 0; i < 5; ++i) {
        store.vitals().tick();
        h.user.runAll();
    }
    // Indexes 0 and 5 ask; had the refused tick counted, the asking sample would have come one
    // tick earlier.
    EXPECT_EQ(h.samples, (std::vector<bool>{true, false, false, false, false, true}));
}

TEST(StoreVitals, OnlyTheLatestReadingOfTheMemoryUsersIsKeptAndNoneStartsOnceEnding) {
    test::StoreHarness h;
    h.access = false;
    int reads = 0;
    bool fails = false;
    // Checks the asked limit, throws while fails is set, and otherwise numbers its answers app1,
    // app2 … in the order the jobs run.
    h.memoryUsers = [&](int limit) {
        EXPECT_EQ(limit, 12);
        if (fails) throw std::runtime_error("ps is gone");
        const std::string id = "app" + std::to_string(++reads);
        return std::vector<MemoryUsers::Entry>{{id, id, 1'000, 0, {1}, std::nullopt}};
    };
    Store store(h.services());
    QSignalSpy changed(&store.vitals(), &StoreVitals::memoryUsersChanged);
    auto older = store.vitals().readMemoryUsers(12);
    auto latest = store.vitals().readMemoryUsers(12);
    ASSERT_EQ(h.user.pending(), 2u);
    // Job 1, the latest request, runs first and so reads app1; job 0 then reads app2, which is
    // dropped as older.
    h.user.run(1); // the latest first
    h.user.run(0); // the older one, late
    ASSERT_EQ(store.vitals().memoryUsers().size(), 1u);
    EXPECT_EQ(store.vitals().memoryUsers()[0].id, "app1");
    // One change signal: the late answer of the older request emits nothing.
    EXPECT_EQ(changed.count(), 1);

    fails = true;
    auto failing = store.vitals().readMemoryUsers(12);
    h.user.runAll();
    EXPECT_TRUE(failing.isReady());
    EXPECT_EQ(store.vitals().memoryUsers()[0].id, "app1") << "a failed reading changes nothing";
    EXPECT_FALSE(store.report());

    // Once ending, a new reading queues no job.
    store.endWork();
    auto ending = store.vitals().readMemoryUsers(12);
    EXPECT_EQ(h.user.pending(), 0u) << "a reading started while ending";
    // The ending state outlives the store, so it is cleared for the tests that follow.
    Ending::clear();
}

// Each task outcome gives a report; only a success whose free space went up is written to the log.
TEST(StoreMaintenance, ReportsTheOutcomeAndRecordsOnlyASuccessThatFreedSpace) {
    struct Case {
        bool succeeded;
        std::string output;
        std::int64_t frees;
        std::string message;
        bool recorded;
    };
    // A gain of 2,000,000,000 bytes shows as "2 GB" ahead of the output, after a blank line; a
    // success with no gain and no output reads "Done."; a failure shows its output and records
    // nothing, whatever it freed.
    const std::vector<Case> cases = {
        {true, "Rotated.", 2'000'000'000, "Free space went up by 2 GB.\n\nRotated.", true},
        {true, "", 0, "Done.", false},
        {false, "refused", 2'000'000'000, "refused", false},
    };
    for (const auto& c : cases) {
        test::StoreHarness h;
        h.access = false;
        // The task's result and how far the free space goes up by the time it ends.
        h.maintenance = {c.succeeded, c.output};
        h.maintenanceFrees = c.frees;
        Store store(h.services());
        MaintenanceTask task;
        task.id = "logs";
        task.name = "Rotate Logs";
        task.detail = "Rotates the system logs.";
        auto running = store.maintenance().run(task);
        // While the task runs, its id is the running task and the store counts as busy.
        EXPECT_EQ(store.maintenance().runningTask(), "logs");
        EXPECT_TRUE(store.isBusy());
        h.user.runAll();
        EXPECT_TRUE(running.isReady());
        EXPECT_FALSE(store.maintenance().runningTask());
        EXPECT_EQ(store.report()->title, "Rotate Logs");
        EXPECT_EQ(store.report()->message, c.message);
        EXPECT_EQ(store.report()->hasFailures, !c.succeeded);
        // Only the first case, a success that freed space, leaves a record.
        EXPECT_EQ(store.log().size(), c.recorded ? 1u : 0u);
        if (c.recorded) {
            EXPECT_EQ(store.log()[0].title, "Rotate Logs: 2 GB");
            EXPECT_EQ(store.log()[0].detail, "Rotates the system logs.");
        }
    }
}

// One task at a time, and none once the program is ending; the one running holds the ending
// until it has recorded what it freed.
TEST(StoreMaintenance, OneTaskAtATimeNoneOnceEndingAndTheRunningOneHoldsTheEnd) {
    // Ending does not cut the running task short: it finishes and records its gain.
    test::StoreHarness h;
    h.access = false;
    h.maintenanceFrees = 2'000'000'000;
    Store store(h.services());
    MaintenanceTask logs;
    logs.id = "logs";
    logs.name = "Rotate Logs";
    MaintenanceTask dns = logs;
    dns.id = "dns";
    auto running = store.maintenance().run(logs);
    // The second run returns at once: the running task stays "logs" and only one job is queued.
    auto second = store.maintenance().run(dns);
    EXPECT_TRUE(second.isReady()) << "a second task started while one runs";
    EXPECT_EQ(store.maintenance().runningTask(), "logs");
    EXPECT_EQ(h.user.pending(), 1u);
    EXPECT_TRUE(store.cleansUnderway()) << "an ending would not wait for the task's record";

    // The task still counts as underway after endWork, until its job has run and the record is in
    // the log.
    store.endWork();
    EXPECT_TRUE(store.cleansUnderway());
    h.user.runAll();
    EXPECT_FALSE(store.cleansUnderway());
    EXPECT_EQ(store.log().size(), 1u);
    // A run asked for after the ending returns at once and queues nothing.
    auto after = store.maintenance().run(dns);
    EXPECT_TRUE(after.isReady());
    EXPECT_FALSE(store.maintenance().runningTask()) << "a task started while ending";
    EXPECT_EQ(h.user.pending(), 0u);
    Ending::clear();
}

TEST(StoreDisk, FiguresAreKeptWhenTheyCannotBeRead) {
    test::StoreHarness h;
    h.access = false;
    // The third figure, 100, is raised to the second, 400, when the store takes the figures.
    h.disk = DiskFigures{1000, 400, 100};
    Store store(h.services());
    EXPECT_EQ(store.disk(), (DiskFigures{1000, 400, 400})) << "never below what is available";
    h.disk.reset();
    // The figures cannot be read now, so the refresh keeps the last ones instead of clearing them.
    store.refreshDisk();
    EXPECT_EQ(store.disk(), (DiskFigures{1000, 400, 400}));
}

// Free space that could not be read before the work is no gain: the whole free space of the
// volume must not show up as freed once the figures can be read again.
TEST(StoreDisk, NoGainIsClaimedWhenTheFiguresBeforeTheWorkWereMissing) {
    // The same missing figures before the work, across a maintenance task, a clean and Clean All
    // Safe.
    enum class Work { maintenance, clean, cleanAllSafe };
    for (Work work : {Work::maintenance, Work::clean, Work::cleanAllSafe}) {
        test::StoreHarness h;
        h.access = false;
        h.catalog = {category("caches")};
        h.contents["caches"] = {item("a", 10)};
        // No figures at creation, so the free space before each work is unknown.
        h.disk.reset();
        Store store(h.services());
        ASSERT_FALSE(store.disk());
        auto scanning = store.scan(category("caches"));
        h.user.runAll();

        MaintenanceTask task;
        task.name = "Rotate Logs";
        QCoro::Task<> running = work == Work::maintenance ? store.maintenance().run(task)
                                : work == Work::clean
                                    ? store.clean(category("caches"), {item("a", 10)})
                                    : store.cleanAllSafe();
        // Figures readable again only once the work has started: 100,000,000,000 bytes free, none
        // of which may count as freed.
        h.disk = DiskFigures{1'000'000'000'000, 100'000'000'000, 100'000'000'000};
        h.user.runAll();
        ASSERT_TRUE(running.isReady());
        ASSERT_TRUE(store.disk());
        switch (work) {
        case Work::maintenance:
            // With no gain measured, the task reports "Done." and is not logged.
            EXPECT_EQ(store.report()->message, "Done.");
            EXPECT_TRUE(store.log().empty()) << "nothing measured, nothing recorded";
            break;
        case Work::clean:
            // The clean reports the 10 bytes of the item it removed, not a difference of the disk
            // figures.
            EXPECT_EQ(store.report()->message, "Removed 1 item (10 bytes). The system can take a "
                                               "minute to show the freed space in its total.");
            break;
        case Work::cleanAllSafe:
            // Clean All Safe logs the 10 bytes of its items.
            EXPECT_EQ(store.log()[0].detail, "Freed 10 bytes.");
            break;
        }
    }
}

TEST(StoreDesktop, QuitAsksEveryInstanceOfTheBundleAndRevealHandsOverThePaths) {
    test::StoreHarness h;
    h.access = false;
    Store store(h.services());
    ScanItem app = item("Editor.app", 10);
    app.url = "/Applications/Editor.app";
    // One and two give the same bundle in two spellings, with a trailing slash and with "./";
    // other has another bundle and loose has none.
    RunningApplication one{1, "org.editor", "Editor", "/Applications/Editor.app/", "", true};
    RunningApplication two{2, "org.editor", "Editor", "/Applications/./Editor.app", "", true};
    RunningApplication other{3, "org.other", "Other", "/Applications/Other.app", "", true};
    RunningApplication loose{4, "", "tool", "", "/usr/bin/tool", false};

    h.applications.running = {other, loose};
    store.uninstalls().quit(app);
    // No running application belongs to Editor.app, so nothing is asked to quit.
    EXPECT_TRUE(h.applications.askedToQuit.empty());
    h.applications.running = {one, other, two};
    store.uninstalls().quit(app);
    EXPECT_EQ(h.applications.askedToQuit, (std::vector<RunningApplication>{one, two}));

    store.reveal({item("a", 1), item("b", 1)});
    // Reveal hands over one list of the items' paths, which the harness builds under /fixture/.
    EXPECT_EQ(h.revealed, (std::vector<std::vector<std::string>>{{"/fixture/a", "/fixture/b"}}));
}

// The applications of this desktop lie in no bundle: an AppImage runs as its own file, a Flatpak
// from its sandbox under the id its uninstall found.
TEST(StoreDesktop, QuitAsksTheRunningAppImageAndTheFlatpakOfTheUninstallShown) {
    test::StoreHarness h;
    h.access = false;
    Store store(h.services());
    ScanItem appImage = item("Tool.AppImage", 10);
    appImage.url = "/home/u/Applications/Tool.AppImage";
    ScanItem flatpak = item("Maps", 10);
    flatpak.url = "/home/u/.local/share/flatpak/app/org.gnome.Maps";
    // The AppImage is matched by its executable path, although that path holds a "./".
    RunningApplication tool{5, "", "Tool", "", "/home/u/Applications/./Tool.AppImage", false};
    // Both carry the Flatpak's id; maps runs from the sandbox with no bundle path, while bundled
    // has a bundle path and is not asked.
    RunningApplication maps{6, "org.gnome.Maps", "Maps", "", "/app/bin/gnome-maps", true};
    RunningApplication bundled{7, "org.gnome.Maps", "Maps", "/Applications/Maps.app", "", true};
    h.applications.running = {tool, maps, bundled};

    store.uninstalls().quit(appImage);
    store.uninstalls().quit(flatpak); // no uninstall shown: its id is not known
    EXPECT_EQ(h.applications.askedToQuit, std::vector{tool});

    UninstallPlan plan;
    plan.app = flatpak;
    plan.bundleID = "org.gnome.Maps";
    // The plan's bundleID makes the Flatpak's id known, so the next quit finds maps by it and
    // passes over the bundled one with the same id.
    store.uninstalls().setPlan(plan);
    h.applications.askedToQuit.clear();
    store.uninstalls().quit(flatpak);
    EXPECT_EQ(h.applications.askedToQuit, std::vector{maps});
}

TEST(StoreBusy, OnlyLongOperationsAndCleansMakeTheStoreBusy) {
    test::StoreHarness h;
    h.catalog = {category("a")};
    h.contents["a"] = {item("x", 1)};
    auto store = h.make();
    EXPECT_FALSE(store->isBusy());
    // A single scan leaves the store idle, while a full scan and a clean make it busy until their
    // jobs have run.
    auto scanning = store->scan(h.catalog[0]);
    EXPECT_FALSE(store->isBusy()) << "a single scan does not count";
    h.user.runAll();
    auto pass = store->scanAll();
    EXPECT_TRUE(store->isBusy());
    h.user.runAll();
    EXPECT_FALSE(store->isBusy());
    auto cleaning = store->clean(h.catalog[0], {item("x", 1)});
    EXPECT_TRUE(store->isBusy());
    h.user.runAll();
    EXPECT_FALSE(store->isBusy());
}

TEST(StoreUninstall, FindsLeftoversThenRemovesRescansReportsAndRecords) {
    test::StoreHarness h;
    auto apps = category(Store::applicationsId, Risk::caution, CleanAction::Kind::trash);
    auto trash = category(Store::trashId);
    h.catalog = {apps, trash};
    ScanItem app = item("Foo.app", 1'000'000);
    app.name = "Foo";
    h.access = false;

    UninstallPlan plan;
    plan.app = app;
    // The leftover's 500,000 bytes and the app's 1,000,000 add up to the 1.5 MB of the report and
    // the log.
    plan.leftovers = {AppLeftover{"/l/a", "/l/a", "Cache", 500'000, AppLeftover::Ownership::user}};
    std::vector<ScanItem> planned;
    StoreServices withUninstaller = h.services();
    // Records each item it is asked about and returns the prepared plan.
    withUninstaller.uninstallPlan = [&](const ScanItem& asked) {
        planned.push_back(asked);
        return plan;
    };
    std::vector<AppLeftover> removedLeftovers;
    // Keeps the chosen leftovers and answers that both the app and the leftover were removed, with
    // no failures.
    withUninstaller.uninstall = [&](const ScanItem& asked, const std::vector<AppLeftover>& chosen) {
        removedLeftovers = chosen;
        ScanItem leftover = item("Cache \u2014 /l/a", 500'000);
        leftover.id = leftover.url = "/l/a";
        return Cleaner::Outcome{{asked, leftover}, {}};
    };
    Store own(withUninstaller);

    // While leftovers are looked for, the app's id is shown as being searched and no plan exists
    // yet.
    auto finding = own.uninstalls().findLeftovers(app);
    EXPECT_EQ(own.uninstalls().findingLeftovers(), app.id);
    EXPECT_FALSE(own.uninstalls().plan());
    h.user.runAll();
    EXPECT_TRUE(finding.isReady());
    EXPECT_FALSE(own.uninstalls().findingLeftovers());
    ASSERT_TRUE(own.uninstalls().plan());
    EXPECT_EQ(own.uninstalls().plan()->app, app);

    auto removing = own.uninstalls().perform(*own.uninstalls().plan(), plan.leftovers);
    EXPECT_TRUE(own.uninstalls().uninstalling());
    EXPECT_TRUE(own.isBusy());
    // The first job performs the removal; the plan is cleared then, before the rescans run.
    h.user.run();
    EXPECT_FALSE(own.uninstalls().uninstalling());
    EXPECT_FALSE(own.uninstalls().plan()) << "the sheet closes before the rescans";
    h.user.runAll();
    EXPECT_TRUE(removing.isReady());
    EXPECT_EQ(removedLeftovers, plan.leftovers);
    // The applications are rescanned before the Trash.
    EXPECT_EQ(h.scans, (std::vector<std::string>{Store::applicationsId, Store::trashId}));
    EXPECT_EQ(own.report()->title, "Uninstalled Foo");
    EXPECT_EQ(own.report()->message, "Moved Foo and 1 leftover item to the Trash (1.5 MB). Empty "
                                     "the Trash to free the space.");
    ASSERT_EQ(own.log().size(), 1u);
    EXPECT_EQ(own.log()[0].title, "Uninstalled Foo: 1.5 MB");
    // The log's detail lists the leftovers only, not the app.
    EXPECT_EQ(own.log()[0].detail, "Cache \u2014 /l/a");
}

TEST(StorePlatform, TheRelaunchWaitsForTheProcessToEndThenStartsTheProgramWhole) {
    const std::string folder = test::makeTemporaryFolder("relaunch");
    const std::string program = folder + "/my program";
    {
        FILE* file = std::fopen(program.c_str(), "w");
        ASSERT_NE(file, nullptr);
        // The script writes its own $0 to a marker beside it; the space in "my program" checks
        // that the path reaches it whole.
        std::fputs("#!/bin/sh\necho \"$0\" > \"$(dirname \"$0\")/marker\"\n", file);
        std::fclose(file);
        ::chmod(program.c_str(), 0755);
    }
    auto spawn = [](std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
        return pid;
    };
    // The sleeper lives for 0.4 s; the script made by relaunchScript for its pid must wait for it
    // to end.
    pid_t sleeper = spawn({"/bin/sleep", "0.4"});
    ASSERT_GT(sleeper, 0);
    // With sh -c, the argument after the script becomes its $0, which is the program path.
    pid_t script = spawn({"/bin/sh", "-c", StorePlatform::relaunchScript(sleeper), program});
    ASSERT_GT(script, 0);
    ::usleep(200'000);
    EXPECT_FALSE(test::exists(folder + "/marker")) << "still waiting for the old process";
    int status = 0;
    ::waitpid(sleeper, &status, 0); // ended and reaped: gone
    ::waitpid(script, &status, 0);
    EXPECT_EQ(test::readFile(folder + "/marker"), program + "\n");
    test::removeTree(folder);
}

// The list asks at every refresh: the answer is kept, and looked up again by a full scan, an
// uninstall or an Open.
TEST(StoreDesktop, TheManagingAppIsLookedUpAgainByAFullScanAnUninstallOrAnOpen) {
    test::clearHome();
    std::string system = test::makeTemporaryFolder("data-dirs");
    // The temporary folder is set as XDG_DATA_DIRS, and the desktop entries written below go under
    // its applications folder.
    test::EnvironmentChange dataDirs("XDG_DATA_DIRS", system);
    test::StoreHarness h;
    h.catalog = {test::category("caches")};
    auto store = h.make();
    // The store is created, then its first full scan is run and delivered, so the steps begin from
    // a settled store.
    test::deliver();
    h.user.runAll();
    test::deliver();
    const ManagedBy app{"Editor", "org.example.Editor", {"editor"}, "Editor"};
    const std::string entry = system + "/applications/editor.desktop";
    auto install = [&] {
        test::makeFile(entry, 0);
        std::ofstream(entry) << "[Desktop Entry]\nName=Editor\nExec=/bin/true\n";
    };
    auto remove = [&] { std::filesystem::remove(entry); };
    const std::optional<DesktopEntry::Installed> editor =
        DesktopEntry::Installed{"editor", "Editor"};

    // Each step changes the disk, does what should make the store look again, then checks the
    // answer it gives.
    struct Step {
        const char* what;
        std::function<void()> change;    // on the disk
        std::function<void()> lookAgain; // what makes the store look again; none: kept
        std::optional<DesktopEntry::Installed> seen;
    } steps[] = {
        {"not installed", [] {}, [] {}, std::nullopt},
        {"installed, kept until a scan", install, [] {}, std::nullopt},
        {"a full scan", [] {},
         [&] {
             auto scanning = store->scanAll();
             h.user.runAll();
             test::deliver();
         },
         editor},
        {"removed, kept until an uninstall", remove, [] {}, editor},
        {"an uninstall", [] {}, [&] { emit store->uninstalls().uninstallingChanged(); },
         std::nullopt},
        {"installed again, then Open", install, [&] { store->openApp(app); }, editor},
    };
    // The steps run in order, each starting from the disk and the answer the one before left.
    for (const auto& step : steps) {
        step.change();
        step.lookAgain();
        EXPECT_EQ(store->managingApp(app), step.seen) << step.what;
    }
    test::removeTree(system);
}

TEST(StoreDesktop, OpenStartsTheFirstInstalledOfTheAppsIdsOrSaysNoneIsInstalled) {
    test::clearHome();
    std::string system = test::makeTemporaryFolder("data-dirs");
    test::EnvironmentChange dataDirs("XDG_DATA_DIRS", system);
    test::StoreHarness h;
    auto store = h.make();
    const ManagedBy chrome{
        "Chrome", "com.google.Chrome", {"google-chrome", "chromium"}, "Google Chrome or Chromium"};

    // With nothing installed, nothing is launched and a report names the app's description.
    store->openApp(chrome);
    EXPECT_TRUE(h.opened.empty());
    ASSERT_TRUE(store->report());
    EXPECT_EQ(store->report()->title, "Open Chrome");
    EXPECT_EQ(store->report()->message,
              "Bramwick found no Google Chrome or Chromium installed to open.");

    // The Flatpak's id is the bundle id; a package's desktop id comes first.
    for (const char* id : {"com.google.Chrome", "chromium"}) {
        test::makeFile(system + "/applications/" + id + ".desktop", 0);
        std::ofstream(system + "/applications/" + id + ".desktop")
            << "[Desktop Entry]\nName=" << id << "\nExec=/bin/true\n";
    }
    store->dismissReport();
    store->openApp(chrome);
    // google-chrome is not installed, so chromium is the first installed of the listed ids and is
    // launched ahead of the bundle id.
    EXPECT_EQ(h.opened, std::vector<std::string>{"chromium"});
    EXPECT_FALSE(store->report());
    // The answer is kept: the launched desktop id, with the Name its entry gives, chromium.
    EXPECT_EQ(store->managingApp(chrome), (DesktopEntry::Installed{"chromium", "chromium"}));

    // With the launch made to fail, the report names the desktop id that could not start.
    h.opens = false;
    store->openApp(chrome);
    EXPECT_EQ(store->report()->message, "chromium could not be started.");
    test::removeTree(system);
}
