// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/linux_applications.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

#include "base/edition.h"
#include "base/paths.h"
#include "base/text.h"
#include "engine/catalog.h"
#include "platform/admin.h"
#include "platform/app_image.h"
#include "platform/desktop_entry.h"
#include "platform/files.h"

namespace bramwick::LinuxApplications {

namespace {

// ASCII ranges only, so the current locale cannot widen what counts as a letter.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Nanoseconds are added to whole seconds before converting to Date's duration; a value is always
// returned.
std::optional<Date> dateOf(const timespec& time) {
    using namespace std::chrono;
    return Date(duration_cast<Date::duration>(seconds(time.tv_sec) + nanoseconds(time.tv_nsec)));
}

// lstat does not follow links, so a link to a folder is not a folder here.
bool isFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Likewise, a link to a regular file is not a plain file.
bool isPlainFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Case-insensitive, and at least one character must come before the extension, so "Krita.appimage"
// matches but ".AppImage" alone does not.
bool hasAppImageExtension(std::string_view name) {
    constexpr std::string_view extension = ".appimage";
    return name.size() > extension.size() &&
           Text::asciiLowercased(std::string(name.substr(name.size() - extension.size()))) ==
               extension;
}

// The main group of the exported desktop entry of a Flatpak application.
std::map<std::string, std::string> exportedEntry(const Installation& installation,
                                                 const std::string& id) {
    // A missing or unreadable entry gives an empty map, and the caller then falls back to the id
    // for the name.
    auto text = Files::read(installation.path + "/exports/share/applications/" + id + ".desktop");
    if (!text) return {};
    return DesktopEntry::mainGroup(*text);
}

Application flatpakApplication(const Installation& installation, const std::string& id) {
    Application app;
    app.kind = Kind::flatpak;
    app.path = installation.path + "/app/" + id;
    app.id = id;
    app.system = installation.system;
    app.installation = installation.path;
    auto entry = exportedEntry(installation, id);
    auto name = entry.find("Name");
    // An empty Name counts as no Name.
    app.name = name != entry.end() && !name->second.empty() ? name->second : id;
    if (auto icon = entry.find("Icon"); icon != entry.end() && !icon->second.empty())
        app.icon = icon->second;
    return app;
}

Application appImageApplication(const std::string& path) {
    Application app;
    app.kind = Kind::appImage;
    app.path = path;
    // A path without "/" makes rfind return npos, and npos + 1 wraps to 0, so the whole path is
    // taken as the file name.
    std::string file = path.substr(path.rfind('/') + 1);
    app.name = appImageName(file);
    // The desktop entry inside the image names the application as its menus do, and the entry's
    // own name is its id ("org.kde.krita.desktop"); an image that cannot be read is known by
    // its file name only.
    auto embedded = AppImage::desktopEntry(path);
    if (!embedded) return app;
    auto entry = DesktopEntry::mainGroup(embedded->text);
    if (auto name = entry.find("Name"); name != entry.end()) {
        std::string shown = Text::trimmed(name->second);
        // A Name that is empty or longer than 200 characters after trimming leaves the name taken
        // from the file.
        if (!shown.empty() && shown.size() <= 200) app.name = shown;
    }
    if (auto icon = entry.find("Icon"); icon != entry.end() && !icon->second.empty())
        app.icon = icon->second;
    // Cuts the eight characters of ".desktop", so "org.kde.krita.desktop" gives "org.kde.krita".
    std::string id = embedded->fileName.substr(0, embedded->fileName.size() - 8);
    // The id is kept only when it passes isFlatpakId, since later code passes ids to flatpak and
    // into paths.
    if (isFlatpakId(id)) app.id = id;
    return app;
}

// A Flatpak application is deployed when its "current" link leads to an architecture and branch.
bool isDeployed(const std::string& appFolder) {
    // lstat keeps a linked app folder out. stat on "current" then follows its link to the deployed
    // architecture and branch.
    struct stat st {};
    return isFolder(appFolder) && ::stat((appFolder + "/current").c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

// Computed from the environment on each call. XDG_DATA_HOME counts only when absolute; otherwise
// HOME, then Edition::home, each with "/.local/share" added.
std::string defaultUserInstallation() {
    // flatpak itself honours XDG_DATA_HOME for the user's installation.
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base = data && *data == '/' ? Paths::withoutTrailingSlash(data) : std::string();
    if (base.empty()) {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : Edition::home().c_str()) + "/.local/share";
    }
    return Paths::standardised(base + "/flatpak");
}

} // namespace

Places defaultPlaces() {
    Places places;
    // The user's installation comes first, so list and identify try it before the system's.
    places.flatpak = {{Edition::dataHome() + "/flatpak", false}, {"/var/lib/flatpak", true}};
    places.appImageFolders = {"~/Applications", "~/AppImages", "~/.local/bin"};
    places.flatpakData = "~/.var/app";
    places.usageRecord = Edition::dataHome() + "/gnome-shell/application_state";
    return places;
}

// Splits on "." and checks every element. "org.kde.krita" passes; "org.kde" has too few elements;
// "org..krita" and a trailing dot give an empty element. "org.kde.krita-beta" passes, but
// "org.my-app.x" fails because "-" is allowed only in the last element.
bool isFlatpakId(std::string_view text) {
    if (text.empty() || text.size() > 255) return false;
    std::size_t elements = 0;
    std::size_t start = 0;
    // "<=" lets a trailing dot produce one more, empty element, which is rejected.
    while (start <= text.size()) {
        auto dot = text.find('.', start);
        bool last = dot == std::string_view::npos;
        std::string_view element = text.substr(start, last ? text.npos : dot - start);
        // No element may begin with "-", the last one included.
        if (element.empty() || isDigit(element.front()) || element.front() == '-') return false;
        for (char c : element)
            if (!isLetter(c) && !isDigit(c) && c != '_' && !(last && c == '-')) return false;
        ++elements;
        if (last) break;
        start = dot + 1;
    }
    return elements >= 3;
}

std::string appImageName(std::string_view fileName) {
    std::string stem(fileName);
    // Nine is the length of ".AppImage".
    if (hasAppImageExtension(stem)) stem.resize(stem.size() - 9);
    static const char* const architectures[] = {"x86_64", "x86-64", "amd64", "aarch64", "arm64",
                                                "armhf",  "i386",   "i686",  "linux",   "x64"};
    // Starting at 1 keeps at least one character. The first separator followed by a version or an
    // architecture cuts the name there. For example, in "Krita-5.2.2-x86_64" the "-" at 5 is
    // followed by a digit, which gives "Krita".
    for (std::size_t i = 1; i < stem.size(); ++i) {
        char c = stem[i];
        if (c != '-' && c != '_' && c != ' ' && c != '.') continue;
        // Lowercasing lets "X86_64", "Linux" and "V2" match.
        std::string rest = Text::asciiLowercased(stem.substr(i + 1));
        bool version =
            !rest.empty() &&
            (isDigit(rest.front()) || (rest.front() == 'v' && rest.size() > 1 && isDigit(rest[1])));
        bool architecture = std::any_of(std::begin(architectures), std::end(architectures),
                                        [&](const char* a) { return rest.starts_with(a); });
        // A name with no such separator is returned whole.
        if (version || architecture) return stem.substr(0, i);
    }
    return stem;
}

// Flatpak applications come first, in the order of the installations. The program's own Flatpak id
// and its own AppImage are skipped.
std::vector<Application> list(const Places& places) {
    std::vector<Application> found;
    for (const auto& installation : places.flatpak)
        for (const auto& id : Files::names(installation.path + "/app"))
            if (isFlatpakId(id) && id != Edition::appId &&
                isDeployed(installation.path + "/app/" + id))
                found.push_back(flatpakApplication(installation, id));

    // Ourselves, when started from an AppImage: its runtime names the file.
    const char* own = std::getenv("APPIMAGE");
    // Only an absolute APPIMAGE value is trusted to name our own image.
    std::string ownImage = own && *own == '/' ? Paths::standardised(own) : std::string();
    for (const auto& root : places.appImageFolders) {
        // "~" in a configured folder is expanded before listing.
        std::string folder = Paths::withoutTrailingSlash(Catalog::expand(root));
        for (const auto& name : Files::names(folder)) {
            std::string path = folder + "/" + name;
            // Links, and folders whose names end in .AppImage, are skipped.
            if (!hasAppImageExtension(name) || !isPlainFile(path)) continue;
            // Both sides are standardised, so differently spelled paths to our own image still
            // match.
            if (!ownImage.empty() && Paths::standardised(path) == ownImage) continue;
            found.push_back(appImageApplication(path));
        }
    }
    return found;
}

// The path must be exactly <installation>/app/<id>. A deeper path such as
// ".../app/org.kde.krita/current" fails isFlatpakId, because "/" is not allowed in an id.
std::optional<Application> identify(const std::string& path, const Places& places) {
    std::string standard = Paths::standardised(path);
    for (const auto& installation : places.flatpak) {
        std::string apps = Paths::standardised(installation.path) + "/app/";
        if (!standard.starts_with(apps)) continue;
        std::string id = standard.substr(apps.size());
        if (isFlatpakId(id)) return flatpakApplication(installation, id);
    }
    // An AppImage must lie directly in one of the folders; nothing is checked about the file
    // itself.
    std::string folder = Paths::parent(standard);
    std::string file = standard.substr(standard.rfind('/') + 1);
    if (!hasAppImageExtension(file)) return std::nullopt;
    for (const auto& root : places.appImageFolders)
        if (Paths::standardised(Catalog::expand(root)) == folder)
            return appImageApplication(standard);
    return std::nullopt;
}

// None unless the application is a Flatpak with a valid id. A system one goes through Admin with
// the id quoted. A user one gets a plain vector that names flatpak's user directory, when needed,
// as its first element.
std::optional<std::vector<std::string>> uninstallCommand(const Application& application) {
    if (application.kind != Kind::flatpak || !application.id || !isFlatpakId(*application.id))
        return std::nullopt;
    if (application.system)
        return Admin::arguments("flatpak uninstall --noninteractive --system " +
                                Admin::quote(*application.id));
    std::vector<std::string> command;
    // Both sides are standardised, so a trailing slash or a different spelling of the default does
    // not add the variable.
    if (Paths::standardised(application.installation) != defaultUserInstallation())
        command.push_back("FLATPAK_USER_DIR=" + application.installation);
    for (const char* argument : {"flatpak", "uninstall", "--noninteractive", "--user"})
        command.emplace_back(argument);
    command.push_back(*application.id);
    return command;
}

// Scans for "<application " elements without a full XML parser. Each element's id and last-seen
// attributes are read, and an id seen twice keeps its latest time.
std::map<std::string, Date> usageHistory(const std::string& recordPath) {
    std::map<std::string, Date> history;
    auto text = Files::read(Catalog::expand(recordPath));
    if (!text) return history;
    // <application id="org.gnome.Maps.desktop" … last-seen="1700000000"/>, seconds since 1970.
    auto attribute = [](std::string_view element,
                        std::string_view name) -> std::optional<std::string> {
        // The leading space keeps "id" from matching inside a longer attribute name that ends in
        // "id".
        std::string key(" ");
        key.append(name).append("=\"");
        auto at = element.find(key);
        if (at == std::string_view::npos) return std::nullopt;
        auto start = at + key.size();
        auto end = element.find('"', start);
        if (end == std::string_view::npos) return std::nullopt;
        return std::string(element.substr(start, end - start));
    };
    std::string_view rest = *text;
    while (true) {
        auto open = rest.find("<application ");
        if (open == std::string_view::npos) break;
        auto close = rest.find('>', open);
        if (close == std::string_view::npos) break;
        std::string_view element = rest.substr(open, close - open);
        // The slice starts at ">", so the next search begins past this element.
        rest.remove_prefix(close);
        auto id = attribute(element, "id");
        auto seen = attribute(element, "last-seen");
        // An element missing either attribute, or with an empty last-seen, is skipped.
        if (!id || !seen || seen->empty()) continue;
        char* end = nullptr;
        double seconds = std::strtod(seen->c_str(), &end);
        // The whole text must parse as a number. Values that are not finite, zero, negative or
        // above 9e9 seconds are rejected.
        if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 9.0e9) continue;
        Date date(
            std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)));
        auto [it, added] = history.try_emplace(*id, date);
        // A later duplicate replaces the entry only when it is newer.
        if (!added && date > it->second) it->second = date;
    }
    return history;
}

// Keeps the newest of every date found. An AppImage has only its file's access time. A Flatpak
// uses the usage record and then the modification times of its data folder and of its direct
// subfolders.
std::optional<Date> lastUsed(const Application& application, const Places& places,
                             const std::map<std::string, Date>& usage) {
    std::optional<Date> latest;
    auto consider = [&](std::optional<Date> date) {
        if (date && (!latest || *date > *latest)) latest = date;
    };
    if (application.kind == Kind::appImage) {
        struct stat st {};
        if (::stat(application.path.c_str(), &st) == 0) consider(dateOf(st.st_atim));
        return latest;
    }
    if (!application.id) return latest;
    // The record is keyed by desktop-file id, so "org.gnome.Maps" is looked up as
    // "org.gnome.Maps.desktop".
    if (auto it = usage.find(*application.id + ".desktop"); it != usage.end()) consider(it->second);
    std::string data =
        Paths::withoutTrailingSlash(Catalog::expand(places.flatpakData)) + "/" + *application.id;
    // Without a data folder, only the usage record can speak.
    if (!isFolder(data)) return latest;
    struct stat st {};
    if (::lstat(data.c_str(), &st) == 0) consider(dateOf(st.st_mtim));
    for (const auto& name : Files::names(data)) {
        // The cache is what our own cleans empty (Application Caches, the browsers' caches):
        // that it changed says nothing of the user opening the application.
        if (name == "cache") continue;
        std::string sub = data + "/" + name;
        // Only real subfolders count; files and links in the data folder are ignored.
        if (::lstat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) consider(dateOf(st.st_mtim));
    }
    return latest;
}

} // namespace bramwick::LinuxApplications
