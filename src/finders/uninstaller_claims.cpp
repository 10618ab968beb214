// SPDX-License-Identifier: GPL-3.0-or-later
#include "finders/uninstaller_claims.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>

#include "base/paths.h"
#include "base/text.h"
#include "engine/linux_applications.h"
#include "finders/uninstaller_judgements.h"
#include "finders/uninstaller_linux.h"
#include "platform/desktop_entry.h"
#include "platform/files.h"

namespace bramwick::Uninstaller {

namespace {

// The system's own folders whose entries are named after the programs that own them.
constexpr const char* programFolders[] = {"/usr/bin",   "/usr/sbin", "/usr/local/bin",
                                          "/usr/games", "/bin",      "/sbin"};
// Folders whose entry names count as claims, whatever the entries are; with the version stripped,
// /usr/share/gtk-3.0 claims "gtk".
constexpr const char* sharedFolders[] = {"/usr/share",   "/usr/lib",         "/usr/lib64",
                                         "/usr/libexec", "/usr/local/share", "/usr/local/lib",
                                         "/etc",         "/etc/xdg",         "/opt"};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The name without a version at its end: "kwalletd5" → "kwalletd", "gtk-3.0" → "gtk"; the name
// itself when it ends in no digit or is nothing but a version.
std::string_view withoutVersion(std::string_view name) {
    // Walks back over a trailing run of digits, dots, dashes and underscores; "gtk-3.0" stops
    // after "k" with a digit seen, giving "gtk", while "foo-" (no digit) and "2.0" (nothing left)
    // stay whole.
    std::size_t end = name.size();
    bool digits = false;
    while (end > 0 && (isDigit(name[end - 1]) || name[end - 1] == '.' || name[end - 1] == '-' ||
                       name[end - 1] == '_')) {
        digits = digits || isDigit(name[end - 1]);
        --end;
    }
    return digits && end > 0 ? name.substr(0, end) : name;
}

// The program an Exec line starts, past "env" and its settings.
std::string startedProgram(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // When there is no slash, rfind gives npos and npos + 1 wraps to 0, so the whole argument
        // is the name; "/usr/bin/env FOO=1 /opt/x/app" gives "env" (skipped), "FOO=1" (skipped),
        // then "app".
        std::string name = argument.substr(argument.rfind('/') + 1);
        if (name == "env" || (i > 0 && argument.find('=') != std::string::npos)) continue;
        return name;
    }
    return {};
}

bool isSmallFile(const std::string& path) {
    struct stat st {};
    // A regular file of at most 1 << 20 = 1,048,576 bytes; stat follows links, so a link to such a
    // file passes too.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (1 << 20);
}

} // namespace

OtherPrograms::OtherPrograms(const Environment& environment, const Roots& roots, Self self)
    : environment_(environment), roots_(roots), self_(std::move(self)) {}

// The keys of a name: its lowercase form, its stem, and both without a trailing version, each once
// and never empty; "KWalletd5" gives "kwalletd5", then "kwalletd" among the others.
std::vector<std::string> OtherPrograms::keys(std::string_view name) {
    std::string lower = Text::asciiLowercased(name);
    std::vector<std::string> out{lower};
    auto addOnce = [&out](std::string_view key) {
        if (!key.empty() && std::find(out.begin(), out.end(), key) == out.end())
            out.emplace_back(key);
    };
    std::string_view plain = stem(lower);
    addOnce(plain);
    addOnce(withoutVersion(lower));
    addOnce(withoutVersion(plain));
    return out;
}

void OtherPrograms::add(std::string_view name, const std::string& path) {
    // Every key maps to the path; a name added with an empty path makes claim hold without any
    // check against the application itself.
    for (auto& key : keys(name))
        claimed_[std::move(key)].push_back(path);
}

void OtherPrograms::addProgramsIn(const std::string& folder) {
    for (const auto& name : Files::names(folder))
        add(name, folder + "/" + name);
}

void OtherPrograms::addEntriesIn(const std::string& folder) {
    for (const auto& name : Files::names(folder)) {
        std::string path = folder + "/" + name;
        if (!name.ends_with(".desktop") || !isSmallFile(path)) continue;
        // An entry that the application itself owns is skipped, so its own desktop and autostart
        // entries never claim its name.
        if (self_.ownsEntry && self_.ownsEntry(path)) continue;
        // The file name, such as "org.example.App.desktop", is added as a key along with its stem
        // and versionless forms.
        add(name); // its id
        auto text = Files::read(path);
        if (!text) continue;
        auto group = DesktopEntry::mainGroup(*text);
        if (auto shown = group.find("Name"); shown != group.end())
            add(Text::trimmed(shown->second));
        for (const char* key : {"Exec", "TryExec"})
            if (auto value = group.find(key); value != group.end())
                if (auto program = startedProgram(DesktopEntry::execArguments(value->second));
                    !program.empty())
                    add(program);
    }
}

void OtherPrograms::read() {
    // Set first, so claim reads at most once even when reading adds nothing.
    read_ = true;
    const std::string& root = roots_.system();
    std::set<std::string> seen;
    // Folders are deduplicated in standardised form across all three passes, so a search-path
    // folder that is also a system folder is read once.
    auto once = [&seen](const std::string& folder) {
        return seen.insert(Paths::standardised(folder)).second;
    };

    // The given search path, or the desktop entries' program folders, followed by the fixed
    // program folders under the system root.
    std::vector<std::string> programs =
        environment_.searchPath ? *environment_.searchPath : DesktopEntry::programFolders();
    for (const char* folder : programFolders)
        programs.push_back(root + folder);
    for (const auto& folder : programs)
        if (once(folder)) addProgramsIn(folder);

    std::vector<std::string> shared;
    for (const char* folder : sharedFolders)
        shared.push_back(root + folder);
    // The multiarch library folders (/usr/lib/x86_64-linux-gnu).
    for (const auto& name : Files::names(root + "/usr/lib"))
        if (name.find("-linux-") != std::string::npos) shared.push_back(root + "/usr/lib/" + name);
    // Shared folder entries are added without a path, so any of their names is claimed outright.
    for (const auto& folder : shared)
        if (once(folder))
            for (const auto& name : Files::names(folder))
                add(name);

    const auto places = placesOf(environment_);
    std::vector<std::string> entries{
        roots_.expand("$DATA/applications"), roots_.expand("$CONFIG/autostart"),
        root + "/etc/xdg/autostart", root + "/var/lib/snapd/desktop/applications"};
    for (const auto& folder : DesktopEntry::dataFolders())
        entries.push_back(root + folder + "/applications");
    for (const auto& installation : places.flatpak)
        entries.push_back(installation.path + "/exports/share/applications");
    for (const auto& folder : entries)
        if (once(folder)) addEntriesIn(folder);

    const std::string self = Paths::standardised(self_.path);
    // Applications found in the Flatpak and AppImage places claim their names unless their
    // standardised path is the application itself.
    for (const auto& application : LinuxApplications::list(places))
        if (Paths::standardised(application.path) != self) add(application.name);
    for (const auto& folder : {root + "/Applications", roots_.expand("~/Applications")})
        for (const auto& name : Files::names(folder))
            if (name.ends_with(".app") && Paths::standardised(folder + "/" + name) != self)
                add(name);
}

bool OtherPrograms::claim(std::string_view name) {
    // Shared names are claimed before anything is read, so they never trigger the folder reading.
    if (isSharedName(std::string(name))) return true;
    if (!read_) read();
    // Only the lowercased name itself is looked up; its versionless forms matter only through the
    // keys stored when the claims were added.
    auto found = claimed_.find(Text::asciiLowercased(name));
    if (found == claimed_.end()) return false;
    const auto self = Paths::resolved(self_.path);
    for (const auto& path : found->second) {
        if (path.empty()) return true;
        // A program that is the application itself (a link to the AppImage on the search path,
        // a Flatpak's exported command) claims nothing.
        auto real = Paths::resolved(path);
        // A path claims the name unless both it and the application resolve and the path is the
        // application or lies inside it; when either cannot be resolved it counts as a claim, and
        // the folder is then not offered.
        if (!self || !real || (*real != *self && !Paths::within(*real, *self))) return true;
    }
    // Reached only when every claiming path resolves into the application itself.
    return false;
}

} // namespace bramwick::Uninstaller
