// SPDX-License-Identifier: GPL-3.0-or-later
// The sketches a scan keeps of the pictures it read, as later scans find them in the cache file.
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include "finders/picture_sketches.h"
#include "support/fixture.h"

using namespace bramwick;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t past = 1'600'000'000'000'000'000; // 2020, in nanoseconds

// Only the inode differs between calls, so found(1) made twice names the same picture as it was.
// Changed is one past modified, so each time field can be moved on its own.
FoundEntry found(std::uint64_t inode) {
    FoundEntry entry;
    entry.device = 2049;
    entry.inode = inode;
    entry.size = 250'000;
    entry.modified = past;
    entry.changed = past + 1;
    return entry;
}

// Outlines are compared by equality, so grey(7) and grey(round) differ only in the level of every
// byte.
std::vector<unsigned char> grey(unsigned char value) {
    return std::vector<unsigned char>(1024, value); // 32 x 32
}

// Wall-clock time in nanoseconds, the unit of past and of the FoundEntry times, so a picture can
// be marked as changed at this very moment.
std::int64_t now() {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// Gives 0 when stat fails. A file written anew gets a new inode, so an equal inode before and
// after a save shows the file was left in place.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Each test gets its own temporary folder with the cache file two folders below it. TearDown
// removes the whole tree, so no test sees a file left by another.
class PictureSketchesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = test::makeTemporaryFolder("sketches");
        file = folder + "/cache/bramwick/picture-sketches";
    }
    void TearDown() override { test::removeTree(folder); }
    std::string folder, file;
};

} // namespace

TEST_F(PictureSketchesTest, AreFoundAgainOnlyForThePictureAsItWas) {
    const FileDigest::Digest digest{1, 2, 3};
    {
        // Kept and saved in a scope of its own, so the reader below finds only what reached the
        // file.
        PictureSketches sketches(file);
        sketches.keepSize(found(1), std::pair{4000, 3000});
        sketches.keepOutline(found(1), grey(7));
        sketches.keepDigest(found(1), digest);
        sketches.keepSize(found(2), std::nullopt); // no picture
        sketches.keepSize(found(3), std::pair{800, 600});
        sketches.keepOutline(found(3), std::nullopt); // could not be drawn
        // One pair is kept as same and one as different, and the pair of 2 and 3 is never kept.
        // This lets the checks below tell unknown (nullopt) apart from false.
        sketches.keepSameContent(found(1), found(3), true);
        sketches.keepSameContent(found(1), found(2), false);
        sketches.save();
    }
    PictureSketches sketches(file);
    const auto* first = sketches.find(found(1));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->sized);
    EXPECT_EQ(first->storedSize, (std::pair{4000, 3000}));
    EXPECT_TRUE(first->outlined);
    EXPECT_EQ(first->outline, grey(7));
    EXPECT_EQ(first->digest, digest);
    const auto* second = sketches.find(found(2));
    ASSERT_TRUE(second);
    // Sized is true while storedSize is empty: a size was looked for and none was found, which is
    // not the same as never having looked.
    EXPECT_TRUE(second->sized);
    EXPECT_FALSE(second->storedSize);
    EXPECT_FALSE(second->outlined);
    const auto* third = sketches.find(found(3));
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->outlined);
    EXPECT_FALSE(third->outline);
    EXPECT_FALSE(third->digest);
    EXPECT_EQ(sketches.sameContent(found(3), found(1)), true);
    EXPECT_EQ(sketches.sameContent(found(2), found(1)), false);
    EXPECT_EQ(sketches.sameContent(found(2), found(3)), std::nullopt);

    // A picture changed in place, touched or replaced by another file is another picture.
    struct Change {
        const char* name;
        void (*apply)(FoundEntry&);
    } changes[] = {
        {"rewritten", [](FoundEntry& e) { e.size += 1; }},
        {"modified", [](FoundEntry& e) { e.modified += 1; }},
        {"status changed", [](FoundEntry& e) { e.changed += 1; }},
        {"another drive", [](FoundEntry& e) { e.device += 1; }},
    };
    // Each change moves one field of found(1). The sketch and every same-content answer tied to it
    // must then be missed.
    for (const auto& change : changes) {
        FoundEntry changed = found(1);
        change.apply(changed);
        EXPECT_FALSE(sketches.find(changed)) << change.name;
        EXPECT_EQ(sketches.sameContent(changed, found(3)), std::nullopt) << change.name;
    }
    FoundEntry unknown = found(4);
    // A changed time of 0 stands for unknown times. What is kept for such a file cannot be found
    // again even within the same object.
    unknown.changed = 0;
    sketches.keepSize(unknown, std::pair{100, 100});
    EXPECT_FALSE(sketches.find(unknown)) << "a file of unknown times is never kept";
}

TEST_F(PictureSketchesTest, ADamagedCutShortOrForeignFileReadsAsEmptyAndIsWrittenAnew) {
    {
        PictureSketches sketches(file);
        sketches.keepSize(found(1), std::pair{4000, 3000});
        sketches.keepOutline(found(1), grey(7));
        sketches.save();
    }
    const std::string good = test::readFile(file);
    ASSERT_GT(good.size(), 1024u);
    std::string flipped = good;
    // A single bit flipped in the middle of the data, to damage it without changing its length.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x10);
    std::string otherVersion = good;
    // Changes only the byte just after the leading text line, so the file matches the good one
    // everywhere else.
    otherVersion[std::string_view("bramwick picture sketches\n").size()] ^= 0x7;
    const std::vector<std::pair<const char*, std::string>> spoilt{
        {"a byte changed", flipped},
        {"cut short", good.substr(0, good.size() - 100)},
        {"cut within its header", good.substr(0, 30)},
        {"empty", ""},
        {"another version", otherVersion},
        {"another program's file", "P5\n32 32\n255\n" + std::string(1024, 'x')},
    };
    // Each spoilt file is tried twice. A save with nothing kept must remove it. A save with
    // something new kept must write over it a file that reads back whole.
    for (const auto& [name, bytes] : spoilt) {
        SCOPED_TRACE(name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        {
            PictureSketches sketches(file);
            EXPECT_FALSE(sketches.find(found(1)));
            sketches.save();
        }
        EXPECT_FALSE(test::exists(file)) << "nothing to keep: the spoilt file is not left";

        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        {
            PictureSketches sketches(file);
            EXPECT_FALSE(sketches.find(found(1)));
            sketches.keepSize(found(2), std::pair{640, 480});
            sketches.save();
        }
        PictureSketches again(file);
        ASSERT_TRUE(again.find(found(2)));
        EXPECT_EQ(again.find(found(2))->storedSize, (std::pair{640, 480}));
    }
}

TEST_F(PictureSketchesTest, HoldOnlyWhatTheLastScanSawAndNothingThatChangedAsItBegan) {
    {
        PictureSketches sketches(file);
        for (std::uint64_t inode : {1, 2, 3})
            sketches.keepSize(found(inode), std::pair{1000, 750});
        sketches.keepSameContent(found(1), found(2), true);
        sketches.save();
    }
    {
        // Nothing learnt and every picture seen again: the file stays as it is.
        const auto before = inodeOf(file);
        // Every picture is looked up and nothing new is kept, so save has nothing to change.
        PictureSketches sketches(file);
        for (std::uint64_t inode : {1, 2, 3})
            ASSERT_TRUE(sketches.find(found(inode)));
        sketches.save();
        EXPECT_EQ(inodeOf(file), before);
    }
    {
        // Picture 2 is gone, 3 not seen either; 4 was saved a moment ago and could change again
        // within the same tick of the file system's clock.
        PictureSketches sketches(file);
        // Only picture 1 is looked up, so 2 and 3 count as unseen this scan and are dropped with
        // their same-content pair.
        ASSERT_TRUE(sketches.find(found(1)));
        FoundEntry fresh = found(4);
        // A changed time equal to now is within the file system's clock tick, so this sketch is
        // kept in memory but must not reach the file.
        fresh.changed = now();
        sketches.keepSize(fresh, std::pair{1000, 750});
        sketches.save();
        PictureSketches again(file);
        EXPECT_TRUE(again.find(found(1)));
        EXPECT_FALSE(again.find(found(2)));
        EXPECT_FALSE(again.find(found(3)));
        EXPECT_FALSE(again.find(fresh));
        EXPECT_EQ(again.sameContent(found(1), found(2)), std::nullopt);
    }
    {
        // No picture seen at all: no file.
        PictureSketches sketches(file);
        // Nothing was found or kept, so saving leaves no file at all.
        sketches.save();
        EXPECT_FALSE(test::exists(file));
    }
}

// The window's scan and a command-line mode may both write the file at once: each replaces it
// whole, so a reader always finds one of them complete.
TEST_F(PictureSketchesTest, WritersAtOnceNeverSpoilTheFile) {
    {
        PictureSketches sketches(file);
        sketches.keepSize(found(1), std::pair{1000, 750});
        sketches.save();
    }
    // Counts the writers still running; the reader below keeps reading until both are done.
    std::atomic<int> writing{2};
    auto writer = [&](std::uint64_t own) {
        for (int round = 0; round < 40; ++round) {
            PictureSketches sketches(file);
            sketches.find(found(1));
            // Each writer looks up picture 1 before saving, so every version of the file either
            // writer saves still holds picture 1, and a reader that finds it saw a complete file.
            sketches.keepOutline(found(1), grey(static_cast<unsigned char>(round)));
            sketches.keepSize(found(own), std::pair{1000, 750});
            sketches.save();
        }
        --writing;
    };
    std::thread one(writer, 10), two(writer, 20);
    int reads = 0, whole = 0;
    while (writing > 0) {
        PictureSketches reader(file);
        ++reads;
        whole += reader.find(found(1)) ? 1 : 0;
    }
    one.join();
    two.join();
    EXPECT_EQ(whole, reads);
    // Each writer saves through a file of its own before it replaces the cache. After both finish,
    // the cache must be the only entry in its folder.
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
        EXPECT_EQ(entry.path().filename(), "picture-sketches") << "a temporary file was left";
}
