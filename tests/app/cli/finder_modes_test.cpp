// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/cli/modes.h"
#include "app/cli/output.h"
#include "base/text.h"
#include "engine/catalog.h"
#include "support/fixture.h"
#include "support/pictures.h"

using namespace bramwick;
namespace fs = std::filesystem;

namespace {

// Dated `age` days back.
std::string dated(const std::string& path, int age) {
    // Moves the file's modification time back by `age` whole days, so a test can control which
    // copy of a file is older.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * age));
    return path;
}

// Makes the destination's parent folders, overwrites any file already there, and then dates the
// copy, so a single call sets up a dated duplicate.
std::string copyOf(const std::string& from, const std::string& to, int age) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return dated(to, age);
}

// Formats a file's size exactly as the program does, so expected output can be built from the real
// file instead of a fixed number.
std::string size(const std::string& path) {
    return Text::byteCount(static_cast<std::int64_t>(fs::file_size(path)));
}

} // namespace

TEST(DuplicatesMode, PrintsEachRedundantCopyAndATotal) {
    test::clearHome();
    std::string home = test::home();
    // The original is 30 days old in ~/Documents, and its copies are 1 and 2 days old. The
    // expected rows keep the Documents copy and list the Music copy first as copy 2 of 3. Two
    // copies of 1,200,000 bytes each give the 2.4 MB total. The time the search took varies, so it
    // is matched by a pattern.
    auto original = dated(test::makeFile(home + "/Documents/film.mov", 1'200'000, 'f'), 30);
    copyOf(original, home + "/Downloads/film.mov", 1);
    copyOf(original, home + "/Music/film (1).mov", 2);
    std::ostringstream out;
    EXPECT_EQ(Cli::duplicatesMode(out), 0);
    std::regex expected("1.2 MB     ~/Music/film \\(1\\).mov\n"
                        "           Copy 2 of 3 \u00b7 keeping film.mov\n"
                        "1.2 MB     ~/Downloads/film.mov\n"
                        "           Copy 3 of 3 \u00b7 keeping the copy in ~/Documents\n"
                        "\n2 redundant copies, 2.4 MB reclaimable, found in [0-9]+\\.[0-9]s\n");
    EXPECT_TRUE(std::regex_match(out.str(), expected)) << out.str();

    // A name may hold a newline: it cannot make a row of its own.
    test::clearHome();
    // The copy's name holds a newline followed by text shaped like a second row. The expected
    // output shows that newline as U+FFFD, so the whole name stays on the first row, and find(...)
    // == 0 checks that the output begins with it.
    auto odd = dated(test::makeFile(home + "/Documents/old", 1'200'000, 'o'), 30);
    copyOf(odd, home + "/Documents/new\n1.2 MB     ~/Documents/fake", 1);
    std::ostringstream oddOut;
    EXPECT_EQ(Cli::duplicatesMode(oddOut), 0);
    EXPECT_EQ(oddOut.str().find("1.2 MB     ~/Documents/new\uFFFD1.2 MB     ~/Documents/fake\n"),
              0u)
        << oddOut.str();

    // In an empty home the summary line still prints, with zero copies and Zero KB reclaimable.
    test::clearHome();
    std::ostringstream none;
    EXPECT_EQ(Cli::duplicatesMode(none), 0);
    EXPECT_TRUE(std::regex_match(
        none.str(), std::regex("\n0 redundant copies, Zero KB reclaimable, found in [0-9.]+s\n")))
        << none.str();
}

TEST(PicturesMode, PrintsEachPictureSavedAgainAndCounts) {
    test::clearHome();
    std::string home = test::home();
    // The same scene is saved as a 2000×1500 PNG and as a 1200×900 JPEG, which counts as a picture
    // saved again. A byte-for-byte copy is also made, and only Duplicate Files reports it.
    auto photo = test::Picture::photo(2000, 1500, 11, "Harbour");
    photo.save(home + "/Pictures/harbour.png");
    dated(home + "/Pictures/harbour.png", 30);
    photo.resized(1200, 900).save(home + "/Downloads/harbour.jpg", "[Q=95]");
    copyOf(home + "/Pictures/harbour.png", home + "/Documents/harbour copy.png",
           1); // left to Duplicate Files
    // A picture whose header reads but whose pixels do not: its compressed data damaged.
    std::string damaged = home + "/Pictures/damaged.tif";
    // The first 16 bytes are left alone so the header still reads. The next half of the file is
    // read, each byte is XORed with a mask, and the bytes are written back in place. Opening the
    // file for both input and output keeps it from being truncated.
    test::Picture::photo(1200, 900, 12).save(damaged, "[compression=deflate]");
    {
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes(fs::file_size(damaged) / 2, '\0');
        file.seekg(16);
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        for (auto& c : bytes)
            c = static_cast<char>(c ^ 0x5A);
        file.seekp(16);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // A photo whose download stopped half way.
    std::string cut = home + "/Downloads/cut.jpg";
    test::Picture::photo(2000, 1500, 14).save(cut, "[Q=95]");
    // Halving the file keeps its start, so it is found, but it cannot be read in full.
    fs::resize_file(cut, fs::file_size(cut) / 2);
    std::ostringstream out;
    EXPECT_EQ(Cli::picturesMode(out), 0);
    // Five pictures pass the size line: the PNG, the JPEG, the exact copy, the damaged TIFF and
    // the cut JPEG. The copy is counted as an exact duplicate and the last two as unreadable. The
    // one repeat is the smaller JPEG, so its size is what can be reclaimed. Sizes are padded to 10
    // columns.
    std::string expected =
        "\nkeep 2000\u00d71500   " + Text::pad(size(home + "/Pictures/harbour.png"), 10) +
        " ~/Pictures/harbour.png\n" + "     1200\u00d7900    " +
        Text::pad(size(home + "/Downloads/harbour.jpg"), 10) + " ~/Downloads/harbour.jpg\n" +
        "\n5 pictures over 100 KB, 1 of them exact duplicates left to Duplicate Files, 2 "
        "unreadable\n" +
        "1 pictures saved more than once, 1 repeats, " + size(home + "/Downloads/harbour.jpg") +
        " reclaimable\n";
    std::string text = out.str();
    ASSERT_TRUE(text.starts_with(expected)) << text;
    // Only the timing line may follow the fixed text, and its seconds vary from run to run.
    EXPECT_TRUE(std::regex_match(
        text.substr(expected.size()),
        std::regex("walk [0-9.]+s \u00b7 sketch [0-9.]+s \u00b7 compare [0-9.]+s\n")))
        << text;
}

// What a scan learnt of each picture is kept in the cache folder: the next scan reads only the
// pictures that changed (rewritten in place, touched, or replaced by another file), as strace
// shows of the whole program, and finds the same.
TEST(PicturesMode, AScanReadsAgainOnlyThePicturesThatChanged) {
    // The test needs strace to see which files the program opens, so it is skipped without it.
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    const std::string home = test::makeTemporaryFolder("sketches-home");
    auto photo = test::Picture::photo(2000, 1500, 1, "Harbour");
    photo.save(home + "/Pictures/harbour.jpg", "[Q=95]");
    photo.resized(1200, 900).save(home + "/Downloads/harbour small.jpg", "[Q=95]");
    test::Picture::photo(1200, 1200, 2).save(home + "/Pictures/square.png");
    test::Picture::photo(1200, 1200, 3).save(home + "/Pictures/other square.jpg", "[Q=95]");
    test::Picture::photo(1600, 900, 4).save(home + "/Documents/wide.jpg", "[Q=95]");
    const std::vector<std::string> pictures{"harbour.jpg", "harbour small.jpg", "square.png",
                                            "other square.jpg", "wide.jpg"};
    // A picture changed the very moment a scan begins is read again by the next one, whatever
    // its times say: these must be older than that.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    // The pictures each run opened, by name, and what it printed.
    const std::string trace = home + "/.trace";
    // Runs the program under strace with only open and openat traced. A picture counts as opened
    // when a traced line names "/name" followed by a closing quote and the call did not return -1.
    // The slash and quote keep "harbour.jpg" from matching "harbour small.jpg". The output is cut
    // at the timing line so that separate runs can be compared exactly.
    auto scan = [&](std::set<std::string>& opened) {
        auto run = test::runProgram(
            "/usr/bin/strace",
            {"-f", "-qq", "-e", "trace=open,openat", "-o", trace, BRAMWICK_BINARY, "--pictures"},
            {"BRAMWICK_HOME=" + home, "ASAN_OPTIONS=detect_leaks=0"});
        EXPECT_EQ(run.status, 0) << run.output;
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);)
            for (const auto& name : pictures)
                if (line.find("/" + name + "\"") != std::string::npos &&
                    line.find("= -1") == std::string::npos)
                    opened.insert(name);
        return run.output.substr(0, run.output.rfind("\nwalk "));
    };
    std::set<std::string> first, second, third;
    const std::string found = scan(first);
    EXPECT_NE(found.find("keep 2000\u00d71500"), std::string::npos) << found;
    EXPECT_NE(found.find("~/Downloads/harbour small.jpg"), std::string::npos) << found;
    // The first scan has no cache yet, so it must open all five pictures, and it leaves the cache
    // folder behind.
    EXPECT_EQ(first, std::set<std::string>(pictures.begin(), pictures.end()));
    EXPECT_TRUE(test::exists(home + "/.cache/bramwick/picture-sketches"));

    EXPECT_EQ(scan(second), found);
    // With nothing changed, the second scan must print the same and open none of the pictures.
    EXPECT_EQ(second, std::set<std::string>{}) << "an unchanged picture is never read again";

    // Rewritten in place with another picture, replaced by another file, and only touched.
    test::Picture::photo(1200, 1200, 5).save(home + "/Pictures/other square.jpg", "[Q=95]");
    test::Picture::photo(1200, 1200, 6).save(home + "/Pictures/new square.png");
    // Renaming a new file over square.png gives that path another file while the name stays the
    // same.
    fs::rename(home + "/Pictures/new square.png", home + "/Pictures/square.png");
    // Setting the modification time to its own value leaves the time unchanged but still changes
    // the file's status, and the expected set shows that this alone makes it be read again.
    fs::last_write_time(home + "/Documents/wide.jpg",
                        fs::last_write_time(home + "/Documents/wide.jpg"));
    EXPECT_EQ(scan(third), found);
    // The two harbour pictures were not touched, so a third scan that reads them would fail this
    // set.
    EXPECT_EQ(third, (std::set<std::string>{"square.png", "other square.jpg", "wide.jpg"}));
    test::removeTree(home);
}

TEST(PicturePairMode, SaysWhyTwoPicturesAreOrAreNotTheSame) {
    test::clearHome();
    std::string dir = test::home() + "/p";
    // The two pictures share a seed and size and differ only in their text, so their sketches come
    // close enough to be shortlisted.
    auto photo = test::Picture::photo(800, 600, 13, "Invoice 2023");
    photo.save(dir + "/a.png");
    test::Picture::photo(800, 600, 13, "Invoice 2024").save(dir + "/b.jpg", "[Q=95]");

    std::ostringstream same;
    // A picture compared with itself has a sketch difference of 0.00 and no changed pixels, so it
    // is called the same picture.
    EXPECT_EQ(Cli::picturePairMode(dir + "/a.png", dir + "/a.png", same), 0);
    EXPECT_EQ(same.str(),
              "sketch difference 0.00 \u2014 the shortlist takes anything under 8.0\n"
              "0.0000% of the picture changed (0 of 262144) \u2014 the line is 0.0200%, so this "
              "is the same picture\n");

    std::ostringstream changed;
    // The sketch difference is expected under 8.0, so the pair is shortlisted. The changed share
    // is then expected above 0.0200%, which makes it a different picture.
    EXPECT_EQ(Cli::picturePairMode(dir + "/a.png", dir + "/b.jpg", changed), 0);
    EXPECT_TRUE(std::regex_match(
        changed.str(),
        std::regex(
            "sketch difference [0-7]\\.[0-9]{2} \u2014 the shortlist takes anything under 8.0\n"
            "[0-9.]+% of the picture changed \\([0-9]+ of 262144\\) \u2014 the line is "
            "0.0200%, so this is a different picture\n")))
        << changed.str();

    // A file that is not a picture at all gives status 1 and a single line, with no figures.
    std::ofstream(dir + "/notes.png") << "not a picture";
    std::ostringstream unreadable;
    EXPECT_EQ(Cli::picturePairMode(dir + "/a.png", dir + "/notes.png", unreadable), 1);
    EXPECT_EQ(unreadable.str(), "could not read both pictures\n");

    // Two different pictures whose files stop after their headers: nothing of either is there.
    for (unsigned seed : {21u, 22u}) {
        std::string path = dir + "/t" + std::to_string(seed) + ".png";
        test::Picture::photo(640, 480, seed).save(path);
        fs::resize_file(path, 100);
    }
    std::ostringstream headers;
    EXPECT_EQ(Cli::picturePairMode(dir + "/t21.png", dir + "/t22.png", headers), 1);
    EXPECT_EQ(headers.str(), "could not read both pictures\n");
}

TEST(ReportMode, OneLinePerCategoryInTableOrder) {
    test::clearHome();
    std::string home = test::home();
    auto original = dated(test::makeFile(home + "/Documents/a.bin", 2'000'000, 'a'), 30);
    copyOf(original, home + "/Desktop/b.bin", 1);
    std::ostringstream out;
    EXPECT_EQ(Cli::reportMode(out), 0);
    // Each unindented line must match the next category of Catalog::all, in order. It starts with
    // the category's label padded to 16 columns and names the category followed by its count.
    std::istringstream lines(out.str());
    std::string line;
    std::size_t row = 0;
    const auto& all = Catalog::all();
    while (std::getline(lines, line)) {
        if (line.starts_with("    ")) continue; // an application under the applications line
        ASSERT_LT(row, all.size()) << line;
        const auto& category = all[row++];
        EXPECT_TRUE(line.starts_with(Cli::pad(Cli::label(category), 16) + " ")) << line;
        EXPECT_TRUE(line.find(" " + category.name + " (") != std::string::npos) << line;
        // The 2,000,000-byte duplicate prints as 2 MB under the Review label, with one item.
        if (category.id == "duplicates") {
            EXPECT_EQ(line, Cli::pad("Review", 16) + " " + Cli::pad("2 MB", 10) +
                                " Duplicate Files (1 items)");
        }
    }
    EXPECT_EQ(row, all.size());
}

TEST(Program, TheCopyInTheDesktopsDownloadFolderIsTheOneOffered) {
    // The download folder the desktop names, in the user's language: a copy there goes first,
    // however old, as one in ~/Downloads does.
    std::string home = test::makeTemporaryFolder("downloads-home");
    test::makeFolder(home + "/.config");
    // user-dirs.dirs names the desktop and download folders in French. Even though the copy in the
    // download folder is 30 days old, it is expected to be the one offered, while the 1-day-old
    // desktop copy is kept.
    std::ofstream(home + "/.config/user-dirs.dirs")
        << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOWNLOAD_DIR=\"$HOME/"
           "T\u00e9l\u00e9chargements\"\n";
    auto original =
        dated(test::makeFile(home + "/T\u00e9l\u00e9chargements/rapport.pdf", 1'500'000, 'r'), 30);
    copyOf(original, home + "/Bureau/rapport.pdf", 1);
    auto run = test::runProgram(BRAMWICK_BINARY, {"--duplicates"}, {"BRAMWICK_HOME=" + home});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(
        run.output.starts_with("1.5 MB     ~/T\u00e9l\u00e9chargements/rapport.pdf\n"
                               "           Copy 2 of 2 \u00b7 keeping the copy in ~/Bureau\n"))
        << run.output;
    test::removeTree(home);
}

// BRAMWICK_HOME points the program at a temporary home, so its search sees only the files made
// here.
TEST(Program, FinderModesRunUnderASandboxHome) {
    std::string home = test::makeTemporaryFolder("finder-home");
    auto original = dated(test::makeFile(home + "/Pictures/a.bin", 1'500'000, 'z'), 30);
    copyOf(original, home + "/Movies/b.bin", 1);
    auto run = test::runProgram(BRAMWICK_BINARY, {"--duplicates"}, {"BRAMWICK_HOME=" + home});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.output.starts_with(
        "1.5 MB     ~/Movies/b.bin\n           Copy 2 of 2 \u00b7 keeping a.bin\n"))
        << run.output;
    // --picture-pair takes the two arguments after it, so "--pictures" is read as the second
    // picture's path. No pictures scan runs, and the output is just the failure line.
    auto pair = test::runProgram(BRAMWICK_BINARY, {"--picture-pair", "~/x.png", "--pictures"},
                                 {"BRAMWICK_HOME=" + home});
    EXPECT_EQ(pair.status, 1);
    EXPECT_EQ(pair.output, "could not read both pictures\n");
    test::removeTree(home);
}
