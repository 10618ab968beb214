// SPDX-License-Identifier: GPL-3.0-or-later
#include "finders/uninstaller_linux.h"

#include <algorithm>
#include <string_view>
#include <sys/stat.h>

#include "base/paths.h"
#include "base/text.h"
#include "finders/uninstaller_claims.h"
#include "finders/uninstaller_judgements.h"
#include "platform/desktop_entry.h"
#include "platform/files.h"

namespace bramwick::Uninstaller {

namespace {

// Where a Flatpak application or an AppImage keeps its data: its Flatpak data folder and the XDG
// base folders, all of them the user's own.
constexpr Location linuxPerIdentifier[] = {
    {"~/.var/app/", "", "Container", Ownership::user},
    {"$CONFIG/", "", "Preferences", Ownership::user},
    {"$DATA/", "", "Application support", Ownership::user},
    {"$CACHE/", "", "Cache", Ownership::user},
    {"$STATE/", "", "App state", Ownership::user},
};

constexpr Location linuxByName[] = {
    {"$CONFIG/", "", "Preferences", Ownership::user},
    {"$DATA/", "", "Application support", Ownership::user},
    {"$CACHE/", "", "Cache", Ownership::user},
    {"$STATE/", "", "App state", Ownership::user},
};

constexpr Location linuxByVendor[] = {
    {"$CONFIG/", "", "Preferences", Ownership::user},
    {"$DATA/", "", "Application support", Ownership::user},
    {"$CACHE/", "", "Cache", Ownership::user},
};

// The user's desktop entries (menus) and autostart entries.
constexpr Location linuxEntries[] = {
    {"$DATA/applications", "", "Desktop entry", Ownership::user},
    {"$CONFIG/autostart", "", "Login item", Ownership::user},
};

// The application as the Linux places know it.
struct Subject {
    enum class Way { flatpak, appImage, bundle } way;
    std::string path; // the Flatpak application folder, the AppImage file, the bundle folder
    // Reverse-DNS identifiers that name its own places (a bare word names another's as well).
    std::vector<std::string> identifiers;
};

// Whether an entry's Exec (or TryExec) arguments start the application: the AppImage file, a
// program inside the bundle, or the Flatpak application through flatpak.
bool starts(const std::vector<std::string>& arguments, const Subject& subject) {
    const std::string own = Paths::standardised(subject.path);
    if (subject.way == Subject::Way::flatpak) {
        if (arguments.empty() || Paths::parent(arguments.front()) == arguments.front() ||
            arguments.front().substr(arguments.front().rfind('/') + 1) != "flatpak")
            return false;
        return std::any_of(arguments.begin(), arguments.end(), [&](const std::string& argument) {
            return std::find(subject.identifiers.begin(), subject.identifiers.end(), argument) !=
                   subject.identifiers.end();
        });
    }
    for (const auto& argument : arguments) {
        if (!argument.starts_with('/')) continue;
        std::string path = Paths::standardised(argument);
        if (path == own || (subject.way == Subject::Way::bundle && Paths::within(path, own)))
            return true;
    }
    return false;
}

// Whether a desktop entry names the application: its Exec (or TryExec) starts it.
bool entryNames(const std::string& entryPath, const Subject& subject) {
    struct stat st {};
    if (::lstat(entryPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (1 << 20))
        return false;
    auto text = Files::read(entryPath);
    if (!text) return false;
    auto group = DesktopEntry::mainGroup(*text);
    for (const char* key : {"Exec", "TryExec"}) {
        auto value = group.find(key);
        if (value != group.end() && starts(DesktopEntry::execArguments(value->second), subject))
            return true;
    }
    return false;
}

// A desktop entry is named after its application's id alone: one whose id only begins with
// ours ("org.gnome.Maps.Devel") launches another application. An autostart entry may add to it.
bool entryCarriesIdentifier(const std::string& name, const Subject& subject) {
    return std::any_of(subject.identifiers.begin(), subject.identifiers.end(), [&](const auto& id) {
        return name.ends_with(".desktop") ? stem(name) == id
                                          : namedAfter(name, id) || namedAfter(stem(name), id);
    });
}

bool ownsEntry(const std::string& entryPath, const Subject& subject) {
    std::string name = entryPath.substr(entryPath.rfind('/') + 1);
    return entryCarriesIdentifier(name, subject) ||
           (name.ends_with(".desktop") && entryNames(entryPath, subject));
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The places tied to the application by its identifiers: its Flatpak data folder (a Flatpak's
// only: an AppImage or a bundle keeps nothing there, and a folder of its id there is the
// Flatpak's of the same application), the XDG folders of those identifiers, and the entries that
// carry them or start it.
void addTied(std::vector<Candidate>& out, const Subject& subject, const Roots& roots) {
    bool sandboxed = subject.way == Subject::Way::flatpak;
    for (const auto& identifier : subject.identifiers)
        for (const auto& location : linuxPerIdentifier)
            if (sandboxed || std::string_view(location.folder) != "~/.var/app/")
                out.push_back({roots.expand(std::string(location.folder) + identifier),
                               location.kind, location.ownership});
    for (const auto& location : linuxEntries) {
        std::string folder = roots.expand(location.folder);
        for (const auto& name : Files::names(folder))
            if (ownsEntry(folder + "/" + name, subject))
                out.push_back({folder + "/" + name, location.kind, location.ownership});
    }
}

// The XDG folders named after the application, each only where it exists and no other program
// claims the name it goes by.
void addByName(std::vector<Candidate>& out, const Subject& subject, const std::string& appName,
               const Environment& environment, const Roots& roots) {
    OtherPrograms others(environment, roots, {subject.path, [&subject](const std::string& entry) {
                                                  return ownsEntry(entry, subject);
                                              }});
    auto add = [&](const Location& location, const std::string& name, const std::string& goesBy) {
        std::string path = roots.expand(std::string(location.folder) + name + location.suffix);
        if (exists(path) && !others.claim(goesBy))
            out.push_back({std::move(path), location.kind, location.ownership});
    };
    auto usable = [&](const std::string& name) {
        return Paths::isPlainName(name) && Text::characterCount(name) >= 3 && !isSharedName(name);
    };
    std::vector<std::string> names;
    if (usable(appName)) names.push_back(appName);
    // Only A to Z are lowered in a name that folders are looked up by: lowering every letter
    // could turn one application's name into another's ("İnkscape" into "inkscape").
    if (std::string lower = Text::asciiLowercased(appName); lower != appName && usable(lower))
        names.push_back(lower);
    for (const auto& name : names)
        for (const auto& location : linuxByName)
            add(location, name, name);

    if (auto folder = vendorFolder(appName))
        for (const auto& location : linuxByVendor)
            add(location, *folder, appName);
}

// Whether a Flatpak may write to the home's own configuration, data and cache folders, from the
// file systems its metadata and the installations' overrides let it reach. Without that it keeps
// everything in its ~/.var/app folder, and a folder of its name in the XDG folders belongs to
// another copy of the application (a distribution package, an AppImage). True when the metadata
// cannot be read, so nothing is hidden on a guess.
bool reachesTheHomesFolders(const LinuxApplications::Application& application, const Roots& roots) {
    if (application.kind != LinuxApplications::Kind::flatpak || !application.id) return true;
    auto metadata = Files::read(application.path + "/current/active/metadata");
    if (!metadata) return true;
    std::vector<std::string> lists{DesktopEntry::group(*metadata, "Context")["filesystems"]};
    for (const auto& overrides :
         {application.installation + "/overrides", roots.expand("$DATA/flatpak/overrides")})
        for (const auto& file : {*application.id, std::string("global")})
            if (auto text = Files::read(overrides + "/" + file))
                lists.push_back(DesktopEntry::group(*text, "Context")["filesystems"]);
    // The whole home, or its XDG folders whole or in part.
    auto grants = [](std::string_view entry) {
        if (entry == "host" || entry == "home" || entry == "~") return true;
        for (std::string_view folder : {"xdg-config", "xdg-data", "xdg-cache", "xdg-state",
                                        "~/.config", "~/.local", "~/.cache"})
            if (entry == folder || (entry.starts_with(folder) && entry[folder.size()] == '/'))
                return true;
        return false;
    };
    for (const auto& list : lists) {
        std::string_view rest = list;
        while (!rest.empty()) {
            auto end = rest.find(';');
            std::string_view entry = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (grants(Text::trimmed(entry.substr(0, entry.find(':'))))) return true; // ":ro"…
        }
    }
    return false;
}

} // namespace

std::vector<Candidate> linuxCandidates(const LinuxApplications::Application& application,
                                       const std::string& appName, const Environment& environment,
                                       const Roots& roots) {
    Subject subject{application.kind == LinuxApplications::Kind::flatpak ? Subject::Way::flatpak
                                                                         : Subject::Way::appImage,
                    application.path,
                    {}};
    if (application.id && LinuxApplications::isFlatpakId(*application.id))
        subject.identifiers.push_back(*application.id);
    std::vector<Candidate> out;
    addTied(out, subject, roots);
    if (reachesTheHomesFolders(application, roots))
        addByName(out, subject, appName, environment, roots);
    return out;
}

std::vector<Candidate> bundleLinuxCandidates(const std::string& bundlePath,
                                             const std::vector<std::string>& identifiers,
                                             const std::string& appName,
                                             const Environment& environment, const Roots& roots) {
    Subject subject{Subject::Way::bundle, bundlePath, {}};
    for (const auto& identifier : identifiers)
        if (LinuxApplications::isFlatpakId(identifier)) subject.identifiers.push_back(identifier);
    std::vector<Candidate> out;
    addTied(out, subject, roots);
    addByName(out, subject, appName, environment, roots);
    return out;
}

LinuxApplications::Places placesOf(const Environment& environment) {
    return environment.linuxPlaces ? *environment.linuxPlaces : LinuxApplications::defaultPlaces();
}

} // namespace bramwick::Uninstaller
