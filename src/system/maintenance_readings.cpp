// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/maintenance_readings.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/edition.h"
#include "base/text.h"
#include "base/unique_fd.h"
#include "engine/scanner.h"
#include "platform/files.h"
#include "platform/kernel_stats.h"
#include "platform/mounts.h"

namespace bramwick::Maintenance {

namespace {

// The separator placed between the parts of a status line: a middle dot with a space on each side.
constexpr std::string_view dot = " \u00B7 ";

// Puts the dot between each pair of parts and none at either end: ["a", "b", "c"] gives "a · b ·
// c", a single part comes back as it is, and no parts give an empty string.
std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += dot;
        out += part;
    }
    return out;
}

// True only for a regular file that the current user may execute. stat follows symbolic links, so
// a link to such a file also counts; folders and missing paths do not.
bool executable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Gives the path's last modification time, to the whole second as st_mtime holds it. When stat
// fails it gives none, so a missing file reads as never modified.
std::optional<Date> modified(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return std::chrono::system_clock::from_time_t(st.st_mtime);
}

// Whether `relative` ("a/b/c") leads from `base` to a file of `type` through real folders only:
// a link on the way could have a tool rewrite whatever it leads to.
bool plainPath(const std::string& base, const std::string& relative, mode_t type) {
    std::string path = base;
    std::size_t from = 0;
    // Each pass appends one component and checks it with lstat, which does not follow links, so a
    // link anywhere on the way fails the check. For "a/b/c" under "/home/u", "/home/u/a" and
    // "/home/u/a/b" must be folders, and "/home/u/a/b/c" must be of `type`.
    while (from <= relative.size()) {
        std::size_t end = relative.find('/', from);
        if (end == std::string::npos) end = relative.size();
        path += '/';
        path.append(relative, from, end - from);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return false;
        const bool last = end == relative.size();
        // Only the last component is held to `type`; every earlier one must be a folder.
        if ((st.st_mode & S_IFMT) != (last ? type : S_IFDIR)) return false;
        // Steps past the slash. After the last component, `from` becomes size() + 1, which ends
        // the loop.
        from = end + 1;
    }
    return true;
}

// Whether apt's configuration asks for unattended upgrades: the last setting of
// APT::Periodic::Unattended-Upgrade in apt.conf.d, read in apt's own order (by name).
bool unattendedUpgradesOn(const Probes& probes) {
    const std::string folder = probes.root + "/etc/apt/apt.conf.d";
    std::optional<std::string> value;
    // Each file is read in the order Files::names gives, and a later match replaces an earlier
    // one, so the setting read last decides.
    for (const auto& name : Files::names(folder)) {
        auto text = Files::read(folder + "/" + name);
        if (!text) continue;
        std::string_view rest = *text;
        while (!rest.empty()) {
            std::size_t end = rest.find('\n');
            std::string line = Text::trimmed(rest.substr(0, end));
            // Moves to the next line; a last line with no newline ends the text.
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            // Comment lines are skipped, so a commented-out setting does not count.
            if (line.starts_with("//") || line.starts_with("#")) continue;
            auto key = line.find("APT::Periodic::Unattended-Upgrade");
            if (key == std::string::npos) continue;
            // The value is what lies between the first two quotes after the key:
            // `APT::Periodic::Unattended-Upgrade "1";` gives "1".
            auto open = line.find('"', key), close = line.find('"', open + 1);
            if (open == std::string::npos || close == std::string::npos) continue;
            value = line.substr(open + 1, close - open - 1);
        }
    }
    // No setting at all, an empty value, or "0" each count as off; any other value, such as "1",
    // counts as on.
    return value && !value->empty() && *value != "0";
}

// When apt last fetched the package lists: its periodic job's stamp, or the folder an update
// always works in.
std::optional<Date> packageListsFetched(const Probes& probes) {
    // The later of the two modification times wins. Either path may be missing, and the result is
    // none only when both are.
    std::optional<Date> latest;
    for (const char* path :
         {"/var/lib/apt/periodic/update-success-stamp", "/var/lib/apt/lists/partial"})
        if (auto when = modified(probes.root + path); when && (!latest || *when > *latest))
            latest = when;
    return latest;
}

// A mail client as openMailClient recognizes it: the name shown for it, the desktop-file ids it
// may run under, and the program file names it may run as.
struct MailClient {
    const char* name;
    std::vector<std::string> desktopIds;
    std::vector<std::string> executables;
};

// The list is built once, on first use, and kept for the life of the program.
const std::vector<MailClient>& mailClients() {
    static const std::vector<MailClient> clients{
        {"Thunderbird",
         {"thunderbird", "org.mozilla.Thunderbird", "net.thunderbird.Thunderbird",
          "thunderbird_thunderbird"},
         {"thunderbird", "thunderbird-bin"}},
        {"Evolution", {"org.gnome.Evolution", "evolution"}, {"evolution"}},
    };
    return clients;
}

} // namespace

// Tries each folder of the probes' search path in turn and returns the full path of the first
// executable of that name.
std::optional<std::string> findTool(const std::string& name, const Probes& probes) {
    std::string_view path = probes.searchPath;
    while (true) {
        std::size_t end = path.find(':');
        std::string folder(path.substr(0, end));
        // Empty entries, as in "/usr/bin::/bin" or after a leading colon, are skipped rather than
        // read as the current folder. For "/usr/bin:/bin" and "apt-get", "/usr/bin/apt-get" is
        // tried before "/bin/apt-get".
        if (!folder.empty() && executable(folder + "/" + name)) return folder + "/" + name;
        // An empty search path ends here on the first pass, with nothing found.
        if (end == std::string_view::npos) return std::nullopt;
        path.remove_prefix(end + 1);
    }
}

// Builds one line from the sources it can find: how updates are installed, when the package lists
// were last fetched, whether AppArmor is on, and how fresh the ClamAV definitions are. Each part
// appears only when its source exists.
std::string protectionStatus(const Probes& probes) {
    std::vector<std::string> parts;
    // The unattended-upgrade tool is looked for first; apt-get alone decides the message only when
    // that tool is absent.
    if (findTool("unattended-upgrade", probes))
        parts.emplace_back(unattendedUpgradesOn(probes) ? "Security updates install on their own"
                                                        : "Automatic security updates are off");
    else if (findTool("apt-get", probes))
        parts.emplace_back("Security updates install when you update");
    if (auto fetched = packageListsFetched(probes))
        parts.push_back("package lists fetched " + Text::numericDate(*fetched));
    // The kernel reports AppArmor as "Y" or "N". Any other text, or a missing file, leaves
    // AppArmor out of the line.
    if (auto apparmor = Files::read(probes.root + "/sys/module/apparmor/parameters/enabled")) {
        const std::string state = Text::trimmed(*apparmor);
        if (state == "Y")
            parts.emplace_back("AppArmor on");
        else if (state == "N")
            parts.emplace_back("APPARMOR IS OFF");
    }
    std::optional<Date> definitions;
    // The newer of the two definition files dates the ClamAV part; either file may be the one
    // present.
    for (const char* name : {"daily.cld", "daily.cvd"})
        if (auto when = modified(probes.root + "/var/lib/clamav/" + name);
            when && (!definitions || *when > *definitions))
            definitions = when;
    if (definitions) parts.push_back("ClamAV definitions of " + Text::numericDate(*definitions));
    // With no parts at all, the line says so instead of coming back empty.
    if (parts.empty()) return "Cannot tell how this system gets its security updates";
    return join(parts);
}

// Describes what dropping the caches would free, from the kernel's memory counters; none when
// those counters cannot be read.
std::optional<std::string> purgeReality(const Probes& probes) {
    auto memory = KernelStats::cacheMemory(probes.root);
    if (!memory) return std::nullopt;
    // Only clean page cache is dropped: tmpfs files and shared memory live in it, and
    // unwritten changes stay until they are on the disk.
    const std::int64_t dropped =
        std::max<std::int64_t>(memory->pageCache - memory->shared - memory->unwritten, 0);
    // With 8 GiB of page cache, 1 GiB shared and 512 MiB unwritten, the first part names 6.5 GiB.
    // When shared and unwritten together exceed the cache, the amount is held at zero.
    std::vector<std::string> parts{"Would drop " + Text::byteCount(dropped) +
                                   " of page cache that programs read straight back from disk"};
    // Reclaimable slab is added to the first sentence rather than standing as a part of its own.
    if (memory->reclaimableSlab >= 1)
        parts.front() += ", and " + Text::byteCount(memory->reclaimableSlab) +
                         " of the kernel's caches of file names and inodes";
    if (memory->shared >= 1)
        parts.push_back("cannot touch the " + Text::byteCount(memory->shared) +
                        " in tmpfs and shared memory");
    // The compressor's bytes are named only when a memory snapshot can be read and shows at least
    // one byte.
    if (auto snapshot = KernelStats::memorySnapshot(probes.root);
        snapshot && snapshot->compressorBytes >= 1)
        parts.push_back("cannot touch the " + Text::byteCount(snapshot->compressorBytes) +
                        " the compressor holds");
    return join(parts);
}

// Collects the full paths of the mail clients' search and summary databases under the user's home.
// Every step is checked with plainPath, so nothing reached through a link is listed.
std::vector<std::string> mailIndexes() {
    const std::string& home = Edition::home();
    std::vector<std::string> indexes;
    // Thunderbird's search index in each profile, as a package, a Flatpak and a snap keep them.
    for (const char* profiles : {".thunderbird", ".var/app/org.mozilla.Thunderbird/.thunderbird",
                                 "snap/thunderbird/common/.thunderbird"}) {
        // A profiles folder that is missing, or reached through a link, skips that whole layout.
        if (!plainPath(home, profiles, S_IFDIR)) continue;
        // Each entry of the profiles folder is taken as a profile; only profiles holding the
        // database as a regular file are listed.
        for (const auto& profile : Files::names(home + "/" + profiles)) {
            std::string relative = std::string(profiles) + "/" + profile;
            if (plainPath(home, relative + "/global-messages-db.sqlite", S_IFREG))
                indexes.push_back(home + "/" + relative + "/global-messages-db.sqlite");
        }
    }
    // Evolution's summary of each account's folders, in its data and cache folders.
    auto evolution = [&](const std::string& base) {
        const std::string mail = "evolution/mail";
        // Only the steps below `base` are checked; `base` itself is taken as given.
        if (!plainPath(base, mail, S_IFDIR)) return;
        for (const auto& account : Files::names(base + "/" + mail))
            if (plainPath(base, mail + "/" + account + "/folders.db", S_IFREG))
                indexes.push_back(base + "/" + mail + "/" + account + "/folders.db");
    };
    // The data and cache homes are passed as they are; the Flatpak folders below are checked from
    // the home down first.
    evolution(Edition::dataHome());
    evolution(Edition::cacheHome());
    for (const char* flatpak : {"data", "cache"}) {
        const std::string base = ".var/app/org.gnome.Evolution/" + std::string(flatpak);
        // The Flatpak's data and cache folders are checked from the home before Evolution's layout
        // is looked for inside them.
        if (plainPath(home, base, S_IFDIR)) evolution(home + "/" + base);
    }
    return indexes;
}

// Returns the name of the first running application, in the order the probes list them, that is a
// known mail client; none when no application is.
std::optional<std::string> openMailClient(const Probes& probes) {
    for (const auto& app : probes.applications())
        for (const auto& client : mailClients()) {
            const auto& ids = client.desktopIds;
            // Takes the part after the last slash. With no slash, rfind gives npos, and npos + 1
            // wraps to 0, so the whole string is taken.
            const std::string program =
                app.executablePath.substr(app.executablePath.rfind('/') + 1);
            // A match on either the desktop-file id or the program file name is enough; an empty
            // executable path never matches by name.
            if (std::find(ids.begin(), ids.end(), app.bundleIdentifier) != ids.end() ||
                (!app.executablePath.empty() &&
                 std::find(client.executables.begin(), client.executables.end(), program) !=
                     client.executables.end()))
                return std::string(client.name);
        }
    return std::nullopt;
}

// Gives the type of the file system mounted at "/" as the mount table lists it; none when the
// table cannot be read or has no entry for "/".
std::optional<std::string> rootFileSystem(const Probes& probes) {
    auto table = Files::read(probes.root + "/proc/self/mountinfo");
    if (!table) return std::nullopt;
    std::optional<std::string> type;
    for (const auto& mount : Mounts::parse(*table))
        if (mount.point == "/") type = mount.type; // the last one mounted there is seen
    return type;
}

namespace Readings {

// `path` is a system path and is prefixed with the probes' root; stat follows links.
bool exists(const Probes& probes, const std::string& path) {
    struct stat st {};
    return ::stat((probes.root + path).c_str(), &st) == 0;
}

// Unlike exists, this uses `path` as given, with no root added.
bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t journalBytes(const Probes& probes) {
    for (const char* folder : {"/var/log/journal", "/run/log/journal"})
        if (isFolder(probes.root + folder)) return Scanner::allocatedSize(probes.root + folder);
    return 0;
}

std::int64_t rotatedLogBytes(const Probes& probes) {
    // syslog.1, syslog.2.gz, dpkg.log.3.xz, Xorg.0.log.old…
    auto rotated = [](const std::string& name) {
        // "dpkg.log.3.xz" counts by its ending. "syslog.1" counts because a dot comes before its
        // trailing digits. "Xorg.0.log" does not count, since its last non-digit is "g". A name
        // made only of digits has no non-digit and does not count.
        for (const char* end : {".gz", ".xz", ".bz2", ".zst", ".old"})
            if (name.ends_with(end)) return true;
        const std::size_t last = name.find_last_not_of("0123456789");
        return last != std::string::npos && last + 1 < name.size() && name[last] == '.';
    };
    std::int64_t total = 0;
    auto add = [&](const std::string& folder, bool deeper) {
        for (const auto& name : Files::names(folder)) {
            const std::string path = folder + "/" + name;
            struct stat st {};
            // lstat is used, so links are neither followed nor counted.
            if (::lstat(path.c_str(), &st) != 0) continue;
            if (S_ISREG(st.st_mode) && rotated(name))
                total += static_cast<std::int64_t>(st.st_blocks) * 512;
            else if (S_ISDIR(st.st_mode) && deeper && name != "journal") {
                for (const auto& inner : Files::names(path)) {
                    struct stat in {};
                    if (::lstat((path + "/" + inner).c_str(), &in) == 0 && S_ISREG(in.st_mode) &&
                        rotated(inner))
                        total += static_cast<std::int64_t>(in.st_blocks) * 512;
                }
            }
        }
    };
    add(probes.root + "/var/log", true);
    return total;
}

bool snapperManagesRoot(const Probes& probes) {
    auto config = Files::read(probes.root + "/etc/snapper/configs/root");
    // A plain text search: the configuration must contain exactly SUBVOLUME="/".
    return config && Text::contains(*config, "SUBVOLUME=\"/\"");
}

std::optional<int> rootSnapshots(const Probes& probes) {
    const std::string folder = probes.root + "/.snapshots";
    // Opening the folder tells one that cannot be listed (none) apart from one that holds no
    // snapshots (zero); the handle is closed at once.
    if (!UniqueDir(::opendir(folder.c_str()))) return std::nullopt;
    int count = 0;
    // Only folders named by digits alone are counted: "1" counts, while "1a" and an empty name do
    // not.
    for (const auto& name : Files::names(folder))
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
            isFolder(folder + "/" + name))
            ++count;
    return count;
}

std::string applicationsFolder() {
    return Edition::dataHome() + "/applications";
}

std::string mimeFolder() {
    return Edition::dataHome() + "/mime";
}

int desktopEntries() {
    int count = 0;
    for (const auto& name : Files::names(applicationsFolder()))
        count += name.ends_with(".desktop");
    return count;
}

int mimePackages() {
    int count = 0;
    for (const auto& name : Files::names(mimeFolder() + "/packages"))
        count += name.ends_with(".xml");
    return count;
}

std::vector<SearchIndex> searchIndexes(const Probes& probes) {
    std::vector<SearchIndex> indexes;
    // GNOME's Tracker keeps its index in the cache home; resetting it stops the miner, which
    // is then started again to index from nothing.
    const std::string tracker = Edition::cacheHome() + "/tracker3/files";
    // Tracker is offered only when its tool, its reset helper and its index folder all exist. Its
    // commands are listed in order: reset before restart.
    if (findTool("tracker3", probes) && exists(probes, "/usr/libexec/tracker3/reset") &&
        isFolder(tracker))
        indexes.push_back(
            {"GNOME",
             tracker,
             {{"tracker3", "reset", "--filesystem"}, {"tracker3", "daemon", "--start"}}});
    // KDE's Baloo: its purge removes the index and indexes again while it stays enabled.
    const std::string baloo = Edition::dataHome() + "/baloo";
    struct stat st {};
    // Baloo counts when its index file exists. The first of the two tool names found is used, and
    // the break ensures at most one KDE entry is added.
    if (::stat((baloo + "/index").c_str(), &st) == 0)
        for (const char* tool : {"balooctl6", "balooctl"})
            if (findTool(tool, probes)) {
                indexes.push_back({"KDE", baloo, {{tool, "purge"}}});
                break;
            }
    return indexes;
}

} // namespace Readings

} // namespace bramwick::Maintenance
