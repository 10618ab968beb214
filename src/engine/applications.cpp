// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/applications.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unordered_set>

#include "base/edition.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/unique_fd.h"
#include "engine/catalog.h"
#include "engine/cleaner.h"
#include "engine/scanner.h"
#include "platform/bundle.h"
#include "platform/running_apps.h"

namespace bramwick::Scanner {

namespace {

// One row per value string: the latest end date across the two streams named. `appUsageHistory`
// reads column 0 as the identifier and column 1 as that date.
constexpr const char* usageQuery =
    "SELECT ZVALUESTRING, MAX(ZENDDATE) FROM ZOBJECT WHERE ZSTREAMNAME IN ('/app/usage', "
    "'/app/inFocus') GROUP BY ZVALUESTRING";

// Seconds since 1970 as a date, or none when outside the range a date can hold here.
std::optional<Date> dateFromUnixSeconds(double seconds) {
    // NaN and infinities, which a damaged column can yield, give none here along with values
    // beyond the bound.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e9) return std::nullopt;
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)));
}

// Both forms of a path, so a link in the way (a linked /Applications) changes nothing.
std::vector<std::string> forms(const std::string& path) {
    // The standardised form always comes first. The resolved form is added only when resolving
    // succeeds and differs. Example: if /Applications is a link, a bundle under it gets both its
    // link path and its real path.
    std::vector<std::string> out{Paths::standardised(path)};
    if (auto real = Paths::resolved(path); real && *real != out.front()) out.push_back(*real);
    return out;
}

// The time the file was last read, with the nanoseconds added as a fraction of a second. It is
// none when the file cannot be stat'ed.
std::optional<Date> accessDate(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return dateFromUnixSeconds(static_cast<double>(st.st_atim.tv_sec) +
                               static_cast<double>(st.st_atim.tv_nsec) / 1e9);
}

// Each root is expanded (a leading "~" allowed) and loses its trailing slash; a root that cannot
// be opened is skipped. Names are sorted within each root, so results come in root order, then
// name order. The size test skips an entry named just ".app".
std::vector<std::string> candidates(const std::vector<std::string>& roots) {
    std::vector<std::string> found;
    for (const auto& root : roots) {
        std::string folder = Paths::withoutTrailingSlash(Catalog::expand(root));
        UniqueDir dir(::opendir(folder.c_str()));
        if (!dir) continue;
        std::vector<std::string> names;
        while (dirent* entry = ::readdir(dir.get())) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.ends_with(".app")) names.push_back(std::move(name));
        }
        // Closes the folder before the lstat pass; the collected names are all that is needed from
        // it.
        dir.reset();
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            std::string path = folder + "/" + name;
            struct stat st {};
            // Only a definite link is dropped; a child whose type cannot be read stays.
            if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) continue;
            found.push_back(std::move(path));
        }
    }
    return found;
}

} // namespace

// Opened read-only. A failed open may still leave a handle, which SQLite requires closing. A
// preparation failure, as with a missing table or columns, also yields an empty map.
std::map<std::string, Date> appUsageHistory(const std::string& databasePath) {
    std::map<std::string, Date> history;
    std::string path = Catalog::expand(databasePath);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return history;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, usageQuery, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return history;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        // Rows with a NULL identifier are skipped.
        if (!text) continue;
        // Stored as seconds since 1 January 2001.
        auto date = dateFromUnixSeconds(sqlite3_column_double(statement, 1) + referenceDateOffset);
        if (date) history[reinterpret_cast<const char*>(text)] = *date;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return history;
}

// There are four passes. The first collects the bundles minus this program's own. The second lists
// what runs, once for the whole scan. The third appends the Linux applications after the bundles.
// The fourth finds each application's last use. `measure` then names each item and writes its
// note; finally the last-used date and, for Linux applications, the uninstall command are copied
// onto items looked up by url.
std::vector<ScanItem> applications(const ApplicationSources& sources) {
    // With no bundle given in the sources, the running program's own is compared, in both of its
    // forms.
    std::vector<std::string> ownForms =
        forms(sources.ownBundle.empty() ? Cleaner::ownBundle() : sources.ownBundle);
    std::vector<std::string> apps;
    for (auto& path : candidates(sources.roots)) {
        auto bundle = Bundles::open(path);
        // Our own program, by its identifier (a missing one never matches) or by its place.
        if (bundle && bundle->identifier == std::string(Edition::appId)) continue;
        // Matches this program by place too: any form of the candidate equal to any form of its
        // own bundle.
        auto mine = forms(path);
        bool own = std::any_of(mine.begin(), mine.end(), [&](const std::string& form) {
            return std::find(ownForms.begin(), ownForms.end(), form) != ownForms.end();
        });
        if (!own) apps.push_back(std::move(path));
    }

    const RunningApplications& provider =
        sources.running ? *sources.running : RunningApplications::system();
    // One listing serves both the bundle and the Linux checks, so both reflect the same moment.
    const auto runningNow = provider.list();
    std::unordered_set<std::string> running;
    // Running bundles are stored in both forms, so a bundle reached through a link still matches.
    for (const auto& app : runningNow)
        if (!app.bundlePath.empty())
            for (auto& form : forms(app.bundlePath))
                running.insert(std::move(form));

    // The Flatpak applications and AppImages, by path; a Flatpak runs when its id does.
    const auto places =
        sources.linuxPlaces ? *sources.linuxPlaces : LinuxApplications::defaultPlaces();
    std::map<std::string, LinuxApplications::Application> linuxApps;
    // Linux applications follow the bundles in `apps`. The map keeps each one by path for naming,
    // the running test and its uninstall command.
    for (auto& application : LinuxApplications::list(places)) {
        apps.push_back(application.path);
        linuxApps.emplace(application.path, std::move(application));
    }
    std::unordered_set<std::string> runningIds;
    std::unordered_set<std::string> runningExecutables;
    for (const auto& app : runningNow) {
        if (!app.bundleIdentifier.empty()) runningIds.insert(app.bundleIdentifier);
        if (!app.executablePath.empty())
            for (auto& form : forms(app.executablePath))
                runningExecutables.insert(std::move(form));
    }
    // A Flatpak is running when its id is among the running bundle identifiers. An AppImage is
    // running when any form of its path is a running executable. Any other kind is never reported
    // running.
    auto linuxRunning = [&](const LinuxApplications::Application& application) {
        if (application.id && runningIds.contains(*application.id)) return true;
        // An AppImage runs as its own file, whatever its desktop entry calls it.
        if (application.kind != LinuxApplications::Kind::appImage) return false;
        auto mine = forms(application.path);
        return std::any_of(mine.begin(), mine.end(),
                           [&](const std::string& f) { return runningExecutables.contains(f); });
    };
    auto desktopUsage = LinuxApplications::usageHistory(places.usageRecord);

    auto history = appUsageHistory(sources.usageDatabase);
    std::map<std::string, Date> lastUsed;
    for (const auto& app : apps) {
        if (auto it = linuxApps.find(app); it != linuxApps.end()) {
            // A Linux application's date comes only from the desktop's usage record; `continue`
            // keeps the bundle sources from applying to it.
            if (auto date = LinuxApplications::lastUsed(it->second, places, desktopUsage))
                lastUsed[app] = *date;
            continue;
        }
        std::optional<Date> latest;
        // Keeps the later of the dates offered; absent dates are ignored.
        auto consider = [&](std::optional<Date> date) {
            if (date && (!latest || *date > *latest)) latest = date;
        };
        // A bundle's last use is the later of the database's record for its identifier and its
        // executable's last access time. It stays unset when neither exists.
        if (auto describing = Bundles::describing(app)) {
            if (describing->identifier)
                if (auto it = history.find(*describing->identifier); it != history.end())
                    consider(it->second);
            if (describing->executable) consider(accessDate(*describing->executable));
        }
        if (latest) lastUsed[app] = *latest;
    }

    // Taken once, so every note in this scan is relative to the same moment.
    Date now = std::chrono::system_clock::now();
    auto items = measure(
        apps,
        [&](const std::string& path) {
            if (auto it = linuxApps.find(path); it != linuxApps.end()) return it->second.name;
            std::string name = lastComponent(path);
            // Candidate names are longer than ".app", so removing the last four bytes leaves a
            // name: "/Applications/Mail.app" gives "Mail".
            return name.substr(0, name.size() - 4);
        },
        [&](const std::string& path) -> std::optional<std::string> {
            auto mine = forms(path);
            auto application = linuxApps.find(path);
            bool isRunning = application != linuxApps.end()
                                 ? linuxRunning(application->second)
                                 : std::any_of(mine.begin(), mine.end(), [&](const std::string& f) {
                                       return running.contains(f);
                                   });
            auto it = lastUsed.find(path);
            std::string used = it == lastUsed.end()
                                   ? "No record of being opened"
                                   : "Last opened " + Text::relativeDate(it->second, now);
            // Example note: "Running — quit it first · Last opened yesterday".
            return isRunning ? "Running — quit it first · " + used : used;
        });
    for (auto& item : items) {
        // An item whose url is not a key of these maps gets neither a last-used date nor a
        // command.
        if (auto it = lastUsed.find(item.url); it != lastUsed.end()) item.lastUsed = it->second;
        if (auto it = linuxApps.find(item.url); it != linuxApps.end())
            item.command = LinuxApplications::uninstallCommand(it->second);
    }
    return items;
}

// Example: days 30 puts the cutoff 2,592,000 seconds before now. An item last used exactly at the
// cutoff is kept, since the test is strictly earlier.
std::vector<ScanItem> unusedApplications(const std::vector<ScanItem>& apps, std::int64_t days) {
    using namespace std::chrono;
    double now = duration<double>(system_clock::now().time_since_epoch()).count();
    double cutoff = now - static_cast<double>(days) * 86400.0;
    std::vector<ScanItem> unused;
    for (const auto& item : apps) {
        // No record counts as the distant past: always unused.
        if (!item.lastUsed || duration<double>(item.lastUsed->time_since_epoch()).count() < cutoff)
            unused.push_back(item);
    }
    return unused;
}

} // namespace bramwick::Scanner
