// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/auto_clean.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/edition.h"
#include "base/text.h"
#include "engine/local_time.h"
#include "engine/scanner.h"
#include "engine/settings_keys.h"
#include "platform/settings.h"

namespace bramwick::AutoClean {

namespace {

// Decimal gigabytes, the same units `Text::byteCount` writes, so the threshold matches the sizes
// the user sees.
constexpr std::int64_t bytesPerGB = 1'000'000'000;
// The threshold is read within its range (lowSpaceGB), so its bytes always fit.
static_assert(minimumLowSpaceGB > 0 &&
              maximumLowSpaceGB <= std::numeric_limits<std::int64_t>::max() / bytesPerGB);

// Settings hold seconds since the reference date. A date more than `futureSlack` ahead of now
// reads as absent. One within the slack is pulled back to now, so no stored date read here is ever
// later than `now`.
std::optional<Date> storedDate(const Settings& settings, const char* key, Date now) {
    auto seconds = settings.number(key);
    if (!seconds) return std::nullopt;
    Date date = dateFromReferenceSeconds(*seconds);
    if (date > now + futureSlack) return std::nullopt;
    return std::min(date, now);
}

std::optional<std::string> storeDate(Settings& settings, const char* key,
                                     std::optional<Date> date) {
    // No date removes the key. Either way the result is the settings' own error text, or none on
    // success.
    if (!date) return settings.remove(key);
    return settings.set(key, secondsSinceReferenceDate(*date));
}

// The real user id from /proc/<pid>/status (the folder's owner would say root for processes
// that made themselves undumpable).
std::optional<uid_t> ownerOf(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("Uid:")) continue;
        std::istringstream fields(line.substr(4));
        long long uid = -1;
        if (fields >> uid && uid >= 0) return static_cast<uid_t>(uid);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// Returns the strings stored in the settings. The return after the switch covers values outside
// the enumeration.
std::string_view rawValue(Schedule schedule) {
    switch (schedule) {
    case Schedule::off:
        return "off";
    case Schedule::daily:
        return "daily";
    case Schedule::weekly:
        return "weekly";
    case Schedule::monthly:
        return "monthly";
    }
    return "off";
}

std::string_view title(Schedule schedule) {
    switch (schedule) {
    case Schedule::off:
        return "Off";
    case Schedule::daily:
        return "Daily";
    case Schedule::weekly:
        return "Weekly";
    case Schedule::monthly:
        return "Monthly";
    }
    return "Off";
}

// The inverse of `rawValue`. An unknown string gives none, which `schedule` reads as off.
std::optional<Schedule> scheduleFromRaw(std::string_view raw) {
    for (Schedule schedule : allSchedules)
        if (rawValue(schedule) == raw) return schedule;
    return std::nullopt;
}

Schedule schedule(const Settings& settings) {
    auto raw = settings.string(SettingsKeys::autoCleanSchedule);
    return raw ? scheduleFromRaw(*raw).value_or(Schedule::off) : Schedule::off;
}

std::int64_t hour(const Settings& settings) {
    // A stored hour outside 0 to 23 is clamped, so 25 reads as 23; the minute below works the same
    // way within 0 to 59.
    return std::clamp<std::int64_t>(
        settings.integer(SettingsKeys::autoCleanHour).value_or(defaultHour), 0, 23);
}
std::int64_t minute(const Settings& settings) {
    return std::clamp<std::int64_t>(
        settings.integer(SettingsKeys::autoCleanMinute).value_or(defaultMinute), 0, 59);
}
bool onLowSpace(const Settings& settings) {
    return settings.boolean(SettingsKeys::autoCleanOnLowSpace).value_or(false);
}
std::int64_t lowSpaceGB(const Settings& settings) {
    // The clamp keeps the value within the range the static_assert above checks, so `reason` can
    // multiply it into bytes.
    return std::clamp(
        settings.integer(SettingsKeys::autoCleanLowSpaceGB).value_or(defaultLowSpaceGB),
        minimumLowSpaceGB, maximumLowSpaceGB);
}
bool notify(const Settings& settings) {
    return settings.boolean(SettingsKeys::autoCleanNotify).value_or(true);
}

std::set<std::string> excluded(const Settings& settings) {
    std::set<std::string> ids;
    auto stored = settings.value(SettingsKeys::autoCleanExcluded);
    // Anything other than an array reads as no exclusions, and entries that are not strings are
    // ignored.
    if (stored && stored->is_array())
        for (const auto& id : *stored)
            if (id.is_string()) ids.insert(id.get<std::string>());
    return ids;
}

std::optional<Date> enabledAt(const Settings& settings, Date now) {
    return storedDate(settings, SettingsKeys::autoCleanEnabledAt, now);
}
std::optional<Date> lastRun(const Settings& settings, Date now) {
    return storedDate(settings, SettingsKeys::autoCleanLastRun, now);
}
std::int64_t lastFreed(const Settings& settings) {
    // A negative stored value reads as 0.
    return std::max<std::int64_t>(settings.integer(SettingsKeys::autoCleanLastFreed).value_or(0),
                                  0);
}

bool isEnabled(const Settings& settings) {
    return schedule(settings) != Schedule::off || onLowSpace(settings);
}

std::optional<std::string> setSchedule(Schedule schedule, Settings& settings) {
    return settings.set(SettingsKeys::autoCleanSchedule, std::string(rawValue(schedule)));
}

std::optional<std::string> setTimeOfDay(std::int64_t hour, std::int64_t minute,
                                        Settings& settings) {
    // The hour is written first; if saving it fails, the minute is not written. Both are clamped
    // as their readers clamp them.
    if (auto problem =
            settings.set(SettingsKeys::autoCleanHour, std::clamp<std::int64_t>(hour, 0, 23)))
        return problem;
    return settings.set(SettingsKeys::autoCleanMinute, std::clamp<std::int64_t>(minute, 0, 59));
}

std::optional<std::string> setExcluded(const std::set<std::string>& ids, Settings& settings) {
    // A std::set is already in ascending byte order.
    return settings.set(SettingsKeys::autoCleanExcluded,
                        nlohmann::json(std::vector<std::string>(ids.begin(), ids.end())));
}

std::optional<std::string> setEnabledAt(std::optional<Date> date, Settings& settings) {
    return storeDate(settings, SettingsKeys::autoCleanEnabledAt, date);
}

std::optional<std::string> setLastRun(std::optional<Date> date, Settings& settings) {
    return storeDate(settings, SettingsKeys::autoCleanLastRun, date);
}

std::optional<std::string> setLastFreed(std::int64_t bytes, Settings& settings) {
    return settings.set(SettingsKeys::autoCleanLastFreed, bytes);
}

// After a run, the next clean falls on the run's day plus the interval, at the chosen time.
// Example: daily at 03:00 with a last run Tuesday 23:50 is due Wednesday 03:00. Before any run, it
// counts from the moment of arming instead. An unset schedule, or one never armed, has no due
// date.
std::optional<Date> nextDue(const Settings& settings, Date now) {
    Schedule chosen = schedule(settings);
    if (chosen == Schedule::off) return std::nullopt;
    const std::int64_t h = hour(settings), m = minute(settings);

    // Anchored to the calendar day of the last run, not to its time of day.
    if (auto last = lastRun(settings, now)) {
        auto day = LocalTime::dayOf(*last);
        switch (chosen) {
        case Schedule::daily:
            day = LocalTime::addingDays(day, 1);
            break;
        case Schedule::weekly:
            day = LocalTime::addingDays(day, 7);
            break;
        case Schedule::monthly:
            day = LocalTime::addingMonths(day, 1);
            break;
        case Schedule::off:
            break;
        }
        return LocalTime::moment(day, h, m);
    }

    auto armed = enabledAt(settings, now);
    if (!armed) return std::nullopt;
    auto day = LocalTime::dayOf(*armed);
    // The same day when the time is still ahead, else the next; a day whose time the clock
    // shows only before the moment of arming (the repeated hour) moves on once more.
    for (int offset = 0; offset < 3; ++offset) {
        // Example: armed at 10:00 with the time set to 09:00. Offset 0 gives 09:00 that day, not
        // after arming, so offset 1 gives 09:00 the next day. A moment that cannot be formed ends
        // the search.
        auto due = LocalTime::moment(LocalTime::addingDays(day, offset), h, m);
        if (!due) return std::nullopt;
        if (*due > *armed) return due;
    }
    return std::nullopt;
}

// Without an arming date `nextDue` has nothing to count from. Arming now makes the first scheduled
// clean wait for the chosen time instead of never being due. Low space is checked before the
// schedule, so its reason wins when both apply. Both share `lastRun`, so a scheduled run also
// spaces the next low-space one.
std::optional<std::string> reason(std::int64_t freeBytes, Settings& settings, Date now) {
    Schedule chosen = schedule(settings);
    auto last = lastRun(settings, now);
    // An arming that cannot be saved is armed again at the next check; the settings keep the
    // reason as unsaved, for the settings window to show.
    if (chosen != Schedule::off && !last && !enabledAt(settings, now))
        (void)setEnabledAt(now, settings);

    if (onLowSpace(settings)) {
        // Stored dates are kept within the clock's range, so adding the spacing cannot overflow.
        bool spaced = !last || *last + lowSpaceSpacing < now;
        const std::int64_t gigabytes = lowSpaceGB(settings);
        // Example: with a 10 GB threshold and 9,500,000,000 bytes free, the reason is "free space
        // fell below 10 GB".
        if (freeBytes < gigabytes * bytesPerGB && spaced)
            return fmt::format("free space fell below {} GB", gigabytes);
    }
    if (auto due = nextDue(settings, now); due && now >= *due)
        return Text::lowercased(title(chosen)) + " clean";
    return std::nullopt;
}

// Keeps only the applications whose real user id matches this process's. One whose status cannot
// be read yields none, which never matches, so it is dropped.
std::vector<RunningApplication> runningApplications(const RunningApplications& provider) {
    auto applications = provider.list();
    const uid_t me = ::getuid();
    std::erase_if(applications, [&](const RunningApplication& application) {
        return ownerOf(application.pid) != me;
    });
    return applications;
}

// The first application with this identifier that yields a name wins. The bundle folder's name
// without its extension comes first ("Xcode.app" gives "Xcode"), then the listed name. The
// identifier itself is the last resort. `dot > 0` leaves a name that starts with its only dot
// whole.
std::string appName(const std::string& identifier, const std::vector<RunningApplication>& running) {
    for (const auto& application : running) {
        if (application.bundleIdentifier != identifier) continue;
        if (!application.bundlePath.empty()) {
            std::string name = Scanner::lastComponent(application.bundlePath);
            if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
            if (!name.empty()) return name;
        }
        if (!application.name.empty()) return application.name;
    }
    return identifier;
}

// Only safe categories whose action deletes are considered; the others are left out without a skip
// line. For the rest, the first matching reason in this order is recorded. When several of a
// category's apps are running, the first one in `busyApps` is named.
Plan plan(const std::vector<CleanupCategory>& categories,
          const std::vector<RunningApplication>& running, const Settings& settings) {
    std::set<std::string> runningIds;
    for (const auto& application : running)
        if (!application.bundleIdentifier.empty()) runningIds.insert(application.bundleIdentifier);
    const auto off = excluded(settings);

    Plan result;
    for (const auto& category : categories) {
        if (category.risk != Risk::safe || category.action.kind != CleanAction::Kind::delete_)
            continue;
        auto skip = [&](std::string why) {
            result.skipped.push_back({category.name, std::move(why)});
        };
        if (category.movedFrom || category.customFolder) {
            skip("you moved it to Safe to Remove, so only cleaned by hand");
        } else if (off.contains(category.id)) {
            skip("you turned this one off");
        } else if (category.neverAutomatic) {
            skip("only ever cleaned by hand");
        } else if (auto busy =
                       std::find_if(category.busyApps.begin(), category.busyApps.end(),
                                    [&](const std::string& id) { return runningIds.contains(id); });
                   busy != category.busyApps.end()) {
            skip(appName(*busy, running) + " is open");
        } else {
            result.categories.push_back(category);
        }
    }
    return result;
}

Plan plan(const std::vector<CleanupCategory>& categories, const Settings& settings) {
    // Plans against the applications this user is running now.
    return plan(categories, runningApplications(), settings);
}

std::string notificationTitle(std::int64_t freed) {
    // Zero and negative amounts both read as nothing cleaned.
    return freed < 1 ? "Nothing to clean" : "Freed " + Text::byteCount(freed);
}

std::string notificationBody(std::int64_t freed, std::string_view reason) {
    std::string start = std::string(Edition::displayName) + " ran a " + std::string(reason);
    return freed < 1 ? start + ". Everything safe was already clean."
                     : start + " and removed caches, logs and build data that regenerate.";
}

bool postNotification(std::int64_t freed, std::string_view reason, Notifier& notifier,
                      const Settings& settings) {
    // Posts nothing and returns false when the user turned notifications off or no notifier is
    // available; otherwise the notifier's own result.
    if (!notify(settings) || !notifier.available()) return false;
    return notifier.post(notificationTitle(freed), notificationBody(freed, reason));
}

std::string recordTitle(std::string_view reason, std::int64_t freed) {
    // Example: reason "daily clean" with 1,500,000 bytes gives "Automatic clean (daily clean): 1.5
    // MB".
    return "Automatic clean (" + std::string(reason) + "): " + Text::byteCount(freed);
}

std::string recordDetail(const Plan& plan, std::int64_t freed, std::int64_t itemsInUse) {
    std::vector<std::string> taken;
    for (const auto& category : plan.categories)
        taken.push_back(category.name);
    return recordDetail(taken, plan.skipped, freed, itemsInUse);
}

// Example: taken {"Logs", "Caches"}, one skip ("Xcode data", "Xcode is open"), 2 GB freed and 3
// items in use give "Logs, Caches\nSkipped: Xcode data (Xcode is open)\n3 items were in use and
// left alone." With nothing freed, the taken names are replaced by the nothing-to-remove sentence.
std::string recordDetail(const std::vector<std::string>& taken, const std::vector<Skip>& skipped,
                         std::int64_t freed, std::int64_t itemsInUse) {
    std::string detail;
    if (freed < 1) {
        detail = "Nothing to remove \u2014 everything safe was already clean.";
    } else {
        for (const auto& name : taken)
            detail += (detail.empty() ? "" : ", ") + name;
    }
    if (!skipped.empty()) {
        detail += "\nSkipped: ";
        for (std::size_t i = 0; i < skipped.size(); ++i)
            detail += (i ? ", " : "") + skipped[i].name + " (" + skipped[i].reason + ")";
    }
    if (itemsInUse >= 1)
        detail += fmt::format("\n{} items were in use and left alone.", itemsInUse);
    return detail;
}

} // namespace bramwick::AutoClean
