// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/proc_running_apps.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "base/edition.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/unique_fd.h"
#include "platform/bundle.h"
#include "platform/files.h"
#include "platform/process_table.h"

namespace bramwick {

namespace {

// One of the user's processes that belongs to some application. list keeps only processes whose
// key is set, and leaves out a process whose direct parent has the same key.
struct Process {
    pid_t pid = 0;
    pid_t parent = 0;
    // What makes processes one application: its bundle, its unit, or the AppImage file it runs.
    std::string key;
    std::string unit;
    std::string browser; // the desktop id of a browser known by its executable alone
    std::string executable;
    std::string bundle;
};

bool isAppImage(const std::string& executable) {
    constexpr std::string_view extension = ".appimage";
    // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is taken.
    std::string file = executable.substr(executable.rfind('/') + 1);
    std::transform(file.begin(), file.end(), file.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Compares the name in lower case, so "Tool.AppImage" and "tool.APPIMAGE" both match; a name
    // that is only the extension does not.
    return file.size() > extension.size() && file.ends_with(extension);
}

// Chrome and Chromium started from a terminal, or on a desktop that gives applications no unit of
// their own, are still known by the executable their packages install: the automatic clean must
// not empty a browser's cache under it.
std::optional<std::string> browserOf(const std::string& executable) {
    auto slash = executable.rfind('/');
    // A path without a slash names no known browser.
    if (slash == std::string::npos) return std::nullopt;
    std::string_view file = std::string_view(executable).substr(slash + 1);
    std::string_view folder = std::string_view(executable).substr(0, slash);
    // Keeps only the last folder name: "/opt/google/chrome-beta/chrome" gives "chrome-beta" and
    // the id "google-chrome-beta".
    folder = folder.substr(folder.rfind('/') + 1);
    if (file == "chrome" &&
        (folder == "chrome" || folder == "chrome-beta" || folder == "chrome-unstable"))
        return "google-" + std::string(folder);
    // Chromium is known by its file name alone, wherever it is installed.
    if (file == "chromium" || file == "chromium-browser") return std::string(file);
    return std::nullopt;
}

struct DesktopEntry {
    std::string name;
    bool visible = false;
};

// Reads only a regular file whose size, as stat reports it before the read, is at most `limit` (1
// MiB unless given); a fifo, a device or a larger file gives nothing.
std::optional<std::string> readSmall(const std::string& path, std::size_t limit = 1 << 20) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > limit)
        return std::nullopt;
    return Files::read(path);
}

std::optional<pid_t> parentOf(const std::string& statText) {
    // "pid (command) state ppid …": the command may hold spaces and parentheses of its own.
    auto close = statText.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::size_t at = close + 1;
    auto skipSpaces = [&] {
        while (at < statText.size() && statText[at] == ' ')
            ++at;
    };
    skipSpaces();
    while (at < statText.size() && statText[at] != ' ')
        ++at; // the state
    skipSpaces();
    std::size_t start = at;
    while (at < statText.size() && std::isdigit(static_cast<unsigned char>(statText[at])))
        ++at;
    // With no digits where the parent pid should be, nothing is returned, and list then records 0
    // as the parent.
    if (at == start) return std::nullopt;
    return static_cast<pid_t>(std::strtol(statText.substr(start, at - start).c_str(), nullptr, 10));
}

// systemd writes "-" and other bytes of a name as "\xNN" in unit names.
std::string unescapeUnitName(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Reads the two hex digits in base 16 into one byte, so "\x2d" gives "-"; a backslash not
        // followed by "x" and two hex digits is kept as written.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out += static_cast<char>(
                std::strtol(std::string(text.substr(i + 2, 2)).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads keys only in the "[Desktop Entry]" group and stops at the next group header after it. Type
// defaults to "Application", and the entry is visible only when it is an Application with neither
// NoDisplay nor Hidden set to exactly "true".
std::optional<DesktopEntry> readDesktopEntry(const std::string& path) {
    auto text = readSmall(path);
    if (!text) return std::nullopt;
    DesktopEntry entry;
    std::string type = "Application";
    bool noDisplay = false, hidden = false, inGroup = false;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string line = Text::trimmed(std::string_view(*text).substr(start, end - start));
        // After the last line, end + 1 passes the size and ends the loop.
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            if (inGroup) break; // only the main group counts
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = Text::trimmed(std::string_view(line).substr(0, equals));
        std::string value = Text::trimmed(std::string_view(line).substr(equals + 1));
        if (key == "Name")
            entry.name = value;
        else if (key == "Type")
            type = value;
        else if (key == "NoDisplay")
            noDisplay = value == "true";
        else if (key == "Hidden")
            hidden = value == "true";
    }
    // Only a file in which no "[Desktop Entry]" group was found gives nothing, which lets
    // desktopEntry try the next folder; a group without a Name still gives an entry with an empty
    // name.
    if (!inGroup && entry.name.empty()) return std::nullopt;
    entry.visible = type == "Application" && !noDisplay && !hidden;
    return entry;
}

} // namespace

ProcRunningApplications::ProcRunningApplications() : ProcRunningApplications(Places{}) {}

// An empty folder list is replaced by the standard folders, so Places that set only proc or user
// still find desktop files.
ProcRunningApplications::ProcRunningApplications(Places places) : places_(std::move(places)) {
    if (places_.applicationFolders.empty())
        places_.applicationFolders = defaultApplicationFolders();
}

std::vector<std::string> ProcRunningApplications::defaultApplicationFolders() {
    // The user's own folder comes first, then each absolute entry of XDG_DATA_DIRS in its order,
    // so a desktop file found earlier wins. An unset or empty variable gives
    // "/usr/local/share:/usr/share", and empty or relative entries are skipped.
    std::vector<std::string> folders{Edition::dataHome() + "/applications"};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    // The "<=" lets a list ending in ":" give one last empty entry, which is skipped; the loop
    // ends once start passes the end.
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string folder = Paths::withoutTrailingSlash(list.substr(start, end - start));
        if (!folder.empty() && folder.front() == '/') folders.push_back(folder + "/applications");
        start = end + 1;
    }
    return folders;
}

std::optional<std::string> ProcRunningApplications::applicationIdOfUnit(std::string_view unit) {
    if (!unit.starts_with("app-")) return std::nullopt;
    std::string_view body;
    if (unit.ends_with(".scope")) {
        // 4 and 6 are the lengths of "app-" and ".scope". The two cannot overlap, so the length
        // never goes below zero.
        body = unit.substr(4, unit.size() - 4 - 6);
        auto dash = body.rfind('-'); // the random part that makes each launch unique
        if (dash == std::string_view::npos) return std::nullopt;
        body = body.substr(0, dash);
    } else if (unit.ends_with(".service")) {
        body = unit.substr(4, unit.size() - 4 - 8);
        if (auto at = body.find('@'); at != std::string_view::npos) body = body.substr(0, at);
    } else {
        return std::nullopt;
    }
    // A launcher may stand before the id; the id has its own dashes escaped, so it is the part
    // after the last one.
    if (auto dash = body.rfind('-'); dash != std::string_view::npos) body = body.substr(dash + 1);
    std::string id = unescapeUnitName(body);
    // An empty id, as from "app-x-.service", means the unit names no application.
    if (id.empty()) return std::nullopt;
    return id;
}

// Each cgroup line reads "hierarchy:controllers:path". The unified line "0::path" is tried before
// the legacy "name=systemd" one, and within a path the parts are tried from the deepest upward, so
// the innermost application unit wins.
std::optional<std::string> ProcRunningApplications::applicationUnit(std::string_view text) {
    std::string_view unified, named;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        auto first = line.find(':');
        // A line with fewer than two colons is skipped; the path may contain colons of its own,
        // since only the first two split the line.
        auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        std::string_view controllers = line.substr(first + 1, second - first - 1);
        std::string_view path = line.substr(second + 1);
        if (line.substr(0, first) == "0" && controllers.empty())
            unified = path;
        else if (controllers == "name=systemd")
            named = path;
    }
    for (std::string_view path : {unified, named}) {
        while (!path.empty()) {
            auto slash = path.rfind('/');
            std::string_view part = slash == std::string_view::npos ? path : path.substr(slash + 1);
            if (applicationIdOfUnit(part)) return std::string(part);
            if (slash == std::string_view::npos) break;
            path = path.substr(0, slash);
        }
    }
    return std::nullopt;
}

std::vector<RunningApplication> ProcRunningApplications::list() const {
    // Unless Places names a user, the processes of this process's real user are listed.
    uid_t user = places_.user ? *places_.user : ::getuid();
    std::vector<Process> processes;
    UniqueDir dir(::opendir(places_.proc.c_str()));
    if (!dir) return {};
    while (dirent* entry = ::readdir(dir.get())) {
        std::string name = entry->d_name;
        // Only all-digit names in the proc folder are processes; ".", ".." and "self" are skipped.
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::string base = places_.proc + "/" + name;
        struct stat st {};
        // Only processes whose proc folder belongs to the user are kept; one that ended between
        // readdir and stat fails the stat and is skipped.
        if (::stat(base.c_str(), &st) != 0 || st.st_uid != user) continue;
        Process process;
        process.pid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
        auto stat = readSmall(base + "/stat", 1 << 16);
        if (!stat) continue; // ended meanwhile
        process.parent = parentOf(*stat).value_or(0);
        process.executable = ProcessTable::executableIn(base);
        // Keys are tried in a fixed order: bundle, browser, unit, then AppImage. The first one
        // that applies becomes the process's key, and a process with none of them is left out.
        if (auto bundle = Bundles::containing(process.executable)) {
            process.bundle = *bundle;
            process.key = "bundle:" + *bundle;
        } else if (auto browser = browserOf(process.executable)) {
            // Before its unit: started from a terminal, it is in the terminal's.
            process.browser = *browser;
            process.key = "browser:" + *browser;
        } else if (auto cgroup = readSmall(base + "/cgroup", 1 << 16)) {
            if (auto unit = applicationUnit(*cgroup)) {
                process.unit = *unit;
                process.key = "unit:" + *unit;
            }
        }
        // An AppImage started from a terminal has no unit of its own, but its runtime keeps
        // running the file itself for as long as the application runs.
        if (process.key.empty() && isAppImage(process.executable))
            process.key = "image:" + process.executable;
        if (!process.key.empty()) processes.push_back(std::move(process));
    }
    // Closes the proc folder before the slower desktop-file lookups.
    dir.reset();

    // The map keeps pids in ascending order, so the result comes out sorted by pid. Its pointers
    // stay valid because processes is not changed after this point.
    std::map<pid_t, const Process*> byPid;
    for (const auto& process : processes)
        byPid[process.pid] = &process;
    std::map<std::string, std::optional<DesktopEntry>> entries;
    // Caches one answer per id, a miss included, so each desktop file is read at most once per
    // call of list.
    auto desktopEntry = [&](const std::string& id) -> const std::optional<DesktopEntry>& {
        auto [it, added] = entries.try_emplace(id);
        // The id comes from a bundle or a unit name, either of which anyone can choose: it
        // names a desktop file only when it cannot lead out of the folders.
        if (added && Paths::isPlainName(id))
            for (const auto& folder : places_.applicationFolders)
                if ((it->second = readDesktopEntry(folder + "/" + id + ".desktop"))) break;
        return it->second;
    };

    std::vector<RunningApplication> applications;
    for (const auto& [pid, process] : byPid) {
        auto parent = byPid.find(process->parent);
        // Shows each application once, under its topmost process with that key. Two launches
        // started side by side by another program both show, since neither is the other's parent.
        if (parent != byPid.end() && parent->second->key == process->key) continue; // a helper
        RunningApplication app;
        app.pid = pid;
        app.executablePath = process->executable;
        if (!process->bundle.empty()) {
            app.bundlePath = process->bundle;
            auto bundle = Bundles::open(process->bundle);
            if (bundle && bundle->identifier) app.bundleIdentifier = *bundle->identifier;
            if (bundle && bundle->name) app.name = *bundle->name;
            // Without a name in the bundle, the folder name with its last four characters dropped
            // is used: "/apps/Tool.app" gives "Tool".
            if (app.name.empty()) {
                std::string folder = process->bundle.substr(process->bundle.rfind('/') + 1);
                app.name = folder.substr(0, folder.size() - 4);
            }
        } else if (!process->unit.empty()) {
            // The unit was stored only after applicationIdOfUnit gave an id for it inside
            // applicationUnit, so this optional holds a value.
            app.bundleIdentifier = *applicationIdOfUnit(process->unit);
        } else if (!process->browser.empty()) {
            app.bundleIdentifier = process->browser;
        } else {
            // Only a process keyed by its AppImage gets here. ".AppImage" is nine characters
            // whatever their case, so "/home/u/Tool.appimage" gives "Tool".
            std::string file = process->executable.substr(process->executable.rfind('/') + 1);
            app.name = file.substr(0, file.size() - std::string_view(".AppImage").size());
        }
        if (!app.bundleIdentifier.empty()) {
            if (const auto& entry = desktopEntry(app.bundleIdentifier)) {
                // regular follows the desktop file's visibility. The desktop file's name replaces
                // the name only for a process not from a bundle, where the bundle's own name wins.
                app.regular = entry->visible;
                if (process->bundle.empty() && !entry->name.empty()) app.name = entry->name;
            }
        }
        // With no other name, the identifier is used; for an AppImage whose name came out empty,
        // this too is empty.
        if (app.name.empty()) app.name = app.bundleIdentifier;
        applications.push_back(std::move(app));
    }
    return applications;
}

bool ProcRunningApplications::activate(const RunningApplication&) {
    // Bringing an application forward is not done here, and false tells the caller so.
    return false;
}

std::optional<std::string>
ProcRunningApplications::requestQuit(const RunningApplication& application) {
    // Asks nothing of the application: it always returns this reason, naming the application, or
    // "an application" when its name is empty.
    return "Asking " +
           (application.name.empty() ? std::string("an application") : application.name) +
           " to quit needs the windowed program.";
}

} // namespace bramwick
