// SPDX-License-Identifier: GPL-3.0-or-later
#include <sstream>

#include <gtest/gtest.h>

#include "app/cli/system_modes.h"
#include "base/edition.h"
#include "base/text.h"
#include "support/fixture.h"

using namespace bramwick;

TEST(RunningMode, PrintsSwapThenOneLinePerItem) {
    // With `scanned` set and no items, only the swap line and the empty-state line are printed.
    RunningSnapshot snapshot;
    snapshot.swapUsed = 1'500'000;
    snapshot.swapTotal = 2'000'000'000;
    snapshot.scanned = true;
    std::ostringstream empty;
    Cli::printRunning(snapshot, empty);
    // 1,500,000 shows as "1.5 MB" and 2,000,000,000 as "2 GB".
    EXPECT_EQ(empty.str(),
              "Swap: 1.5 MB of 2 GB\nNo simulators or leftover log watchers running.\n");

    snapshot.items = {
        {"sim-U", RunningItem::Simulator{"U"}, "iPhone 15", "iOS 17.2", 123.45, 2'000'000},
        {"watch-7", RunningItem::Watcher{{7}, {}}, "Log watcher", "Running for 1 hour", 0, 0}};
    std::ostringstream out;
    Cli::printRunning(snapshot, out);
    // CPU has one decimal, so 123.45 prints as 123.5, right-aligned to five characters as in "
    // 0.0". Memory of 2,000,000 shows as "2 MB" and 0 as "Zero KB".
    EXPECT_EQ(out.str(), "Swap: 1.5 MB of 2 GB\n"
                         "123.5% CPU  2 MB  iPhone 15 \u2014 iOS 17.2\n"
                         "  0.0% CPU  Zero KB  Log watcher \u2014 Running for 1 hour\n");

    snapshot.items.clear();
    // A problem listing the watchers is printed after the empty-state line, with a period added.
    snapshot.watchersProblem = "Couldn't run ps: cannot launch ps";
    std::ostringstream withoutPs;
    Cli::printRunning(snapshot, withoutPs);
    EXPECT_EQ(withoutPs.str(), "Swap: 1.5 MB of 2 GB\nNo simulators or leftover log watchers "
                               "running.\nCouldn't run ps: cannot launch ps.\n");
}

TEST(MemoryMode, PrintsOneLinePerUserWithItsKind) {
    // The three entries exercise the kind column. An app id equal to `Edition::appId` prints
    // "(this app)", none prints "not an app", and any other prints "can quit". The process count
    // comes from the pid list, so `{1, 2, 3}` shows "3 proc".
    std::vector<MemoryUsers::Entry> entries = {
        {"org.example.Editor", "Editor", 2'000'000'000, 1.5, {1, 2, 3}, "org.example.Editor"},
        {Edition::appId, "Bramwick", 12'345'678, 0, {4}, Edition::appId},
        {"kworker",
         "a process whose name is longer than thirty characters",
         0,
         0,
         {5},
         std::nullopt},
    };
    std::ostringstream out;
    Cli::printMemoryUsers(entries, out);
    // Sizes are padded to 10 characters and names cut or padded to 30. The long name keeps exactly
    // its first 30 characters, "a process whose name is longer".
    EXPECT_EQ(out.str(), "2 GB       Editor                         3 proc  can quit\n"
                         "12.3 MB    Bramwick                       1 proc  (this app)\n"
                         "Zero KB    a process whose name is longer 1 proc  not an app\n");
}

TEST(MaintenanceMode, PrintsEachTaskWithItsStateThenWhatIsNotOffered) {
    // Each callback captures its value by copy, so every task reports a fixed availability,
    // measurement and command list.
    auto task = [](std::string name, bool available, bool password,
                   std::vector<std::vector<std::string>> commands,
                   std::optional<std::string> measured) {
        MaintenanceTask t;
        t.name = std::move(name);
        t.needsPassword = password;
        t.isAvailable = [available] { return available; };
        t.measure = [measured] { return measured; };
        t.commands = [commands] { return commands; };
        return t;
    };
    // An unavailable task prints MISSING even when it needs a password and has a measurement. An
    // available task with no commands prints "status" although it needs a password. The rest print
    // "password" or "ready".
    std::vector<MaintenanceTask> tasks = {
        task("Missing one", false, true, {{"tool", "-x"}}, "measured anyway"),
        task("Information", true, true, {}, "Would free Zero KB"),
        task("Needs password", true, true, {{"a", "b c"}, {"d"}}, std::nullopt),
        task("Ready", true, false, {{"e"}}, std::nullopt),
    };
    std::ostringstream out;
    Cli::printMaintenance(tasks, {{"First", "Why not."}, {"Second", "Because."}}, out);
    // Commands print one per line after "$ ", with arguments joined by spaces unquoted, so "b c"
    // reads as two words.
    EXPECT_EQ(out.str(), "MISSING  Missing one \u2014 measured anyway\n"
                         "         $ tool -x\n"
                         "status   Information \u2014 Would free Zero KB\n"
                         "password Needs password\n"
                         "         $ a b c\n"
                         "         $ d\n"
                         "ready    Ready\n"
                         "         $ e\n"
                         "\nNot offered:\n"
                         "  First\n    Why not.\n"
                         "  Second\n    Because.\n");
}

TEST(SystemModes, PrintRealRowsOnThisMachine) {
    // Runs against the real machine, so only the leading swap line is fixed.
    auto running = test::runProgram(BRAMWICK_BINARY, {"--running"});
    EXPECT_EQ(running.status, 0);
    EXPECT_TRUE(Text::startsWith(running.output, "Swap: ")) << running.output;

    // This test runs, so there is at least one process, and every line has the row's shape.
    auto memory = test::runProgram(BRAMWICK_BINARY, {"--memory"});
    EXPECT_EQ(memory.status, 0);
    EXPECT_FALSE(memory.output.empty());
    std::size_t lines = 0;
    // Splits the output on newlines and requires each line to carry the " proc  " column, at most
    // 15 lines in all.
    for (std::size_t at = 0; at < memory.output.size(); ++lines) {
        std::size_t end = memory.output.find('\n', at);
        std::string line = memory.output.substr(at, end - at);
        EXPECT_TRUE(line.find(" proc  ") != std::string::npos) << line;
        at = end + 1;
    }
    EXPECT_LE(lines, 15u);

    auto maintenance = test::runProgram(BRAMWICK_BINARY, {"--maintenance"});
    EXPECT_EQ(maintenance.status, 0);
    // Offered wherever desktop-file-utils is installed, as on every desktop.
    const bool tool = Maintenance::findTool("update-desktop-database").has_value();
    const auto row = maintenance.output.find(" Rebuild the Open With list");
    ASSERT_NE(row, std::string::npos) << maintenance.output;
    // The eight characters before the row's name are its state column, such as "MISSING " or
    // "ready   ".
    EXPECT_EQ(maintenance.output.substr(row - 8, 8) == "MISSING ", !tool) << maintenance.output;
    EXPECT_NE(maintenance.output.find("\nNot offered:\n  Run the periodic maintenance scripts\n"),
              std::string::npos);
}
