// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "base/text.h"
#include "engine/models.h"
#include "platform/files.h"
#include "support/fixture.h"

using namespace bramwick;
using namespace std::chrono;

namespace {

// Runs `bramwick --auto-clean` on a home whose settings file holds `settings` (none when empty),
// in UTC and the C locale, and checks that the run leaves the file exactly as it was.
struct DryRun {
    // Each DryRun gets a fresh temporary home, so runs in one test never see each other's
    // settings, and the destructor removes it.
    std::string home = test::makeTemporaryFolder("auto-clean");
    std::string file = home + "/.config/bramwick/settings.json";
    test::ProgramRun run;

    explicit DryRun(const std::string& settings) {
        // The settings folder is made only when settings are given, so the empty case can later
        // check that the run itself created nothing.
        if (!settings.empty()) {
            Files::makeFolders(home + "/.config/bramwick");
            Files::writeAtomically(file, settings);
        }
        // TZ=UTC and LC_ALL=C fix how the program prints times and numbers, so the expected text
        // built with inUtc can be compared exactly.
        run = test::runProgram(BRAMWICK_BINARY, {"--auto-clean"},
                               {"BRAMWICK_HOME=" + home, "TZ=UTC", "LC_ALL=C"});
        if (settings.empty())
            EXPECT_FALSE(test::exists(home + "/.config/bramwick")) << "nothing is created";
        else
            EXPECT_EQ(test::readFile(file), settings) << "the settings file is not touched";
    }
    ~DryRun() { test::removeTree(home); }
};

// Sets TZ in the test's own process and calls tzset so the new zone is read before formatting,
// matching the zone the program was run in.
std::string inUtc(Date date) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    return Text::dateTime(date);
}

} // namespace

TEST(AutoCleanMode, PrintsTheScheduleTheLastRunTheNextDueAndThePlan) {
    Date last = sys_days(year(2025) / 3 / 31) + hours(20) + minutes(10);
    std::string settings =
        "{\n  \"autoCleanSchedule\": \"monthly\",\n  \"autoCleanHour\": 7,\n"
        "  \"autoCleanMinute\": 5,\n  \"autoCleanOnLowSpace\": true,\n"
        "  \"autoCleanLowSpaceGB\": 25,\n  \"autoCleanLastRun\": " +
        std::to_string(secondsSinceReferenceDate(last)) +
        ",\n  \"autoCleanLastFreed\": 1500000000,\n  \"autoCleanExcluded\": [\"npm\"]\n}\n";
    DryRun dry(settings);
    EXPECT_EQ(dry.run.status, 0);
    const std::string& out = dry.run.output;
    // Monthly at 07:05 after a run on 31 March is expected next on 30 April, the last day of a
    // month with no 31st.
    Date due = sys_days(year(2025) / 4 / 30) + hours(7) + minutes(5);
    // 1500000000 freed bytes are expected to print as 1.5 GB. The schedule line joins the hour,
    // the minute and the low-space threshold.
    EXPECT_TRUE(
        out.starts_with("Schedule: Monthly at 07:05, and below 25 GB free\n"
                        "Last run: " +
                        inUtc(last) +
                        " \u2014 freed 1.5 GB\n"
                        "Next due: " +
                        inUtc(due) +
                        "\n"
                        "\nWould clean:\n  Application Caches\n  Command-Line Tool Cache\n"))
        << out;
    EXPECT_NE(out.find("\n  System & App Logs\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nWould skip:\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n  NPM Cache \u2014 you turned this one off\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n  Trash \u2014 only ever cleaned by hand\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Review"), std::string::npos) << "only safe categories are listed";
}

TEST(AutoCleanMode, AChosenScheduleIsNotArmedByADryRun) {
    // Daily with no hour or minute set prints 13:00, and no Last run or Next due line follows the
    // schedule.
    DryRun dry("{\"autoCleanSchedule\":\"daily\"}");
    EXPECT_EQ(dry.run.status, 0);
    EXPECT_TRUE(dry.run.output.starts_with("Schedule: Daily at 13:00\n\nWould clean:\n"))
        << dry.run.output;
}

TEST(AutoCleanMode, LowSpaceAloneAndNoSettingsAtAll) {
    DryRun lowSpace("{\"autoCleanOnLowSpace\":true}");
    EXPECT_TRUE(
        lowSpace.run.output.starts_with("Schedule: Off, and below 10 GB free\n\nWould clean:\n"))
        << lowSpace.run.output;
    DryRun none("");
    EXPECT_EQ(none.run.status, 0);
    EXPECT_TRUE(none.run.output.starts_with("Schedule: Off\n\nWould clean:\n")) << none.run.output;
    // Settings that do not parse are read as no settings at all, and the DryRun constructor still
    // checks that the broken file is left unchanged.
    DryRun corrupt("{\"autoCleanSchedule\": \"daily\",");
    EXPECT_TRUE(corrupt.run.output.starts_with("Schedule: Off\n\nWould clean:\n"))
        << corrupt.run.output;
}
