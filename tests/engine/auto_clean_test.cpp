// SPDX-License-Identifier: GPL-3.0-or-later
#include <climits>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/text.h"
#include "engine/auto_clean.h"
#include "engine/catalog.h"
#include "engine/local_time.h"
#include "support/fake_notifier.h"
#include "support/fixture.h"
#include "support/stored_settings.h"

using namespace bramwick;
using namespace std::chrono;
using AutoClean::Schedule;

namespace {

// Berlin from the zone database, or the same rule written out where the database is missing.
const char* berlin() {
    struct stat st {};
    return ::stat("/usr/share/zoneinfo/Europe/Berlin", &st) == 0 ? "Europe/Berlin"
                                                                 : "CET-1CEST,M3.5.0,M10.5.0/3";
}

// tzset makes the C library read TZ again right away, so later local-time conversions use the new
// zone.
void useZone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
}

// Builds a UTC instant from civil fields, so expected results read as calendar times.
Date utc(int y, unsigned m, unsigned d, int hh, int mm, int ss = 0) {
    return sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss);
}

// Prints in UTC with gmtime_r, so the text does not depend on TZ. An empty optional prints "none",
// which lets failures compare readable strings.
std::string show(std::optional<Date> date) {
    if (!date) return "none";
    std::time_t t = system_clock::to_time_t(*date);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

// Each test gets its own settings file in the test home, and Berlin time.
class AutoCleanTest : public ::testing::Test {
  protected:
    // Each test starts with an empty home and Berlin time, so the due times below do not depend on
    // the machine's zone.
    void SetUp() override {
        test::clearHome();
        useZone(berlin());
    }
    // Each test has its own Settings stored as settings.json in the test home.
    std::shared_ptr<Settings> settings = test::settingsAt(test::home() + "/settings.json");
};

// Defaults are a safe risk and a delete action, the only kind the plan test takes. The name "Name
// of <id>" lets skip records be matched by their id.
CleanupCategory category(std::string id, Risk risk = Risk::safe,
                         CleanAction::Kind action = CleanAction::Kind::delete_) {
    CleanupCategory c;
    // The name is built before the id is moved into place.
    c.name = "Name of " + id;
    c.id = std::move(id);
    c.risk = risk;
    c.action.kind = action;
    return c;
}

RunningApplication app(pid_t pid, std::string identifier, std::string name = {},
                       std::string bundlePath = {}) {
    RunningApplication a;
    a.pid = pid;
    a.bundleIdentifier = std::move(identifier);
    a.name = std::move(name);
    a.bundlePath = std::move(bundlePath);
    return a;
}

// Same shape as the applications fake: a fixed list, with activate and requestQuit that do
// nothing.
class FakeApplications : public RunningApplications {
  public:
    std::vector<RunningApplication> apps;
    std::vector<RunningApplication> list() const override { return apps; }
    bool activate(const RunningApplication&) override { return false; }
    std::optional<std::string> requestQuit(const RunningApplication&) override { return "no"; }
};

} // namespace

TEST_F(AutoCleanTest, SchedulesHaveRawValuesAndTitlesInPickerOrder) {
    std::vector<std::string> raw, titles;
    // allSchedules fixes the order shown in the picker.
    for (auto s : AutoClean::allSchedules)
        raw.emplace_back(AutoClean::rawValue(s)), titles.emplace_back(AutoClean::title(s));
    EXPECT_EQ(raw, (std::vector<std::string>{"off", "daily", "weekly", "monthly"}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Off", "Daily", "Weekly", "Monthly"}));
    EXPECT_EQ(AutoClean::scheduleFromRaw("weekly"), Schedule::weekly);
    // scheduleFromRaw matches case exactly and rejects values it does not know.
    EXPECT_FALSE(AutoClean::scheduleFromRaw("Weekly"));
    EXPECT_FALSE(AutoClean::scheduleFromRaw("hourly"));
}

TEST_F(AutoCleanTest, MissingOrMistypedSettingsReadAsDefaults) {
    // With nothing stored, the defaults are: off, 13:00, a 10 GB limit, notify on, low space off,
    // and nothing freed.
    EXPECT_EQ(AutoClean::schedule(*settings), Schedule::off);
    EXPECT_EQ(AutoClean::hour(*settings), 13);
    EXPECT_EQ(AutoClean::minute(*settings), 0);
    EXPECT_EQ(AutoClean::lowSpaceGB(*settings), 10);
    EXPECT_TRUE(AutoClean::notify(*settings));
    EXPECT_FALSE(AutoClean::onLowSpace(*settings));
    EXPECT_EQ(AutoClean::lastFreed(*settings), 0);
    EXPECT_FALSE(AutoClean::isEnabled(*settings));

    test::setSetting(*settings, "autoCleanSchedule", "hourly");
    test::setSetting(*settings, "autoCleanHour", "7");
    test::setSetting(*settings, "autoCleanMinute", 7.5);
    test::setSetting(*settings, "autoCleanNotify", "yes");
    test::setSetting(*settings, "autoCleanLastRun", "yesterday");
    // Every value below is stored with the wrong type, and each reader falls back to its default.
    // The exclusion list drops the number but keeps its strings.
    test::setSetting(*settings, "autoCleanExcluded", nlohmann::json::array({"npm", 3, "trash"}));
    EXPECT_EQ(AutoClean::schedule(*settings), Schedule::off);
    EXPECT_EQ(AutoClean::hour(*settings), 13);
    EXPECT_EQ(AutoClean::minute(*settings), 0);
    EXPECT_TRUE(AutoClean::notify(*settings));
    EXPECT_FALSE(AutoClean::lastRun(*settings));
    EXPECT_EQ(AutoClean::excluded(*settings), (std::set<std::string>{"npm", "trash"}));
    // A stored schedule it does not know reads as off.
    EXPECT_FALSE(AutoClean::isEnabled(*settings)) << "an unknown schedule is off";
    test::setSetting(*settings, "autoCleanOnLowSpace", true);
    // Turning low space on enables automatic cleaning even while the schedule is off.
    EXPECT_TRUE(AutoClean::isEnabled(*settings));
}

TEST_F(AutoCleanTest, WritersStoreWhatTheReadersAndOtherWindowsExpect) {
    EXPECT_FALSE(AutoClean::setExcluded({"zsh-cache", "app-caches"}, *settings));
    // The set is written as a sorted JSON array.
    EXPECT_EQ(*test::setting(*settings, "autoCleanExcluded"),
              nlohmann::json::array({"app-caches", "zsh-cache"}));
    EXPECT_FALSE(AutoClean::setExcluded({}, *settings));
    // An empty set is stored as an empty array, not as a removed key.
    EXPECT_EQ(*test::setting(*settings, "autoCleanExcluded"), nlohmann::json::array());

    AutoClean::setTimeOfDay(7, 45, *settings);
    EXPECT_EQ(test::integerSetting(*settings, "autoCleanHour"), 7);
    EXPECT_EQ(test::integerSetting(*settings, "autoCleanMinute"), 45);
    // Out-of-range values are clamped as they are written: 99 becomes 23 and -3 becomes 0.
    AutoClean::setTimeOfDay(99, -3, *settings);
    EXPECT_EQ(AutoClean::hour(*settings), 23);
    EXPECT_EQ(AutoClean::minute(*settings), 0);

    Date when = utc(2025, 6, 10, 12, 0, 30);
    AutoClean::setLastRun(when, *settings);
    // The 30 seconds survive the round trip through the settings file.
    EXPECT_EQ(AutoClean::lastRun(*settings), when);
    // Setting nullopt removes the key instead of storing null.
    EXPECT_FALSE(AutoClean::setLastRun(std::nullopt, *settings));
    EXPECT_FALSE(test::hasSetting(*settings, "autoCleanLastRun"));
    AutoClean::setEnabledAt(when, *settings);
    AutoClean::setEnabledAt(std::nullopt, *settings);
    EXPECT_FALSE(test::hasSetting(*settings, "autoCleanEnabledAt"));
}

namespace {
// Holds the stored schedule, the raw hour and minute, an optional last run and arming time, and
// the expected next due instant, or none.
struct DueCase {
    const char* what;
    Schedule schedule;
    std::int64_t hour, minute;
    std::optional<Date> lastRun, enabledAt;
    std::optional<Date> due;
};
} // namespace

// All times in Berlin: UTC+1 in winter, UTC+2 in summer. In 2025 the clock went forward at
// 02:00 on 30 March and back at 03:00 on 26 October.
TEST_F(AutoCleanTest, NextDueFollowsTheLocalCalendar) {
    // June is UTC+2, so 13:00 local is 11:00 UTC. After a run, the next due date is always a later
    // calendar day: 23:00 local on 1 June still waits for 2 June. From arming alone, the same day
    // counts when its time is strictly later. A monthly day past the month's end falls on its last
    // day. A skipped time moves to 03:00 CEST, which is 01:00 UTC.
    const std::vector<DueCase> cases{
        {"daily: the next day at the time, not 24 hours after the run",
         Schedule::daily,
         13,
         0,
         utc(2025, 6, 10, 18, 10),
         {},
         utc(2025, 6, 11, 11, 0)},
        {"weekly from Monday 23:50 is the next Monday",
         Schedule::weekly,
         13,
         0,
         utc(2025, 6, 9, 21, 50),
         {},
         utc(2025, 6, 16, 11, 0)},
        {"the day of the run is the local one (00:30 Monday is Sunday in UTC)",
         Schedule::weekly,
         13,
         0,
         utc(2025, 6, 8, 22, 30),
         {},
         utc(2025, 6, 16, 11, 0)},
        {"monthly from 31 January is the last day of February",
         Schedule::monthly,
         13,
         0,
         utc(2025, 1, 31, 9, 0),
         {},
         utc(2025, 2, 28, 12, 0)},
        {"monthly in a leap year",
         Schedule::monthly,
         13,
         0,
         utc(2024, 1, 31, 9, 0),
         {},
         utc(2024, 2, 29, 12, 0)},
        {"monthly from 31 March is 30 April, in summer time",
         Schedule::monthly,
         13,
         0,
         utc(2025, 3, 31, 9, 0),
         {},
         utc(2025, 4, 30, 11, 0)},
        {"monthly across the year",
         Schedule::monthly,
         8,
         15,
         utc(2025, 12, 31, 9, 0),
         {},
         utc(2026, 1, 31, 7, 15)},
        {"a time the clock skips moves to the moment it goes forward",
         Schedule::daily,
         2,
         30,
         utc(2025, 3, 29, 9, 0),
         {},
         utc(2025, 3, 30, 1, 0)},
        {"a time the clock shows twice counts the first time",
         Schedule::daily,
         2,
         30,
         utc(2025, 10, 25, 9, 0),
         {},
         utc(2025, 10, 26, 0, 30)},
        {"the day the clock goes forward keeps the wall time",
         Schedule::daily,
         13,
         0,
         utc(2025, 3, 29, 9, 0),
         {},
         utc(2025, 3, 30, 11, 0)},
        {"armed after the time: the next day",
         Schedule::daily,
         13,
         0,
         {},
         utc(2025, 6, 10, 12, 0),
         utc(2025, 6, 11, 11, 0)},
        {"armed before the time: the same day",
         Schedule::weekly,
         13,
         0,
         {},
         utc(2025, 6, 10, 10, 0),
         utc(2025, 6, 10, 11, 0)},
        {"armed exactly at the time: strictly after, so the next day",
         Schedule::daily,
         13,
         0,
         {},
         utc(2025, 6, 10, 11, 0),
         utc(2025, 6, 11, 11, 0)},
        {"armed between the two 02:30s: the first one has passed",
         Schedule::daily,
         2,
         30,
         {},
         utc(2025, 10, 26, 0, 40),
         utc(2025, 10, 27, 1, 30)},
        {"armed before a skipped time",
         Schedule::monthly,
         2,
         30,
         {},
         utc(2025, 3, 30, 0, 0),
         utc(2025, 3, 30, 1, 0)},
        {"the last run decides, not the arming", Schedule::daily, 13, 0, utc(2025, 6, 1, 9, 0),
         utc(2025, 6, 20, 9, 0), utc(2025, 6, 2, 11, 0)},
        {"off is never due", Schedule::off, 13, 0, utc(2025, 6, 1, 9, 0), {}, {}},
        {"never armed and never run", Schedule::daily, 13, 0, {}, {}, {}},
        // Out of range, a stored hour or minute reads as the nearest one a clock shows.
        {"an hour no clock shows",
         Schedule::daily,
         24,
         0,
         utc(2025, 6, 1, 9, 0),
         {},
         utc(2025, 6, 2, 21, 0)},
        {"a negative minute",
         Schedule::daily,
         13,
         -1,
         {},
         utc(2025, 6, 1, 9, 0),
         utc(2025, 6, 1, 11, 0)},
        {"the largest stored hour",
         Schedule::daily,
         std::numeric_limits<std::int64_t>::max(),
         0,
         utc(2025, 6, 1, 9, 0),
         {},
         utc(2025, 6, 2, 21, 0)},
    };
    // Each case gets a fresh home and settings file, so nothing carries over. Hour and minute are
    // written raw, bypassing setTimeOfDay's clamping, to test the readers.
    for (const auto& c : cases) {
        test::clearHome();
        const auto s = test::settingsAt(test::home() + "/due.json");
        AutoClean::setSchedule(c.schedule, *s);
        test::setSetting(*s, "autoCleanHour", c.hour);
        test::setSetting(*s, "autoCleanMinute", c.minute);
        if (c.lastRun) AutoClean::setLastRun(c.lastRun, *s);
        if (c.enabledAt) AutoClean::setEnabledAt(c.enabledAt, *s);
        // Comparing printed text makes a failure show both instants.
        EXPECT_EQ(show(AutoClean::nextDue(*s)), show(c.due)) << c.what;
    }
}

// Tries stored instants of 1e300, -1e300 and plus or minus 9.2e9, far outside the clock's range.
// nextDue may answer none, but any date it gives must be later than the stored one.
TEST_F(AutoCleanTest, NextDueOutsideTheClocksRangeDoesNotOverflow) {
    AutoClean::setSchedule(Schedule::monthly, *settings);
    for (double stored : {1e300, -1e300, 9.2e9, -9.2e9}) {
        test::setSetting(*settings, "autoCleanLastRun", stored);
        auto due = AutoClean::nextDue(*settings);
        if (due) {
            EXPECT_GT(*due, *AutoClean::lastRun(*settings)) << stored;
        }
        test::removeSetting(*settings, "autoCleanLastRun");
        test::setSetting(*settings, "autoCleanEnabledAt", stored);
        due = AutoClean::nextDue(*settings);
        if (due) {
            EXPECT_GT(*due, *AutoClean::enabledAt(*settings)) << stored;
        }
        test::removeSetting(*settings, "autoCleanEnabledAt");
        // A last run stored far ahead never makes a clean due today.
        test::setSetting(*settings, "autoCleanLastRun", stored);
        // Free bytes of 1 with low space off, and a last run stored far ahead: reason must stay
        // empty on an ordinary day.
        if (stored > 0) {
            EXPECT_FALSE(AutoClean::reason(1, *settings, utc(2025, 6, 1, 9, 0))) << stored;
        }
        test::removeSetting(*settings, "autoCleanLastRun");
    }
}

TEST_F(AutoCleanTest, ZonesWhoseClockSkipsMidnightStartTheDayAfterTheGap) {
    // São Paulo went from 00:00 straight to 01:00 on 4 November 2018.
    struct stat st {};
    useZone(::stat("/usr/share/zoneinfo/America/Sao_Paulo", &st) == 0
                ? "America/Sao_Paulo"
                : "<-03>3<-02>,M11.1.0/0,M2.3.0/0");
    // 00:00 to 00:59 do not exist in São Paulo that day. Each maps to the instant the clock
    // resumed, 01:00 at UTC-2, which is 03:00 UTC.
    EXPECT_EQ(show(LocalTime::moment(year(2018) / November / 4, 0, 0)), "2018-11-04 03:00:00 UTC");
    EXPECT_EQ(show(LocalTime::moment(year(2018) / November / 4, 0, 59)), "2018-11-04 03:00:00 UTC");
    EXPECT_EQ(show(LocalTime::moment(year(2018) / November / 4, 1, 0)), "2018-11-04 03:00:00 UTC");
    // A date that does not exist gives no moment, rather than rolling over into March.
    EXPECT_EQ(show(LocalTime::moment(year(2018) / February / 30, 1, 0)), "none");
}

// The first reason call stores the current time as enabledAt and returns none. Armed at 14:00:07
// Berlin, after 13:00, the first due time is 13:00 the next day, which is 11:00 UTC.
TEST_F(AutoCleanTest, FirstCheckArmsTheScheduleAndTheNextTimeAfterItIsDue) {
    AutoClean::setSchedule(Schedule::daily, *settings);
    const std::int64_t plenty = std::numeric_limits<std::int64_t>::max();
    Date armed = utc(2025, 6, 10, 12, 0, 7); // 14:00:07 in Berlin
    EXPECT_FALSE(AutoClean::reason(plenty, *settings, armed));
    EXPECT_EQ(AutoClean::enabledAt(*settings), armed);
    // One second before the due time nothing happens, and the stored arming time stays the same.
    EXPECT_FALSE(AutoClean::reason(plenty, *settings, utc(2025, 6, 11, 10, 59, 59)));
    EXPECT_EQ(AutoClean::enabledAt(*settings), armed) << "armed only once";
    EXPECT_EQ(AutoClean::reason(plenty, *settings, utc(2025, 6, 11, 11, 0)), "daily clean");

    AutoClean::setSchedule(Schedule::monthly, *settings);
    // The run at 13:05 Berlin on 11 June makes 11 July at 13:00 Berlin due, even though that is
    // earlier in the day than the run.
    AutoClean::setLastRun(utc(2025, 6, 11, 11, 5), *settings);
    EXPECT_FALSE(AutoClean::reason(plenty, *settings, utc(2025, 7, 11, 10, 59)));
    EXPECT_EQ(AutoClean::reason(plenty, *settings, utc(2025, 7, 11, 11, 0)), "monthly clean");
}

TEST_F(AutoCleanTest, ScheduleOffNeverArms) {
    // Low space is on but the schedule is off. Even with the largest free-byte count, which reads
    // as unknown free space, nothing triggers, and no arming time is written.
    test::setSetting(*settings, "autoCleanOnLowSpace", true);
    EXPECT_FALSE(AutoClean::reason(std::numeric_limits<std::int64_t>::max(), *settings,
                                   utc(2025, 6, 1, 9, 0)));
    EXPECT_FALSE(test::hasSetting(*settings, "autoCleanEnabledAt"));
}

namespace {
struct LowSpaceCase {
    const char* what;
    std::int64_t gigabytes;
    std::int64_t freeBytes;
    std::optional<int> lastRunSecondsAgo;
    std::optional<std::string> reason;
};
} // namespace

TEST_F(AutoCleanTest, LowSpaceTriggersBelowTheLimitAtMostOnceAnHour) {
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    // The limit is in decimal GB and triggers only strictly below it. After any automatic run it
    // waits more than 3600 seconds. INT64_MAX free bytes means unknown and never triggers. A
    // stored limit is clamped to 1 to 200 GB.
    const std::vector<LowSpaceCase> cases{
        {"one byte below", 10, 9'999'999'999, {}, "free space fell below 10 GB"},
        {"at the limit", 10, 10'000'000'000, {}, {}},
        {"an hour after any automatic clean: not yet", 10, 1, 3600, {}},
        {"a second later", 10, 1, 3601, "free space fell below 10 GB"},
        {"unknown free space", 10, largest, {}, {}},
        // A stored limit out of the settings' 1...200 GB reads as the nearest end of it.
        {"a limit of zero reads as 1 GB", 0, 0, {}, "free space fell below 1 GB"},
        {"and a negative one", -5, 999'999'999, {}, "free space fell below 1 GB"},
        {"a limit beyond every byte count reads as 200 GB",
         largest,
         199'999'999'999,
         {},
         "free space fell below 200 GB"},
        {"and leaves more free space alone", largest, 200'000'000'000, {}, {}},
        {"and still leaves unknown space alone", largest, largest, {}, {}},
    };
    // A fixed instant keeps the one-hour arithmetic exact.
    const Date now = utc(2025, 6, 10, 9, 0);
    for (const auto& c : cases) {
        test::clearHome();
        const auto s = test::settingsAt(test::home() + "/low.json");
        test::setSetting(*s, "autoCleanOnLowSpace", true);
        test::setSetting(*s, "autoCleanLowSpaceGB", c.gigabytes);
        if (c.lastRunSecondsAgo) AutoClean::setLastRun(now - seconds(*c.lastRunSecondsAgo), *s);
        EXPECT_EQ(AutoClean::reason(c.freeBytes, *s, now), c.reason) << c.what;
    }
}

TEST_F(AutoCleanTest, LowSpaceWinsOverADueScheduleAndIsOffUnlessSwitchedOn) {
    // A weekly schedule last run on 1 June is long overdue by 30 June.
    AutoClean::setSchedule(Schedule::weekly, *settings);
    AutoClean::setLastRun(utc(2025, 6, 1, 9, 0), *settings);
    const Date now = utc(2025, 6, 30, 9, 0);
    EXPECT_EQ(AutoClean::reason(1, *settings, now), "weekly clean");
    test::setSetting(*settings, "autoCleanOnLowSpace", true);
    // Once low space is on and 1 byte is free, its reason replaces the due schedule's.
    EXPECT_EQ(AutoClean::reason(1, *settings, now), "free space fell below 10 GB");
}

// Only safe categories with a delete action are taken. Caution risk and trash, admin and command
// actions are dropped with no skip entry. Others are skipped when moved from warning, kept in a
// custom folder, excluded, marked never automatic, or busy with a running app. "both" is excluded
// and never automatic, but is reported as turned off, so exclusion is tested first.
TEST_F(AutoCleanTest, PlanTakesOnlyWhatIsSafeToDeleteUnattended) {
    auto moved = category("moved");
    moved.movedFrom = Level::warning;
    auto folder = category("folder");
    folder.customFolder = "/data/folder";
    auto both = category("both");
    both.neverAutomatic = true; // and excluded: the first rule that matches names it
    auto byHand = category("by-hand");
    byHand.neverAutomatic = true;
    auto browser = category("browser");
    browser.busyApps = {"org.example.Closed", "org.example.Browser", "org.example.Mail"};
    auto mail = category("mail");
    mail.busyApps = {"org.example.Mail"};
    auto editor = category("editor");
    editor.busyApps = {"org.example.Editor"};
    auto nameless = category("nameless");
    nameless.busyApps = {"org.example.Nameless"};
    const std::vector<CleanupCategory> categories{
        category("logs"),
        category("review", Risk::caution),
        category("trash-it", Risk::safe, CleanAction::Kind::trash),
        category("admin", Risk::safe, CleanAction::Kind::admin),
        category("command", Risk::safe, CleanAction::Kind::command),
        moved,
        folder,
        both,
        byHand,
        browser,
        mail,
        editor,
        nameless,
        category("off"),
        category("caches"),
    };
    // Names in busy reasons come from the bundle file name without ".app", else from name, else
    // from the identifier. Browser lists Browser before Mail and is reported with Browser, so the
    // order follows busyApps, not the running list.
    const std::vector<RunningApplication> running{
        app(10, "org.example.Mail", "mail-bin", "/Applications/Mail Client.app"),
        app(11, "org.example.Browser", "Web Browser"), app(12, "org.example.Nameless"),
        app(13, "", "org.example.Editor"), // no identifier: matches nothing
    };
    AutoClean::setExcluded({"both", "off"}, *settings);

    auto plan = AutoClean::plan(categories, running, *settings);
    std::vector<std::string> taken;
    for (const auto& c : plan.categories)
        taken.push_back(c.id);
    // The taken categories keep their input order.
    EXPECT_EQ(taken, (std::vector<std::string>{"logs", "editor", "caches"}));
    const std::string byHandOnly = "you moved it to Safe to Remove, so only cleaned by hand";
    EXPECT_EQ(plan.skipped, (std::vector<AutoClean::Skip>{
                                {"Name of moved", byHandOnly},
                                {"Name of folder", byHandOnly},
                                {"Name of both", "you turned this one off"},
                                {"Name of by-hand", "only ever cleaned by hand"},
                                {"Name of browser", "Web Browser is open"},
                                {"Name of mail", "Mail Client is open"},
                                {"Name of nameless", "org.example.Nameless is open"},
                                {"Name of off", "you turned this one off"},
                            }));
}

TEST_F(AutoCleanTest, OnlyThisUsersApplicationsKeepACategoryBusy) {
    FakeApplications provider;
    // Entries whose process is this user's are kept. Pid 0 and a pid that cannot exist are
    // dropped.
    provider.apps = {app(::getpid(), "org.example.Mine"), app(0, "org.example.NoProcess"),
                     app(INT_MAX, "org.example.Gone")};
    // As root, pid 1 would belong to this user, so the root-owned case is added only otherwise.
    if (!test::runningAsRoot()) provider.apps.push_back(app(1, "org.example.Root"));
    auto mine = AutoClean::runningApplications(provider);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].bundleIdentifier, "org.example.Mine");
}

TEST_F(AutoCleanTest, NotificationSaysWhatWasFreedAndOnlyWhenWantedAndPossible) {
    EXPECT_EQ(AutoClean::notificationTitle(0), "Nothing to clean");
    // The title uses byteCount, so 1,500,000 bytes reads as "1.5 MB".
    EXPECT_EQ(AutoClean::notificationTitle(1'500'000), "Freed 1.5 MB");
    EXPECT_EQ(AutoClean::notificationBody(0, "weekly clean"),
              "Bramwick ran a weekly clean. Everything safe was already clean.");
    EXPECT_EQ(AutoClean::notificationBody(2, "free space fell below 10 GB"),
              "Bramwick ran a free space fell below 10 GB and removed caches, logs and build data "
              "that regenerate.");

    test::FakeNotifier notifier;
    notifier.installed = false;
    // No notification is posted when the notifier is not installed or the notify setting is false.
    EXPECT_FALSE(AutoClean::postNotification(0, "daily clean", notifier, *settings));
    notifier.installed = true;
    test::setSetting(*settings, "autoCleanNotify", false);
    EXPECT_FALSE(AutoClean::postNotification(0, "daily clean", notifier, *settings));
    EXPECT_TRUE(notifier.posted.empty());
    test::removeSetting(*settings, "autoCleanNotify");
    // With the setting removed, notify falls back to its default of on, and one notification is
    // posted.
    EXPECT_TRUE(AutoClean::postNotification(0, "daily clean", notifier, *settings));
    ASSERT_EQ(notifier.posted.size(), 1u);
    EXPECT_EQ(notifier.posted[0].first, "Nothing to clean");
}

TEST_F(AutoCleanTest, RecordNamesThePlanTheSkippedAndTheItemsInUse) {
    AutoClean::Plan plan;
    plan.categories = {category("logs"), category("caches")};
    EXPECT_EQ(AutoClean::recordTitle("daily clean", 2'500'000'000),
              "Automatic clean (daily clean): 2.5 GB");
    // With the last count 0, the detail is just the taken categories' names.
    EXPECT_EQ(AutoClean::recordDetail(plan, 1, 0), "Name of logs, Name of caches");
    EXPECT_EQ(AutoClean::recordDetail(plan, 5, 3),
              "Name of logs, Name of caches\n3 items were in use and left alone.");
    EXPECT_EQ(AutoClean::recordDetail(plan, 5, 1),
              "Name of logs, Name of caches\n1 items were in use and left alone.");
    plan.skipped = {{"Trash", "only ever cleaned by hand"}, {"Mail", "Mail is open"}};
    // With a first count of 0, the "Nothing to remove" sentence appears, followed by each skip as
    // its name with its reason in brackets.
    EXPECT_EQ(AutoClean::recordDetail(plan, 0, 0),
              "Nothing to remove \u2014 everything safe was already clean.\n"
              "Skipped: Trash (only ever cleaned by hand), Mail (Mail is open)");
}

TEST_F(AutoCleanTest, StoredValuesReadWithinTheirRangesAndAFutureDateAsNone) {
    // A hand-edited or damaged file: no time of day that is none, no negative size, and no
    // clock set wrong once holding off the automatic clean until a date to come.
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    const std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* key;
        std::int64_t stored;
        std::function<std::int64_t(const Settings&)> read;
        // Each reader clamps to its range: hour 0 to 23, minute 0 to 59, low space 1 to 200, freed
        // bytes from 0 up, and unused-app days 1 to 3650.
        std::int64_t expected;
    } cases[] = {
        {"autoCleanHour", largest, AutoClean::hour, 23},
        {"autoCleanHour", -1, AutoClean::hour, 0},
        {"autoCleanMinute", 60, AutoClean::minute, 59},
        {"autoCleanMinute", smallest, AutoClean::minute, 0},
        {"autoCleanLowSpaceGB", 0, AutoClean::lowSpaceGB, 1},
        {"autoCleanLowSpaceGB", largest, AutoClean::lowSpaceGB, 200},
        {"autoCleanLastFreed", smallest, AutoClean::lastFreed, 0},
        {"autoCleanLastFreed", largest, AutoClean::lastFreed, largest},
        {"unusedAppDays", largest, Catalog::unusedAppDays, 3650},
        {"unusedAppDays", -3, Catalog::unusedAppDays, 1},
    };
    for (const auto& c : cases) {
        test::setSetting(*settings, c.key, c.stored);
        EXPECT_EQ(c.read(*settings), c.expected) << c.key << " " << c.stored;
    }

    const Date now = std::chrono::system_clock::now();
    AutoClean::setSchedule(Schedule::daily, *settings);
    AutoClean::setLastRun(now + hours(24 * 400), *settings);
    AutoClean::setEnabledAt(now + hours(24 * 400), *settings);
    // Instants 400 days ahead read as none, as if no run had happened.
    EXPECT_FALSE(AutoClean::lastRun(*settings));
    EXPECT_FALSE(AutoClean::enabledAt(*settings));
    // The clean is due as if it never ran: the check arms it now, and it comes at its time.
    EXPECT_FALSE(AutoClean::reason(largest, *settings, now));
    ASSERT_TRUE(AutoClean::enabledAt(*settings));
    // 25 hours later is sure to pass the next 13:00 in Berlin, whatever time of day now is.
    EXPECT_TRUE(AutoClean::reason(largest, *settings, now + hours(25)));
}

// The daily clean ran ten minutes ago, then the clock went back an hour (a correction, a clock
// kept in local time meeting another zone): its last run now lies ahead, and it ran recently.
TEST_F(AutoCleanTest, ALastRunALittleAheadOfTheClockMeansItRanJustNow) {
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    // Each case stores a last run of now plus ahead minus ten minutes: 50 minutes ahead, 29 hours
    // 50 minutes ahead, or about 400 days ahead.
    const Date now = utc(2025, 6, 11, 12, 0); // 14:00 in Berlin, after the 13:00 clean
    AutoClean::setSchedule(Schedule::daily, *settings);
    AutoClean::setEnabledAt(now - hours(24 * 30), *settings);
    struct Case {
        hours ahead;
        bool due;
    } cases[] = {{hours(1), false}, {hours(30), false}, {hours(24 * 400), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ahead.count());
        AutoClean::setLastRun(now + c.ahead - minutes(10), *settings);
        EXPECT_EQ(AutoClean::reason(largest, *settings, now).has_value(), c.due);
        // The two-argument lastRun returns now for a run a little ahead of the clock, and none for
        // one far ahead. That far-ahead case is then due from its 30-day-old arming.
        EXPECT_EQ(AutoClean::lastRun(*settings, now), c.due ? std::nullopt : std::optional(now));
    }
    // Once the clock has passed it again, the schedule goes on from that day.
    AutoClean::setLastRun(now + hours(1), *settings);
    // The run at 15:00 Berlin on 11 June makes 13:00 on 12 June next. now plus 24 hours, 14:00
    // Berlin, is past it, while now plus 2 hours is not.
    EXPECT_FALSE(AutoClean::reason(largest, *settings, now + hours(2)));
    EXPECT_TRUE(AutoClean::reason(largest, *settings, now + hours(24)));
    // The low-space clean waits its hour from that run too.
    test::setSetting(*settings, "autoCleanOnLowSpace", true);
    // 90 minutes after now is 30 minutes after the stored run, and 3 hours after now is two hours
    // after it. The low-space hour is counted from the run, not from the clock's current time.
    EXPECT_FALSE(AutoClean::reason(0, *settings, now + minutes(90)).has_value());
    EXPECT_TRUE(AutoClean::reason(0, *settings, now + hours(3)).has_value());
}
