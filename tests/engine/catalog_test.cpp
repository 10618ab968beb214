// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/edition.h"
#include "engine/catalog.h"
#include "support/fixture.h"
#include "support/stored_settings.h"

using namespace bramwick;

// at() throws for a path no row claims, which fails the test. Keys are the expanded absolute paths
// and values are row ids.
TEST(Catalog, ClaimedPaths) {
    const auto& claimed = Catalog::claimedPaths();
    EXPECT_EQ(claimed.at(Catalog::expand("~/Library/Caches/Homebrew")), "homebrew");
    EXPECT_EQ(claimed.at(Catalog::expand("~/.cache/Homebrew")), "homebrew");
    EXPECT_EQ(claimed.at(Catalog::expand("~/.cache/google-chrome")), "chrome-cache");
    // The Flatpak installation is measured as the applications it holds.
    EXPECT_EQ(claimed.at(Catalog::expand("~/.local/share/flatpak")), "applications");
    // claimant gives a pointer to the claiming id, or nullptr. A Flatpak app's cache folder is
    // claimed by app-caches, while its config folder beside it is not.
    EXPECT_EQ(*Catalog::claimant(Catalog::expand("~/.var/app/org.gnome.Maps/cache")), "app-caches");
    EXPECT_EQ(Catalog::claimant(Catalog::expand("~/.var/app/org.gnome.Maps/config")), nullptr);
    EXPECT_EQ(claimed.at(Catalog::expand("~/Library/Caches")), "app-caches");
    EXPECT_FALSE(claimed.contains(Catalog::expand("~/Projects")));
}

// "~" and "~/…" use Edition::home(). "~name" resolves through that user's home, as root gives
// /root. An unknown user, or a path without a tilde, comes back unchanged.
TEST(Catalog, Expand) {
    const auto& home = Edition::home();
    EXPECT_EQ(Catalog::expand("~"), home);
    EXPECT_EQ(Catalog::expand("~/x"), home + "/x");
    EXPECT_EQ(Catalog::expand("/Library/Developer/CoreSimulator/Caches/dyld"),
              "/Library/Developer/CoreSimulator/Caches/dyld");
    EXPECT_EQ(Catalog::expand("~root/x"), "/root/x");
    EXPECT_EQ(Catalog::expand("~no-such-user-here/x"), "~no-such-user-here/x");
}

// Home-relative paths start with "~". Longer ones keep the last two components behind an ellipsis:
// home/Documents/Work/2024/Old becomes "…/2024/Old". /Volumes/Disk/x stays whole, and one level
// deeper gives "…/x/y". Home itself stays full.
TEST(Catalog, ShortFolder) {
    const auto& home = Edition::home();
    EXPECT_EQ(Catalog::shortFolder(home + "/Downloads"), "~/Downloads");
    EXPECT_EQ(Catalog::shortFolder(home + "/Documents/Work/2024/Old"), "\u2026/2024/Old");
    EXPECT_EQ(Catalog::shortFolder("/Volumes/Disk/x"), "/Volumes/Disk/x");
    EXPECT_EQ(Catalog::shortFolder("/Volumes/Disk/x/y"), "\u2026/x/y");
    EXPECT_EQ(Catalog::shortFolder(home), home);
}

// Only a stored integer counts; a missing key, the string "30" or 30.5 gives the default 100. The
// final removal leaves the settings without the key.
TEST(Catalog, UnusedAppDaysTakesOnlyAStoredInteger) {
    Settings& settings = test::standardSettings();
    test::removeSetting(settings, "unusedAppDays");
    EXPECT_EQ(Catalog::unusedAppDays(settings), 100);
    test::setSetting(settings, "unusedAppDays", 30);
    EXPECT_EQ(Catalog::unusedAppDays(settings), 30);
    test::setSetting(settings, "unusedAppDays", "30");
    EXPECT_EQ(Catalog::unusedAppDays(settings), 100);
    test::setSetting(settings, "unusedAppDays", 30.5);
    EXPECT_EQ(Catalog::unusedAppDays(settings), 100);
    // Below 1 counts as 1, as in the window.
    test::setSetting(settings, "unusedAppDays", 0);
    EXPECT_EQ(Catalog::unusedAppDays(settings), 1);
    test::setSetting(settings, "unusedAppDays", -30);
    EXPECT_EQ(Catalog::unusedAppDays(settings), 1);
    test::removeSetting(settings, "unusedAppDays");
}

// In the test sandbox, home is the fixture's home, and config, data and settings folders hang
// below it.
TEST(Edition, FoldersFollowTheSandboxHome) {
    EXPECT_EQ(Edition::home(), test::home());
    EXPECT_TRUE(Edition::isSandboxed());
    EXPECT_EQ(Edition::configHome(), test::home() + "/.config");
    EXPECT_EQ(Edition::dataHome(), test::home() + "/.local/share");
    EXPECT_EQ(Edition::settingsFolder(), test::home() + "/.config/bramwick");
}
