// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/home_access.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/edition.h"
#include "base/text.h"
#include "base/unique_fd.h"
#include "platform/files.h"

namespace bramwick::HomeAccess {

namespace {

// The value of `key` in the [section] of a Flatpak's keyfile.
std::optional<std::string> keyfileValue(const std::string& text, const std::string& section,
                                        const std::string& key) {
    // Walks the text one line at a time and trims each line. A line starting with "[" switches
    // sections, and the first "key=" line inside the wanted section gives the answer. For example,
    // "[Context]\nfilesystems=host;\n" with Context and filesystems gives "host;". The key must be
    // followed directly by "=", with no space between.
    std::string_view rest = text;
    bool inSection = false;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string line = Text::trimmed(rest.substr(0, end));
        // Without a further newline, this line is the last one: rest becomes empty and the loop
        // ends after it.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.starts_with("[")) {
            // Every header resets the flag, so keys are looked up only until the next section
            // starts; only an exact "[section]" line turns it on.
            inSection = line == "[" + section + "]";
        } else if (inSection && line.starts_with(key + "=")) {
            // The value is everything after "key=", with the surrounding whitespace already
            // trimmed off with the line.
            return line.substr(key.size() + 1);
        }
    }
    // None when the section or the key never appears.
    return std::nullopt;
}

// Whether a Flatpak's file-system permissions ("host;~/Music:ro;") reach the whole home.
bool reachesHome(const std::string& filesystems) {
    // Splits on ";" and ignores an empty tail, so "host;~/Music:ro;" yields "host" and
    // "~/Music:ro". The first entry already returns true.
    std::string_view rest = filesystems;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        std::string entry(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // Drops the access suffix (":ro", ":create"), so a read-only "home:ro" still counts as
        // reaching the home.
        if (const auto colon = entry.find(':'); colon != std::string::npos) entry.resize(colon);
        // Only "~" by itself stands for the home; "~/Music" names one folder in it and does not
        // count.
        if (entry == "home" || entry == "host" || entry == "~") return true;
    }
    return false;
}

// Flatpak is recognised by a readable .flatpak-info under the root, and snap by a non-empty SNAP
// variable, in that order. A Flatpak that cannot reach the home reports the home folder. A snap
// reports the cache folder. Both carry error 0 and no owner.
std::optional<Problem> sandboxProblem(const Source& source) {
    const std::string& home = Edition::home();
    // When the file cannot be read, the probe falls through to the snap check.
    if (auto info = Files::read(source.root + "/.flatpak-info")) {
        auto filesystems = keyfileValue(*info, "Context", "filesystems");
        if (filesystems && reachesHome(*filesystems)) return std::nullopt;
        // The application id is taken from the keyfile's [Application] name, and Edition::appId is
        // used when that is absent.
        return Problem{home,
                       "hidden by the Flatpak sandbox",
                       0,
                       Sandbox::flatpak,
                       keyfileValue(*info, "Application", "name").value_or(Edition::appId),
                       std::nullopt};
    }
    // A snap never reaches the hidden folders of the home, whatever it is connected to.
    if (const char* snap = source.environment("SNAP"); snap && *snap) {
        // SNAP_NAME unset or empty falls back to "bramwick".
        const char* name = source.environment("SNAP_NAME");
        return Problem{Edition::cacheHome(),
                       "hidden from snaps",
                       0,
                       Sandbox::snap,
                       name && *name ? name : "bramwick",
                       std::nullopt};
    }
    // Neither sandbox applies, so only the folder checks in problem decide.
    return std::nullopt;
}

// None when stat fails or the folder belongs to the process's real user id. Otherwise it gives the
// owner's login name.
std::optional<std::string> ownerUnlessMine(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || st.st_uid == ::getuid()) return std::nullopt;
    if (const passwd* user = ::getpwuid(st.st_uid)) return std::string(user->pw_name);
    // A uid with no password entry is shown by number, for example "user 1001".
    return "user " + std::to_string(st.st_uid);
}

// A path as a terminal takes it: as shown when nothing in it is special to the shell (a "~"
// start included), else the whole path in single quotes.
std::string shellWord(const std::string& shown, const std::string& absolute) {
    // Only the shown form is tested, so a path containing spaces, quotes or "$" fails here and
    // gets quoted.
    const bool plain =
        shown.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                "0123456789~/._-+") == std::string::npos;
    if (plain) return shown;
    // The quoted form uses the absolute path, because "~" does not expand inside single quotes.
    // For example, "~/my files" becomes "'/home/u/my files'".
    std::string quoted = "'";
    // Each single quote becomes '\'': the quote is closed, an escaped quote is added, and the
    // quote is reopened.
    for (char c : absolute)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

// A sandbox problem wins over any folder problem. The four folders are tried in order, and the
// first that cannot be opened, other than a missing one, is reported.
std::optional<Problem> problem(const Source& source) {
    if (auto sandboxed = sandboxProblem(source)) return sandboxed;
    for (const std::string& folder :
         {Edition::home(), Edition::cacheHome(), Edition::configHome(), Edition::dataHome()}) {
        // Opening the folder and closing it at once, through the UniqueDir wrapper, proves that it
        // can be listed.
        if (UniqueDir(::opendir(folder.c_str()))) continue;
        // errno is copied straight after the failed opendir, before the stat and strerror calls
        // below can overwrite it.
        const int error = errno;
        if (error == ENOENT) continue; // nothing there to measure
        return Problem{folder, std::strerror(error),   error, Sandbox::none,
                       {},     ownerUnlessMine(folder)};
    }
    return std::nullopt;
}

// The shown path is shortened against the home. Flatpak and snap return early with their own text.
// Every other problem falls through to advice chosen by its errno.
Advice advice(const Problem& problem) {
    const std::string folder = Text::homeShortened(problem.folder, Edition::home());
    Advice advice;
    switch (problem.sandbox) {
    case Sandbox::flatpak:
        advice.why = "Bramwick runs as a Flatpak (" + problem.sandboxName +
                     ") that may not read your home folder, so it sees almost none of what it "
                     "measures, and sizes read too low.";
        // sandboxName is the id from the keyfile, or Edition::appId, so the override targets the
        // running application.
        advice.command = "flatpak override --user --filesystem=home " + problem.sandboxName;
        advice.steps = {"Click **Copy Command** and run it in a terminal: **" + advice.command +
                            "**. It lets Bramwick read your home folder.",
                        "Click **Quit & Reopen**. A Flatpak application sees a new permission only "
                        "when it starts again."};
        // Only the Flatpak case sets needsRestart.
        advice.needsRestart = true;
        return advice;
    case Sandbox::snap:
        advice.why = "Bramwick runs as a snap (" + problem.sandboxName +
                     "), and a snap may never read the hidden folders of your home (" + folder +
                     ", ~/.config, ~/.local), where most of what it measures lives.";
        // A snap gets no command, since no connection reaches those folders.
        advice.steps = {"Install Bramwick from its Debian package instead, which reads your home "
                        "folder as you can."};
        return advice;
    case Sandbox::none:
        break;
    }
    // The system's message is lowercased to fit mid-sentence, for example "Permission denied"
    // becomes "permission denied".
    advice.why = "Bramwick cannot read " + folder + " (" + Text::asciiLowercased(problem.reason) +
                 "), so what it holds is not measured, and sizes read too low.";
    const std::string word = shellWord(folder, problem.folder);
    const std::string noticed = "Bramwick notices the change by itself within a few seconds.";
    // opendir on a path that is a plain file fails with ENOTDIR. The file is moved aside to the
    // same path with ".old" added.
    if (problem.error == ENOTDIR) {
        // A file where a folder belongs: programs make the folder again once it is out of the way.
        advice.command = "mv " + word + " " + shellWord(folder + ".old", problem.folder + ".old");
        advice.steps = {"Click **Copy Command** and run it in a terminal: **" + advice.command +
                            "**. It moves the file that stands where the folder belongs out of the "
                            "way; programs make the folder again when they need it.",
                        noticed};
    } else if (problem.error != EACCES && problem.error != EPERM) {
        // Any error other than ENOTDIR, EACCES and EPERM is treated as trouble with the disk, and
        // no command is given.
        advice.steps = {"Check the disk that holds " + folder +
                            ": it may be failing, or a network or removable drive that is gone.",
                        noticed};
    } else if (problem.owner) {
        // A permission error on someone else's folder gets no command, only whom to ask.
        advice.steps = {folder + " belongs to " + *problem.owner +
                            ". Ask them, or your administrator, to let you read it.",
                        noticed};
    } else {
        // The permission error is on the user's own folder, so restoring the owner's bits is
        // enough.
        advice.command = "chmod u+rwx " + word;
        advice.steps = {"Click **Copy Command** and run it in a terminal: **" + advice.command +
                            "**. It gives you back the right to open your own folder; nothing in "
                            "it changes.",
                        noticed};
    }
    return advice;
}

} // namespace bramwick::HomeAccess
