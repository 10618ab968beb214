// SPDX-License-Identifier: GPL-3.0-or-later
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "engine/catalog.h"

using namespace bramwick;

// Checks the built-in rows as a whole. ASSERT_EQ on the size stops the test before front() and
// back() are read, so a wrong count never reaches an empty-vector access. The other checks run per
// row and name the offending id.
TEST(Catalog, HasTheFortyFiveRowsInOrder) {
    const auto& all = Catalog::all();
    ASSERT_EQ(all.size(), 45u);
    EXPECT_EQ(all.front().id, "app-caches");
    EXPECT_EQ(all.back().id, "deleted-users");
    std::set<std::string> ids;
    for (const auto& c : all) {
        // std::set::insert returns false in .second for an id already seen, so the second row
        // sharing an id fails and prints that id.
        EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id " << c.id;
        EXPECT_FALSE(c.info.empty()) << c.id;
        EXPECT_FALSE(c.summary.empty()) << c.id;
        // A row carries advice exactly when its action is reviewOnly: a trash row with advice
        // fails, and so does a reviewOnly row without it.
        EXPECT_EQ(c.action.kind == CleanAction::Kind::reviewOnly, !c.action.advice.empty()) << c.id;
        // No built-in row may carry the flags or widenedBy list, which stay empty for catalog
        // rows.
        EXPECT_FALSE(c.needsFolder || c.movedFrom || c.customFolder) << c.id;
        EXPECT_TRUE(c.widenedBy.empty()) << c.id;
    }
}

// The per-group counts 6+1+7+7+2+6+8+6+2 and the per-action counts 24+13+5+2+1 both sum to 45,
// matching the size checked above.
TEST(Catalog, CountsPerGroupAndAction) {
    std::map<CategoryGroup, int> groups;
    std::map<CleanAction::Kind, int> actions;
    for (const auto& c : Catalog::all()) {
        // std::map::operator[] value-initialises a missing key to 0, so a group or kind with no
        // rows reads 0 rather than failing.
        ++groups[c.group];
        ++actions[c.action.kind];
    }
    using G = CategoryGroup;
    EXPECT_EQ(groups[G::caches], 6);
    EXPECT_EQ(groups[G::logs], 1);
    EXPECT_EQ(groups[G::developer], 7);
    EXPECT_EQ(groups[G::xcode], 7);
    EXPECT_EQ(groups[G::android], 2);
    EXPECT_EQ(groups[G::ai], 6);
    EXPECT_EQ(groups[G::apps], 8);
    EXPECT_EQ(groups[G::personal], 6);
    EXPECT_EQ(groups[G::system], 2);
    using A = CleanAction::Kind;
    EXPECT_EQ(actions[A::delete_], 24);
    EXPECT_EQ(actions[A::trash], 13);
    EXPECT_EQ(actions[A::reviewOnly], 5);
    EXPECT_EQ(actions[A::command], 2);
    EXPECT_EQ(actions[A::admin], 1);
}

TEST(Catalog, SpecialRows) {
    auto sdk = Catalog::find("android-sdk");
    ASSERT_TRUE(sdk);
    std::vector<std::string> expected{
        "/opt/homebrew/share/android-commandlinetools/ndk",
        "/opt/homebrew/share/android-commandlinetools/system-images",
        "/opt/homebrew/share/android-commandlinetools/emulator", "~/Library/Android/sdk/ndk",
        "~/Library/Android/sdk/system-images", "~/Library/Android/sdk/emulator",
        // Android Studio's own folder on this platform follows the listed ones.
        "~/Android/Sdk/ndk", "~/Android/Sdk/system-images", "~/Android/Sdk/emulator"};
    // Vector equality makes order part of the check: the commandlinetools folder first, then
    // ~/Library/Android/sdk, then ~/Android/Sdk, each as ndk, system-images, emulator.
    EXPECT_EQ(sdk->source.paths, expected);

    auto brew = Catalog::find("homebrew");
    // alsoRun is optional; the && short-circuits, so the dereference below runs only once it holds
    // a value.
    ASSERT_TRUE(brew && brew->alsoRun);
    EXPECT_EQ(*brew->alsoRun, (std::vector<std::string>{"brew", "cleanup", "--prune=all"}));
    EXPECT_TRUE(Catalog::find("trash")->neverAutomatic);
    EXPECT_TRUE(Catalog::find("claude-scratchpad-builds")->neverAutomatic);
    auto photos = Catalog::find("photos")->managedBy;
    ASSERT_TRUE(photos);
    EXPECT_EQ(photos->name, "Photos");
    EXPECT_EQ(photos->bundleID, "com.apple.Photos");
    EXPECT_EQ(photos->desktopIDs.front(), "org.gnome.Photos");
    auto chrome = Catalog::find("chrome-profile")->managedBy;
    ASSERT_TRUE(chrome);
    EXPECT_EQ(chrome->bundleID, "com.google.Chrome");
    EXPECT_EQ(chrome->desktopIDs.front(), "google-chrome");
    // Thresholds are in bytes, written with digit separators: 200 MB, 1 MB and 100 kB.
    EXPECT_EQ(Catalog::find("large-files")->source.minimumBytes, 200'000'000);
    EXPECT_EQ(Catalog::find("duplicates")->source.minimumBytes, 1'000'000);
    EXPECT_EQ(Catalog::find("repeated-pictures")->source.minimumBytes, 100'000);
    EXPECT_EQ(Catalog::find("derived-data")->busyApps,
              std::vector<std::string>{"com.apple.dt.Xcode"});
    // This platform's Trash, in the freedesktop.org layout, and that of every other drive.
    EXPECT_EQ(Catalog::find("trash")->source.paths,
              (std::vector<std::string>{"~/.local/share/Trash/files", "$DRIVE_TRASHES"}));
    // Looks for the blank line between the two sentences, so the info text must keep that
    // paragraph break.
    EXPECT_NE(Catalog::find("repeated-pictures")->info.find("pixels. \n\nThis is NOT"),
              std::string::npos);
}
