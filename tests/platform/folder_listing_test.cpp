// SPDX-License-Identifier: GPL-3.0-or-later
// The folders a folder dialog shows, listed here or by the drives' helper process: the same
// folders either way, names that hold a tab or a line break included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/drive_probe.h"
#include "platform/folder_listing.h"
#include "support/fixture.h"
#include "support/hung_mount.h"

using namespace bramwick;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<std::string> names(const FolderListing::Listing& listing) {
    std::vector<std::string> out;
    for (const auto& folder : listing.folders)
        out.push_back(folder.name);
    return out;
}

// A folder whose listing waits on a share that stopped answering, while the folder itself
// answers at once: a link in it leads there through another link, which only a look follows.
// Says how long the helper's listing was waited for (ms), or "listed" when it came.
int listingThatWaits(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1 || !test::enterPrivateMounts()) return 77;
    const std::string& root = arguments[0];
    test::HungMount hung(root + "/nas", 30);
    if (!hung.mounted()) return 78;
    test::makeFolder(root + "/folder");
    test::makeLink(root + "/nas", root + "/folder/share");
    test::makeLink("share/inside", root + "/folder/through");
    const auto started = Clock::now();
    const auto listing = DriveProbe::folders(root + "/folder");
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    std::printf("%s\n", listing ? "listed" : std::to_string(waited.count()).c_str());
    return 0;
}

test::Role listingRole("listing-that-waits", listingThatWaits);

} // namespace

TEST(FolderListing, AFolderThatAnsweredHasTheListLimitToBeListed) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    const std::string root = test::makeTemporaryFolder("listing-waits");
    auto run = test::runRole("listing-that-waits", {root});
    test::removeTree(root);
    if (run.status == 77) GTEST_SKIP() << "no private mount namespace here";
    if (run.status == 78) GTEST_SKIP() << "no FUSE here (/dev/fuse)";
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_NE(run.output, "listed\n");
    const long waited = std::stol(run.output);
    EXPECT_GE(waited, std::chrono::milliseconds(DriveProbe::listLimit).count() - 200);
    EXPECT_LT(waited, std::chrono::milliseconds(DriveProbe::listLimit).count() + 2'000);
}

TEST(FolderListing, ListsFoldersAndLinksToFoldersByNameHereAndThroughTheHelper) {
    const std::string root = test::makeTemporaryFolder("listing");
    for (const char* folder : {"b", "A", ".hidden", "two\nlines", "tab\there"})
        test::makeFolder(root + "/" + folder);
    test::makeFile(root + "/file.txt", 10);
    test::makeLink(root + "/b", root + "/link to b");
    test::makeLink(root + "/file.txt", root + "/link to file");
    test::makeLink(root + "/nowhere", root + "/dangling");
    const std::vector<std::string> expected{"A", "b", "link to b", "tab\there", "two\nlines"};

    const auto here = FolderListing::here(root);
    EXPECT_EQ(here.state, FolderListing::Listing::State::listed);
    EXPECT_EQ(names(here), expected);
    const auto helped = DriveProbe::folders(root);
    ASSERT_TRUE(helped.has_value()) << "the helper did not answer";
    EXPECT_EQ(helped->state, FolderListing::Listing::State::listed);
    EXPECT_EQ(names(*helped), expected);

    for (const std::string& gone : {root + "/file.txt", root + "/missing"}) {
        EXPECT_EQ(FolderListing::here(gone).state, FolderListing::Listing::State::missing) << gone;
        EXPECT_EQ(DriveProbe::folders(gone)->state, FolderListing::Listing::State::missing);
    }

    const std::pair<std::string, FolderListing::Kind> kinds[] = {
        {root + "/A", FolderListing::Kind::folder},
        {root + "/link to b", FolderListing::Kind::folder},
        {root + "/file.txt", FolderListing::Kind::other},
        {root + "/dangling", FolderListing::Kind::missing},
    };
    for (const auto& [path, kind] : kinds) {
        EXPECT_EQ(FolderListing::kindHere(path), kind) << path;
        EXPECT_EQ(DriveProbe::kindOf(path), kind) << path;
    }

    // What a folder holds, measured by the helper, as a folder on a share is.
    const auto contents = DriveProbe::contents({root});
    ASSERT_EQ(contents.size(), 1u);
    EXPECT_TRUE(contents[0].answered);
    const auto& entries = contents[0].entries;
    EXPECT_EQ(entries.size(), 9u);
    const auto file = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry.path == root + "/file.txt";
    });
    ASSERT_NE(file, entries.end());
    EXPECT_GT(file->bytes, 0);
    test::removeTree(root);
}

// Where a path leads through its links, worked out without a look at the drives that may not
// answer; none is mounted here, so every link is followed.
TEST(FolderListing, ThroughLinksFollowsEveryLinkOfAPath) {
    const std::string root = test::makeTemporaryFolder("through-links");
    test::makeFolder(root + "/real/inner");
    test::makeLink(root + "/real", root + "/absolute");
    test::makeLink("real/inner", root + "/relative");
    test::makeLink("../../real", root + "/real/inner/up");
    test::makeLink(root + "/relative", root + "/chain");
    test::makeLink("loop", root + "/loop");
    const std::pair<std::string, std::string> cases[] = {
        {root + "/real/inner", root + "/real/inner"},
        {root + "/absolute/inner", root + "/real/inner"},
        {root + "/relative", root + "/real/inner"},
        {root + "/chain/up/inner/", root + "/real/inner"},
        {root + "/absolute/missing/more", root + "/real/missing/more"},
        {root + "/loop/x", root + "/loop/x"},
        {"/", "/"},
    };
    for (const auto& [path, led] : cases)
        EXPECT_EQ(FolderListing::throughLinks(path), led) << path;
    test::removeTree(root);
}
