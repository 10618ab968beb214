// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/folder_access.h"
#include "engine/health.h"
#include "support/fixture.h"
#include "support/stored_settings.h"

using namespace bramwick;

// The cases pin the edges of the rating: exactly 85 % used is still healthy and exactly 95 % is
// still gettingFull. Yet 4,999,999,999 bytes free rates almostFull on a 50 GB disk whose use is
// near 90 %, so the free-space floor outranks the share. The last three rows cover an empty disk,
// a negative free figure and the largest totals, and each still gets a rating.
TEST(DiskHealth, RatesByShareUsedAndSpaceLeft) {
    struct Case {
        std::int64_t total, available;
        DiskHealth health;
    } cases[] = {
        {1'000'000'000'000, 40'000'000'000, DiskHealth::almostFull},   // 96 % used
        {1'000'000'000'000, 100'000'000'000, DiskHealth::gettingFull}, // 90 % used
        {1'000'000'000'000, 150'000'000'000, DiskHealth::healthy},     // 85 % exactly
        {100'000'000'000, 5'000'000'000,
         DiskHealth::gettingFull},                               // 95 % exactly, 5 GB free exactly
        {50'000'000'000, 4'999'999'999, DiskHealth::almostFull}, // under the free-space floor
        {0, 0, DiskHealth::almostFull},
        {INT64_MAX, INT64_MIN, DiskHealth::almostFull},
        {INT64_MAX, INT64_MAX, DiskHealth::healthy},
    };
    // The available figure is given for both free-space fields, so purgeable space plays no part
    // in these ratings.
    for (const auto& c : cases)
        EXPECT_EQ(DiskHealths::rate({c.total, c.available, c.available}), c.health)
            << c.total << " " << c.available;
    EXPECT_EQ(DiskHealths::healthyGreen, (Colour{0.31, 0.85, 0.5, 1}));
}

// The home volume reports no purgeable space here, so both free figures match. A folder that does
// not exist yields all-default figures rather than a failure.
TEST(DiskHealth, FiguresOfTheHomeVolume) {
    auto disk = Disk::figures();
    EXPECT_GT(disk.total, 0);
    EXPECT_GE(disk.available, 0);
    EXPECT_LE(disk.available, disk.total);
    EXPECT_EQ(disk.availableIncludingPurgeable, disk.available);
    EXPECT_EQ(Disk::figures(test::home() + "/no/such/folder"), DiskFigures{});
}

// Neither folderAccess.downloads nor folderAccess.other is among the suggested ids, so nothing
// counts as granted before or after. Removal still erases the named key and no other, and the
// subscriber is never called.
TEST(FolderAccess, RemoveForgetsTheFoldersSetting) {
    test::clearHome();
    const auto settings = test::settingsAt(test::home() + "/settings.json");
    test::setSetting(*settings, "folderAccess.downloads", true);
    test::setSetting(*settings, "folderAccess.other", true);
    FolderAccess access(*settings);
    int told = 0;
    access.subscribe([&] { ++told; });
    access.remove({"downloads", "Downloads", "~/Downloads", "why", "purpose"});
    EXPECT_FALSE(test::hasSetting(*settings, "folderAccess.downloads"));
    EXPECT_TRUE(test::hasSetting(*settings, "folderAccess.other"));
    EXPECT_TRUE(access.granted().empty());
    EXPECT_TRUE(access.scoped().empty());
    EXPECT_EQ(told, 0) << "nothing granted changed";
    // Removing an id that has no setting leaves everything as it was.
    access.remove({"never", "", "", "", ""});
    EXPECT_TRUE(access.granted().empty());
}

TEST(FolderAccess, TheSuggestedFoldersAndTheirOwnSettings) {
    const auto& folders = FolderAccess::suggested();
    std::vector<std::string> ids;
    for (const auto& folder : folders) {
        ids.push_back(folder.id);
        EXPECT_TRUE(folder.path.starts_with("~/")) << folder.id;
        EXPECT_FALSE(folder.name.empty() || folder.why.empty() || folder.purpose.empty());
    }
    // The order of the suggested folders is fixed, and the index 3 used below relies on that slot
    // being the desktop.
    EXPECT_EQ(ids,
              (std::vector<std::string>{"caches", "developer", "logs", "desktop", "documents"}));
    EXPECT_EQ(folders[3], (SuggestedFolder{"desktop", "Desktop", "~/Desktop",
                                           "Your own files, for Large Files and the duplicate "
                                           "finders.",
                                           "look for large files and duplicates on your Desktop"}));

    // Removing one forgets its own setting and leaves the other four.
    test::clearHome();
    const auto settings = test::settingsAt(test::home() + "/settings.json");
    for (const auto& folder : folders)
        test::setSetting(*settings, "folderAccess." + folder.id, true);
    // With all five keys set, removing the desktop folder must erase only folderAccess.desktop.
    FolderAccess access(*settings);
    access.remove(folders[3]);
    for (const auto& folder : folders)
        EXPECT_EQ(test::hasSetting(*settings, "folderAccess." + folder.id), folder.id != "desktop")
            << folder.id;
}
