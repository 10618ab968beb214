// SPDX-License-Identifier: GPL-3.0-or-later
// What a copy-on-write file system shares is not offered as space to free: on a btrfs file system
// of the test's own (an image mounted through a loop device, as root), a reflinked copy is a
// duplicate that frees nothing, and a subvolume is said to be one, never "a mounted file system",
// while a btrfs drive or subvolume mounted somewhere is said to be a mounted file system.
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/text.h"
#include "engine/cleaner.h"
#include "finders/duplicates.h"
#include "platform/safe_delete.h"
#include "platform/shared_extents.h"
#include "platform/tree_size.h"
#include "support/fixture.h"

using namespace bramwick;

namespace {

// Why a btrfs file system cannot be made and mounted here, or empty when it can.
std::string whyNoBtrfs() {
    if (!test::runningAsRoot()) return "mounting needs root";
    for (const char* tool : {"/usr/sbin/mkfs.btrfs", "/usr/bin/btrfs"})
        if (::access(tool, X_OK) != 0) return "btrfs-progs is not installed";
    std::ifstream filesystems("/proc/filesystems");
    std::string all((std::istreambuf_iterator<char>(filesystems)), {});
    if (all.find("\tbtrfs\n") == std::string::npos) return "the kernel has no btrfs";
    return {};
}

// A btrfs file system in an image file, mounted through a loop device for the test's length.
struct Btrfs {
    // In the home, where the cleaner acts.
    std::string folder = test::makeFolder(test::home() + "/btrfs");
    std::string image = folder + "/disk.img";
    std::string root = folder + "/mnt";
    bool mounted = false;

    Btrfs() {
        test::makeFolder(root);
        std::ofstream(image).close();
        if (::truncate(image.c_str(), 300 << 20) != 0) return;
        if (test::runProgram("/usr/sbin/mkfs.btrfs", {"-q", image}).status != 0) return;
        mounted = test::runProgram("/usr/bin/mount", {"-o", "loop", image, root}).status == 0;
    }
    ~Btrfs() {
        if (mounted) test::runProgram("/usr/bin/umount", {root}); // the loop device goes with it
        test::removeTree(folder);
    }
};

// A bind mount for the test's length, undone before the drive it shows is unmounted.
struct BindMount {
    std::string point;
    bool mounted = false;

    BindMount(const std::string& from, const std::string& to) : point(test::makeFolder(to)) {
        mounted = test::runProgram("/usr/bin/mount", {"--bind", from, point}).status == 0;
    }
    ~BindMount() {
        if (mounted) test::runProgram("/usr/bin/umount", {point});
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
};

// Why a clean that deletes the folder at `path` as its one item failed ("no single failure"
// when it did not fail once).
std::string whyNotDeleted(const std::string& path) {
    ScanItem item;
    item.id = item.url = path;
    item.name = path.substr(path.rfind('/') + 1);
    CleanupCategory category;
    category.id = "test";
    category.action.kind = CleanAction::Kind::delete_;
    auto outcome = Cleaner::clean({item}, category);
    if (outcome.failures.size() != 1) return "no single failure";
    return outcome.failures[0].reason;
}

std::string writeData(const std::string& path, std::size_t bytes, char seed) {
    std::string data(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<char>(seed + static_cast<char>((i * 7919) % 251));
    std::ofstream(path, std::ios::binary) << data;
    return path;
}

} // namespace

TEST(CopyOnWrite, AReflinkedCopyFreesNothingAndASubvolumeIsSaidToBeOne) {
    if (auto why = whyNoBtrfs(); !why.empty()) GTEST_SKIP() << why;
    Btrfs fs;
    ASSERT_TRUE(fs.mounted) << "mkfs.btrfs or the loop mount failed";

    // Two reflinked copies of a photo and a plain copy of another: the plain copy frees its
    // size, the reflinked one nothing.
    test::makeFolder(fs.root + "/Pictures");
    const std::string photo = writeData(fs.root + "/Pictures/photo.raw", 8 << 20, 'a');
    const std::string reflinked = fs.root + "/Pictures/photo copy.raw";
    ASSERT_EQ(test::runProgram("/usr/bin/cp", {"--reflink=always", photo, reflinked}).status, 0);
    const std::string scan = writeData(fs.root + "/Pictures/scan.raw", 4 << 20, 'b');
    ASSERT_EQ(test::runProgram("/usr/bin/cp", {"--reflink=never", scan, scan + ".copy"}).status, 0);
    ::sync();
    EXPECT_EQ(SharedExtents::sharedBytes(reflinked), TreeSize::allocated(reflinked));
    EXPECT_GT(SharedExtents::sharedBytes(reflinked), 0);
    EXPECT_EQ(SharedExtents::sharedBytes(scan), 0);

    auto rows = Duplicates::items({fs.root + "/Pictures"}, 1);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        const bool isReflinked = row.url == reflinked || row.url == photo;
        SCOPED_TRACE(row.url);
        if (isReflinked) {
            EXPECT_EQ(row.size, 0) << "never offered as space to free";
            EXPECT_NE(row.note.value_or("").find("a reflinked copy: its data is shared with "
                                                 "another file, so removing it frees nothing"),
                      std::string::npos)
                << row.note.value_or("");
        } else {
            EXPECT_GE(row.size, 4 << 20);
        }
    }

    // A subvolume inside a cache folder, and one that is an item itself.
    test::makeFolder(fs.root + "/cache");
    ASSERT_EQ(
        test::runProgram("/usr/bin/btrfs", {"subvolume", "create", fs.root + "/cache/build-root"})
            .status,
        0);
    ASSERT_EQ(
        test::runProgram("/usr/bin/btrfs", {"subvolume", "create", fs.root + "/snapshots"}).status,
        0);
    test::makeFile(fs.root + "/cache/build-root/object.o", 1000);
    test::makeFile(fs.root + "/cache/old.log", 1000);
    const std::string shown = Text::homeShortened(fs.root + "/cache/build-root");
    const auto inside = SafeDelete::remove(fs.root + "/cache");
    ASSERT_TRUE(inside);
    EXPECT_EQ(*inside, shown + " is a btrfs subvolume, which only \"btrfs subvolume delete\" "
                               "removes, so it was left alone");
    EXPECT_FALSE(test::exists(fs.root + "/cache/old.log")) << "the rest of the folder went";
    EXPECT_TRUE(test::exists(fs.root + "/cache/build-root/object.o"));

    EXPECT_EQ(whyNotDeleted(fs.root + "/snapshots"),
              Text::homeShortened(fs.root + "/snapshots") +
                  " is a btrfs subvolume, which only \"btrfs subvolume delete\" "
                  "removes, so it was left alone");
    EXPECT_TRUE(test::exists(fs.root + "/snapshots"));
}

// The root of a mount of the whole drive or of a subvolume has a subvolume's inode and a device
// of its own too, but only unmounting removes it.
TEST(CopyOnWrite, ABtrfsDriveOrSubvolumeMountedInsideAnItemIsSaidToBeAMountedFileSystem) {
    if (auto why = whyNoBtrfs(); !why.empty()) GTEST_SKIP() << why;
    Btrfs fs;
    ASSERT_TRUE(fs.mounted) << "mkfs.btrfs or the loop mount failed";
    ASSERT_EQ(test::runProgram("/usr/bin/btrfs", {"subvolume", "create", fs.root + "/sub"}).status,
              0);
    test::makeFile(fs.root + "/sub/kept.o", 1000);

    struct Case {
        std::string what, from, item;
    };
    const Case cases[] = {
        {"the whole drive, inside a folder on another drive", fs.root, test::home() + "/cache"},
        {"a subvolume, inside a folder on the same drive", fs.root + "/sub", fs.root + "/cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::makeFile(c.item + "/old.log", 1000);
        BindMount drive(c.from, c.item + "/drive");
        ASSERT_TRUE(drive.mounted);
        const std::string shown = Text::homeShortened(drive.point);

        const auto inside = SafeDelete::remove(c.item);
        ASSERT_TRUE(inside);
        EXPECT_EQ(*inside, shown + " is another mounted file system and was left alone");
        EXPECT_FALSE(test::exists(c.item + "/old.log")) << "the rest of the folder went";

        EXPECT_EQ(whyNotDeleted(drive.point),
                  shown + " is a mounted file system and was left alone");
        EXPECT_TRUE(test::exists(fs.root + "/sub/kept.o"));
    }
    test::removeTree(test::home() + "/cache");
}
