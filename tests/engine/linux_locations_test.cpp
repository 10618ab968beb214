// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/edition.h"
#include "base/unique_fd.h"
#include "engine/auto_clean.h"
#include "engine/catalog.h"
#include "engine/cleaner.h"
#include "engine/linux_locations.h"
#include "engine/scanner.h"
#include "engine/user_folders.h"
#include "platform/files.h"
#include "support/fixture.h"
#include "support/stored_settings.h"

using namespace bramwick;

namespace {
// Compares the written patterns as text, so ~ and * are matched as they stand and nothing on disk
// is consulted.
bool lists(const std::string& id, const std::string& path) {
    const auto& paths = Catalog::find(id)->source.paths;
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}
} // namespace

// Each case is a Linux place that must appear among the row's patterns; a row may gain several, as
// the browser cache row gains two.
TEST(LinuxLocations, RowsGainTheirLinuxPlacesAfterTheListedOnes) {
    struct Case {
        const char* id;
        const char* path;
    } cases[] = {
        {"app-caches", "~/.var/app/*/cache"},
        {"chrome-cache", "~/.cache/google-chrome"},
        {"chrome-cache", "~/.cache/chromium"},
        {"yarn", "~/.cache/yarn"},
        {"yarn", "~/.local/share/pnpm/store"},
        {"homebrew", "~/.cache/Homebrew"},
        {"python-user", "~/.local/lib/python3.*"},
        {"claude-desktop", "~/.config/Claude/Code Cache"},
        {"app-containers", "~/.var/app"},
        {"chrome-profile", "~/.config/google-chrome"},
        {"chrome-profile", "~/.var/app/com.google.Chrome/config/google-chrome"},
        {"app-support", "~/.local/share"},
        {"large-files", "~/Videos"},
        {"duplicates", "~/Videos"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(lists(c.id, c.path)) << c.id << " " << c.path;
    // The listed paths stay first and the same.
    EXPECT_EQ(Catalog::find("chrome-cache")->source.paths.front(), "~/Library/Caches/Google");
    // The dot-cache row keeps exactly its one path, with nothing added.
    EXPECT_EQ(Catalog::find("dot-cache")->source.paths, std::vector<std::string>{"~/.cache"});
    // Data that cannot be rebuilt never joins a safe row.
    for (const auto& category : Catalog::all()) {
        if (category.risk != Risk::safe) continue;
        for (const auto& path : category.source.paths)
            EXPECT_FALSE(path.starts_with("~/.config/google-chrome") ||
                         path.starts_with("~/.var/app/com.google.Chrome/config"))
                << category.id << " " << path;
    }
    // The cache row names each desktop id a running browser may carry, the Flatpak id and both
    // package names, so any one of them holds the row back.
    const auto& busy = Catalog::find("chrome-cache")->busyApps;
    for (const char* id : {"com.google.Chrome", "google-chrome", "chromium"})
        EXPECT_NE(std::find(busy.begin(), busy.end(), id), busy.end()) << id;
    // Flatpaks are uninstalled, not trashed: the row says so.
    EXPECT_EQ(Catalog::find("applications")
                  ->action.sentence.find("Flatpak applications will be "
                                         "uninstalled for good"),
              0u);
}

TEST(LinuxLocations, BaseFoldersStayInTheSandboxHome) {
    // BRAMWICK_HOME is set for every test: the XDG variables must not lead out of it.
    test::EnvironmentChange cache("XDG_CACHE_HOME", "/elsewhere/cache");
    test::EnvironmentChange config("XDG_CONFIG_HOME", "/elsewhere/config");
    // Even with the XDG variables pointing elsewhere, the tokens resolve to their places under the
    // home, written with ~.
    EXPECT_EQ(LinuxLocations::resolve("$CACHE/yarn"), "~/.cache/yarn");
    EXPECT_EQ(LinuxLocations::resolve("$CONFIG"), "~/.config");
    EXPECT_EQ(LinuxLocations::resolve("$STATE/x"), "~/.local/state/x");
    // A token counts only as a whole name, so $CACHEX is not read as $CACHE followed by an X. It
    // passes through unchanged, as a path with no token does.
    EXPECT_EQ(LinuxLocations::resolve("$CACHEX/y"), "$CACHEX/y");
    EXPECT_EQ(LinuxLocations::resolve("/var/tmp"), "/var/tmp");
}

// Each refused path is a profile, a part of one, or a folder that many programs share, such as the
// Flatpak install, the application menu, autostart and ~/.local/bin. A single application's folder
// or one menu entry may still go.
TEST(LinuxLocations, ProfilesAndSharedFoldersAreNeverRemoved) {
    const auto& home = Edition::home();
    for (const char* refused : {"/.config/google-chrome", "/.config/chromium/Default/Login Data",
                                "/.var/app/com.google.Chrome/config/google-chrome/Default",
                                "/.var/app", "/.local/share/flatpak", "/.local/share/applications",
                                "/.config/autostart", "/.local/bin", "/Applications"})
        EXPECT_FALSE(Cleaner::isRemovable(home + refused)) << refused;
    for (const char* allowed : {"/.cache/google-chrome", "/.var/app/org.gnome.Maps",
                                "/.local/share/applications/x.desktop"})
        EXPECT_TRUE(Cleaner::isRemovable(home + allowed)) << allowed;
    // A Flatpak browser's data folder goes only while it holds no profile.
    std::string flatpakChrome = home + "/.var/app/com.google.Chrome";
    // The verdict on a Flatpak folder depends on what it holds right now. With only cache inside,
    // it may go. Once config/google-chrome exists, the folder and its config are refused, while
    // the cache inside stays removable.
    test::makeFolder(flatpakChrome + "/cache");
    EXPECT_TRUE(Cleaner::isRemovable(flatpakChrome));
    test::makeFolder(flatpakChrome + "/config/google-chrome");
    EXPECT_FALSE(Cleaner::isRemovable(flatpakChrome));
    EXPECT_FALSE(Cleaner::isRemovable(flatpakChrome + "/config"));
    EXPECT_TRUE(Cleaner::isRemovable(flatpakChrome + "/cache"));
    test::removeTree(flatpakChrome);
}

// Comments and lines whose name is not XDG_..._DIR are skipped, leading spaces are tolerated and
// escaped quotes are undone. An entry is dropped when it points at the home itself, a relative
// path, the root or a folder above the home. It is also dropped for a name that would read as a
// pattern, a system folder, a shared one such as /tmp, or a quote that never closes.
TEST(UserFolders, ReadsTheDesktopsOwnFolderNames) {
    std::string text = "# written by xdg-user-dirs-update\n"
                       "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                       "XDG_DOWNLOAD_DIR=\"$HOME/T\u00e9l\u00e9chargements\"\n"
                       "  XDG_PICTURES_DIR=\"/data/Bilder\"\n"
                       "XDG_MUSIC_DIR=\"$HOME/\"\n"       // switched off: the home itself
                       "XDG_VIDEOS_DIR=\"$HOME\"\n"       // likewise
                       "XDG_TEMPLATES_DIR=\"Vorlagen\"\n" // neither $HOME nor absolute
                       "XDG_PUBLICSHARE_DIR=\"/\"\n"      // the root
                       "XDG_ABOVE_DIR=\"$HOME/..\"\n"     // a folder above the home
                       "XDG_STARRED_DIR=\"$HOME/dl*\"\n"  // would read as a pattern
                       "XDG_SYSTEM_DIR=\"/var/lib\"\n"    // the system's own
                       "XDG_SHARED_DIR=\"/tmp\"\n"        // everyone's
                       "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n"
                       "XDG_BROKEN_DIR=\"$HOME/unclosed\n"
                       "OTHER=\"$HOME/x\"\n";
    // The home is passed in, so $HOME expands to /home/ana whatever the real home is, and each key
    // keeps only the part between XDG_ and _DIR.
    auto folders = UserFolders::parse(text, "/home/ana");
    std::map<std::string, std::string> expected{{"DESKTOP", "/home/ana/Bureau"},
                                                {"DOWNLOAD", "/home/ana/T\u00e9l\u00e9chargements"},
                                                {"PICTURES", "/data/Bilder"},
                                                {"DOCUMENTS", "/home/ana/My \"Docs\""}};
    EXPECT_EQ(folders, expected);
    EXPECT_TRUE(UserFolders::parse("", "/home/ana").empty());
}

// Each * stands for one name within one path component. Names starting with a dot are skipped,
// links are not followed, the last part may be a file (as file/cache shows), and the results come
// back in name order.
TEST(Files, PatternsStandForTheFoldersThatFit) {
    std::string base = test::makeTemporaryFolder("patterns");
    test::makeFolder(base + "/app/org.a.B/cache");
    test::makeFolder(base + "/app/org.c.D/cache");
    test::makeFolder(base + "/app/org.e.F");                   // no cache
    test::makeFolder(base + "/app/.hidden/cache");             // hidden names are not matched by *
    test::makeFile(base + "/app/file/cache", 10);              // "file" is a folder here, fine
    test::makeFile(base + "/app/plain", 10);                   // a file, not a folder
    test::makeLink(base + "/app/org.a.B", base + "/app/link"); // a link is never followed
    test::makeFolder(base + "/lib/python3.11");
    test::makeFolder(base + "/lib/python2.7");
    EXPECT_EQ(Files::matching(base + "/app/*/cache"),
              (std::vector<std::string>{base + "/app/file/cache", base + "/app/org.a.B/cache",
                                        base + "/app/org.c.D/cache"}));
    EXPECT_EQ(Files::matching(base + "/lib/python3.*"),
              std::vector<std::string>{base + "/lib/python3.11"});
    // A path with no wildcard comes back as itself when it exists, and a pattern under a missing
    // folder gives an empty list.
    EXPECT_EQ(Files::matching(base + "/lib"), std::vector<std::string>{base + "/lib"});
    EXPECT_TRUE(Files::matching(base + "/none/*").empty());

    // matchesPattern applies the same rules to a single path: * never crosses a slash and never
    // matches a leading dot.
    EXPECT_TRUE(Files::matchesPattern("/h/.var/app/x/cache", "/h/.var/app/*/cache"));
    EXPECT_FALSE(Files::matchesPattern("/h/.var/app/x/y/cache", "/h/.var/app/*/cache"));
    EXPECT_FALSE(Files::matchesPattern("/h/.var/app/.x/cache", "/h/.var/app/*/cache"));
    EXPECT_TRUE(Files::matchesPattern("/l/python3.12", "/l/python3.*"));
    EXPECT_FALSE(Files::matchesPattern("/l/python2.7", "/l/python3.*"));
    test::removeTree(base);
}

// Each desktop id on its own is enough to hold the browser cache row back. The skip names the row
// by its display name and the app by its own name.
TEST(LinuxLocations, ARunningBrowserHoldsBackItsCacheByItsDesktopId) {
    const auto settings = test::settingsAt(test::home() + "/linux-settings.json");
    for (const char* id : {"google-chrome", "chromium", "org.chromium.Chromium"}) {
        RunningApplication browser;
        browser.pid = 5;
        browser.bundleIdentifier = id;
        browser.name = "Browser";
        auto plan = AutoClean::plan(Catalog::all(), {browser}, *settings);
        EXPECT_NE(std::find(plan.skipped.begin(), plan.skipped.end(),
                            AutoClean::Skip{"Google Chrome Cache", "Browser is open"}),
                  plan.skipped.end())
            << id;
    }
}

// The home holds the session log, its previous copy and the X server log, and the row lists all
// three by name in this order. The claim map ties the live log's path to this row.
TEST(LinuxLocations, TheSessionLogIsOneOfTheLogs) {
    test::clearHome();
    const auto& home = Edition::home();
    test::makeFile(home + "/.xsession-errors", 20'000);
    test::makeFile(home + "/.xsession-errors.old", 8'000);
    test::makeFile(home + "/.local/share/xorg/Xorg.0.log", 4'000);
    const CleanupCategory& logs = *Catalog::find("user-logs");
    // Scans afresh on each call, so later checks see the disk as it is at that moment.
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& item : Scanner::items(logs))
            out.push_back(item.name);
        return out;
    };
    EXPECT_EQ(names(),
              (std::vector<std::string>{".xsession-errors", ".xsession-errors.old", "Xorg.0.log"}));
    EXPECT_EQ(Catalog::claimedPaths().at(home + "/.xsession-errors"), "user-logs");

    // The running session appends to its log: the clean empties it where it is, so what the
    // session writes next is still there to read, and only what it held counts as freed.
    const std::string live = home + "/.xsession-errors";
    // A descriptor opened for appending stands in for the running session writing its log.
    UniqueFd session(::open(live.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_TRUE(session);
    auto items = Scanner::items(logs);
    // Comparing the inode and size before and after shows the file was cut to zero where it
    // stands, rather than removed and made anew.
    struct stat before {};
    ASSERT_EQ(::lstat(live.c_str(), &before), 0);
    auto outcome = Cleaner::clean(items, logs);
    EXPECT_EQ(outcome.failures.size(), 0u);
    struct stat after {};
    ASSERT_EQ(::lstat(live.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, 0);
    // Because the descriptor appends, its next write lands at the start of the emptied file, so
    // the log holds just that line.
    ASSERT_EQ(::write(session.get(), "later\n", 6), 6);
    EXPECT_EQ(test::readFile(live), "later\n");
    ASSERT_EQ(outcome.cleaned.size(), 3u);
    EXPECT_EQ(outcome.cleaned[0].url, live);
    // The freed size is what the file took on disk, counted as st_blocks in 512-byte units; for
    // example, 40 blocks count as 20,480 bytes even though 20,000 were written.
    EXPECT_EQ(outcome.cleaned[0].size, static_cast<std::int64_t>(before.st_blocks) * 512);
    // The other two logs are deleted outright, not emptied.
    EXPECT_FALSE(test::exists(home + "/.xsession-errors.old"));
    EXPECT_FALSE(test::exists(home + "/.local/share/xorg/Xorg.0.log"));
    EXPECT_TRUE(test::exists(home + "/.local/share/xorg")) << "the folder stays, emptied";

    // Another file put in its place since the scan is not emptied.
    session.reset();
    test::makeFile(live, 20'000);
    // The scan sees the 20,000-byte log. A 30,000-byte file of 'o' bytes then takes its place by
    // rename, so the path now names a different file.
    items = Scanner::items(logs);
    test::makeFile(home + "/other", 30'000, 'o');
    ASSERT_EQ(::rename((home + "/other").c_str(), live.c_str()), 0);
    // The clean notices the change, frees nothing, reports one failure in this wording and leaves
    // the new file's content intact.
    outcome = Cleaner::clean(items, logs);
    EXPECT_TRUE(outcome.cleaned.empty());
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].reason,
              "~/.xsession-errors changed after it was chosen, so it was left alone");
    EXPECT_EQ(test::readFile(live), std::string(30'000, 'o'));
    ASSERT_EQ(::unlink(live.c_str()), 0);

    // A link in its place is not the session's log: neither it nor what it leads to is listed.
    test::makeFile(home + "/Documents/notes.txt", 9'000);
    test::makeLink(home + "/Documents/notes.txt", home + "/.xsession-errors");
    EXPECT_EQ(names(), std::vector<std::string>{});
}

// nameLinuxPlaces rewrites a row's words to name the places it searches here, using the user's
// folder map. With no map, Movies becomes Videos. With the French map, a folder inside the home
// shows by its name and one outside by its full path, while a folder the map lacks, such as
// Documents or Music, keeps its usual name.
TEST(LinuxLocations, TheWordsNameThePlacesSearchedHere) {
    const auto& home = Edition::home();
    const std::map<std::string, std::string> french{
        {"DOWNLOAD", home + "/T\u00e9l\u00e9chargements"},
        {"DESKTOP", home + "/Bureau"},
        {"VIDEOS", "/srv/media/Vid\u00e9os"},
        {"PICTURES", home + "/Images"}};
    struct Case {
        const char* id;
        const char* written; // the catalog's summary (the info for duplicates)
        std::map<std::string, std::string> folders;
        const char* here;
    } cases[] = {
        {"large-files",
         "Files over 200 MB in Downloads, Desktop, Documents and Movies.",
         {},
         "Files over 200 MB in Downloads, Desktop, Documents and Videos."},
        {"large-files", "Files over 200 MB in Downloads, Desktop, Documents and Movies.", french,
         "Files over 200 MB in T\u00e9l\u00e9chargements, Bureau, Documents and "
         "/srv/media/Vid\u00e9os."},
        {"downloads", "Everything in ~/Downloads.", {}, "Everything in ~/Downloads."},
        {"downloads", "Everything in ~/Downloads.", french,
         "Everything in ~/T\u00e9l\u00e9chargements."},
        {"duplicates",
         "Files whose contents match byte for byte, over 1 MB, in Downloads, "
         "Desktop, Documents, Movies, Pictures and Music. Matched on size",
         french,
         "Files whose contents match byte for byte, over 1 MB, in T\u00e9l\u00e9chargements, "
         "Bureau, Documents, /srv/media/Vid\u00e9os, Images and Music. Matched on size"},
        {"python-user",
         "Packages installed with pip --user (~/Library/Python).",
         {},
         "Packages installed with pip --user (~/.local/lib/python3.*)."},
        {"project-artifacts",
         "node_modules, Pods, build, .dart_tool and .next inside ~/Projects.",
         {},
         "node_modules, Pods, build, .dart_tool and .next inside ~/Projects, ~/projects, ~/src, "
         "~/code, ~/dev, ~/git, ~/repos and ~/workspace."},
        {"temp",
         "System-managed temporary files (/var/folders).",
         {},
         "System-managed temporary files (/var/tmp)."},
        {"dot-cache",
         "Downloads cached by command-line tools (~/.cache).",
         {},
         "Downloads cached by command-line tools (~/.cache)."},
        // A row that looks in no place here keeps its words.
        {"codex-checkouts", "Dated project copies from past Codex sessions (~/Documents/Codex).",
         french, "Dated project copies from past Codex sessions (~/Documents/Codex)."},
    };
    for (const auto& c : cases) {
        // Each case runs on a bare row that has only its id and the written text, so the id alone
        // picks the rewrite. The duplicates row keeps its places in the info text and every other
        // row in its summary, hence the conditional choice of which string receives the text.
        std::vector<CleanupCategory> rows(1);
        rows[0].id = c.id;
        (std::string_view(c.id) == "duplicates" ? rows[0].info : rows[0].summary) = c.written;
        LinuxLocations::nameLinuxPlaces(rows, c.folders);
        EXPECT_EQ(std::string_view(c.id) == "duplicates" ? rows[0].info : rows[0].summary, c.here)
            << c.id;
    }

    // As the catalog has them: no row that looks in a Linux place names one of the other
    // platform's, and the rest of each text stays as it was.
    for (const auto& [id, addition] : LinuxLocations::table()) {
        // Every row with a Linux addition in the table is checked as the catalog holds it: its
        // summary, info and advice may carry none of the other platform's place or program words.
        const CleanupCategory& row = *Catalog::find(id);
        for (const std::string* text : {&row.summary, &row.info, &row.action.advice})
            for (const char* elsewhere :
                 {"~/Library", "/private/", "/var/folders", "Movies", "Finder", "your Mac"})
                EXPECT_EQ(text->find(elsewhere), std::string::npos) << id << ": " << *text;
    }
    // The scratchpad row's summary names its folder with the real user id, read at run time.
    EXPECT_EQ(Catalog::find("claude-scratchpads")->summary,
              "Folders left behind by earlier Claude Code sessions (~/tmp/claude-" +
                  std::to_string(::getuid()) + ").");
    // Only the start and the end of the profile row's info are pinned, so the middle may change
    // freely.
    EXPECT_TRUE(Catalog::find("chrome-profile")
                    ->info.starts_with("~/.config/google-chrome and ~/.config/chromium (and their "
                                       "Flatpak and snap copies) "
                                       "hold your Chrome and Chromium profiles \u2014 saved"));
    EXPECT_TRUE(Catalog::find("chrome-profile")
                    ->info.ends_with("extensions. Deleting them would sign you out of every site "
                                     "and lose any passwords not "
                                     "synced to your Google account, so Bramwick refuses to touch "
                                     "them. Google Chrome Cache is "
                                     "the part that is safe to clean."));
    // The temp row is review-only: it names /var/tmp and warns against deleting there instead of
    // offering a clean.
    const CleanupCategory& temp = *Catalog::find("temp");
    EXPECT_EQ(temp.info, "The system and its programs keep files here that are meant to outlast a "
                         "restart, and have them open while they run. Deleting from here can "
                         "crash them.");
    EXPECT_EQ(temp.action.advice,
              "A restart does not clear /var/tmp: the system keeps it, unlike /tmp, which is "
              "usually emptied at startup. Some systems remove what has gone unused there for 30 "
              "days; otherwise delete only what you know is yours.");
    EXPECT_EQ(temp.name, "System Temp Data");
    EXPECT_EQ(temp.action.kind, CleanAction::Kind::reviewOnly);
    // The shared data row's advice begins by sending the user to look in ~/.local/share before
    // removing anything.
    EXPECT_TRUE(Catalog::find("app-support")
                    ->action.advice.starts_with("Open ~/.local/share in your file manager to see "
                                                "what is there. Remove a folder only when"));
}
