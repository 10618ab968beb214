// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/edition.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/paths.h"

namespace bramwick::Edition {

namespace {
std::string environment(const char* name) {
    // An unset variable and an empty one both read as empty, so callers cannot tell them apart.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string computeHome() {
    // Under BRAMWICK_HOME that folder is the home, even when `sandboxHome` reports a problem with
    // it.
    if (auto sandbox = environment("BRAMWICK_HOME"); !sandbox.empty())
        return sandboxHome(sandbox).folder;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // `sysconf` returns −1 when the system gives no limit; the buffer then falls back to 16384
    // bytes.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // `result` stays null when the user database has no entry. An empty home directory is also
    // passed over, leaving $HOME and then "/" as the fallbacks.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && *result->pw_dir)
        return Paths::withoutTrailingSlash(result->pw_dir);
    if (auto home = environment("HOME"); !home.empty()) return Paths::withoutTrailingSlash(home);
    return "/";
}

std::string xdg(const char* name, const char* fallback) {
    // Under BRAMWICK_HOME the variable is ignored altogether, and the folder always lies below the
    // sandbox home.
    if (!isSandboxed()) {
        std::string value = environment(name);
        if (usableBaseFolder(value, home())) return Paths::withoutTrailingSlash(value);
    }
    return home() + fallback;
}
} // namespace

bool usableBaseFolder(const std::string& value, const std::string& home) {
    // Absolute, as the base directory rules say.
    if (value.empty() || value.front() != '/') return false;
    // Standardising first collapses "." and "..", so "/usr/../tmp" is judged as "/tmp" and
    // refused.
    std::string folder = Paths::standardised(value);
    // Folders that hold everyone's: themselves only, as a folder of the user's may lie in them.
    for (const char* shared :
         {"/", "/tmp", "/var/tmp", "/var", "/opt", "/srv", "/mnt", "/media", "/home", "/root"})
        if (folder == shared) return false;
    // The system's own trees, at any depth: /var/cache is the package manager's, not a cache of
    // the user's.
    for (std::string_view tree :
         {"/usr",       "/etc",     "/boot",      "/proc",     "/sys",
          "/dev",       "/run",     "/bin",       "/sbin",     "/lib",
          "/lib32",     "/lib64",   "/libx32",    "/snap",     "/var/lib",
          "/var/cache", "/var/log", "/var/spool", "/var/mail", "/var/backups",
          "/var/opt",   "/var/run", "/var/lock",  "/var/db",   "/var/local"})
        if (folder.starts_with(tree) &&
            (folder.size() == tree.size() || folder[tree.size()] == '/'))
            return false;
    // Refuses the home itself and any folder above it. With home "/data/u", "/data" is refused
    // because the home begins with "/data/". The home is only stripped of trailing slashes here,
    // not standardised.
    return folder != Paths::withoutTrailingSlash(home) && !home.starts_with(folder + "/");
}

const std::string& home() {
    // Computed on the first call only. Later changes to HOME, including those made by
    // `standInForHome`, do not alter it.
    static const std::string value = computeHome();
    return value;
}

SandboxHome sandboxHome(const std::string& value) {
    SandboxHome result;
    if (value.empty()) {
        result.problem = "BRAMWICK_HOME is set but empty; set it to a folder or unset it";
        return result;
    }
    result.folder = value;
    if (value.front() != '/') {
        // A relative value is joined to the current folder. If `getcwd` fails, the folder stays
        // relative.
        std::vector<char> here(PATH_MAX);
        if (::getcwd(here.data(), here.size())) {
            std::string base = here.data();
            // A current folder of "/" would otherwise give a double slash, as in "//x".
            result.folder = (base == "/" ? "" : base) + "/" + value;
        }
    }
    result.folder = Paths::withoutTrailingSlash(result.folder);
    struct stat st {};
    // `stat` follows symbolic links, so a link to a folder is accepted. On a problem the folder is
    // still filled in.
    if (::stat(result.folder.c_str(), &st) != 0)
        result.problem = fmt::format("BRAMWICK_HOME {}: {}", result.folder, std::strerror(errno));
    else if (!S_ISDIR(st.st_mode))
        result.problem = fmt::format("BRAMWICK_HOME {} is not a folder", result.folder);
    return result;
}

std::optional<std::string> sandboxProblem() {
    // Unset gives no problem. Set, even to an empty value, gives whatever `sandboxHome` finds.
    const char* value = std::getenv("BRAMWICK_HOME");
    if (!value) return std::nullopt;
    return sandboxHome(value).problem;
}

void standInForHome() {
    if (!isSandboxed()) return;
    // Under the sandbox this is the BRAMWICK_HOME folder, not the process's HOME.
    const std::string& given = home();
    // X clients find the display's cookie in ~/.Xauthority when nothing names it. It is named
    // without looking whether it is there, so a run that opens no display reads nothing of the
    // real home; a missing cookie reads as none, as it would have.
    if (environment("XAUTHORITY").empty())
        if (auto real = environment("HOME"); !real.empty()) {
            // This has to run before HOME is overwritten below, because it takes the cookie path
            // from the real HOME.
            const std::string cookie = Paths::withoutTrailingSlash(real) + "/.Xauthority";
            ::setenv("XAUTHORITY", cookie.c_str(), 1);
        }
    ::setenv("HOME", given.c_str(), 1);
    // Each variable is overwritten unconditionally, so a value inherited from the session is
    // replaced.
    for (auto [name, folder] : {std::pair{"XDG_CONFIG_HOME", "/.config"},
                                {"XDG_DATA_HOME", "/.local/share"},
                                {"XDG_CACHE_HOME", "/.cache"},
                                {"XDG_STATE_HOME", "/.local/state"}})
        ::setenv(name, (given + folder).c_str(), 1);
}

bool isSandboxed() {
    // An empty BRAMWICK_HOME counts as not sandboxed here, although `sandboxProblem` reports the
    // empty value as a problem.
    return !environment("BRAMWICK_HOME").empty();
}

std::string configHome() {
    return xdg("XDG_CONFIG_HOME", "/.config");
}
std::string settingsFolder() {
    return configHome() + "/bramwick";
}
std::string dataHome() {
    return xdg("XDG_DATA_HOME", "/.local/share");
}

std::string temporaryDirectory() {
    std::string value = environment("TMPDIR");
    struct stat st {};
    // A relative TMPDIR, a missing one or one that is not a folder falls back to "/tmp".
    if (!value.empty() && value.front() == '/' && ::stat(value.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode))
        return Paths::withoutTrailingSlash(value);
    return "/tmp";
}
std::string cacheHome() {
    return xdg("XDG_CACHE_HOME", "/.cache");
}
std::string stateHome() {
    return xdg("XDG_STATE_HOME", "/.local/state");
}

} // namespace bramwick::Edition
