// SPDX-License-Identifier: GPL-3.0-or-later
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/text.h"
#include "engine/scanner.h"
#include "support/applications.h"
#include "support/fixture.h"

using namespace bramwick;

namespace {

// Pads with spaces on the left up to width, measured in bytes. A longer text comes back whole, not
// cut. For example, "44 KB" at width 10 gets five spaces in front.
std::string right(std::string text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

} // namespace

TEST(LeftoversMode, PrintsEachMatchingApplicationWithItsLeftoversAndKeptPlaces) {
    // Each run reads this folder through BRAMWICK_HOME, so the results depend only on what the
    // test makes here.
    std::string home = test::makeTemporaryFolder("leftovers-home");
    std::string atlas = home + "/Applications/Google Atlas.app";
    test::makeApp(atlas, "com.example.atlas", 80'000);
    test::makeApp(home + "/Applications/Zed.app", "com.example.zed");
    test::makeApp(home + "/Applications/\u00c9clair.app", "com.example.eclair");
    test::makeApp(home + "/Applications/Notes.app", "com.apple.Notes");
    // The container and the preferences file named by the bundle id are the leftovers expected for
    // Atlas. The Application Support file is expected only as a "kept" line, and its size is not
    // counted.
    std::string container = home + "/Library/Containers/com.example.atlas";
    std::string preferences = home + "/Library/Preferences/com.example.atlas.plist";
    test::makeFile(container + "/Data/store.db", 40'000);
    test::makeFile(preferences, 5'000);
    test::makeFile(home + "/Library/Application Support/Google/Atlas/Cookies", 1'000);
    // The Notes preferences exist, yet the expected output shows Zero KB and "SYSTEM, refused" for
    // this bundle id.
    test::makeFile(home + "/Library/Preferences/com.apple.Notes.plist", 1'000);
    // Expected sizes come from Scanner::allocatedSize, not from the 40'000 and 5'000 bytes
    // written, so the text matches what the file system actually allocates.
    std::int64_t containerSize = Scanner::allocatedSize(container);
    std::int64_t preferencesSize = Scanner::allocatedSize(preferences);

    auto run = [&](std::vector<std::string> arguments) {
        return test::runProgram(BRAMWICK_BINARY, arguments, {"BRAMWICK_HOME=" + home});
    };
    // "ATLAS" must find "Google Atlas": the match ignores case and accepts a part of the name.
    auto found = run({"--leftovers", "ATLAS"});
    EXPECT_EQ(found.status, 0);
    // Each block has a blank line, then a heading with the app size and the leftover total
    // (container plus preferences, with no kept place added). It is followed by one row per
    // leftover: a padded label, the size right-aligned in 10 columns, and the path with the home
    // shown as ~.
    EXPECT_EQ(found.output,
              "\nGoogle Atlas \u2014 com.example.atlas \u2014 app " +
                  Text::byteCount(Scanner::allocatedSize(atlas)) + ", leftovers " +
                  Text::byteCount(containerSize + preferencesSize) + "\n" +
                  "   Container                  " + right(Text::byteCount(containerSize), 10) +
                  "  ~/Library/Containers/com.example.atlas\n" + "   Preferences                " +
                  right(Text::byteCount(preferencesSize), 10) +
                  "  ~/Library/Preferences/com.example.atlas.plist\n" +
                  "   kept: ~/Library/Application Support/Google/Atlas \u2014 Holds Chrome's saved "
                  "passwords and sign-ins\n");

    auto system = run({"--leftovers", "notes"});
    EXPECT_EQ(system.status, 0);
    EXPECT_EQ(system.output,
              "\nNotes \u2014 com.apple.Notes \u2014 app " +
                  Text::byteCount(Scanner::allocatedSize(home + "/Applications/Notes.app")) +
                  ", leftovers Zero KB \u2014 SYSTEM, refused\n");

    // Letters beyond A to Z match in either case too.
    auto accented = run({"--leftovers", "éCLAIR"});
    EXPECT_EQ(accented.status, 0);
    // With nothing left over, the heading ends at "Zero KB" and no rows follow.
    EXPECT_EQ(accented.output,
              "\n\u00c9clair \u2014 com.example.eclair \u2014 app " +
                  Text::byteCount(Scanner::allocatedSize(home + "/Applications/\u00c9clair.app")) +
                  ", leftovers Zero KB\n");

    // With no name, every app is listed. Only the presence of each heading is checked, not the
    // order.
    auto every = run({"--leftovers"});
    EXPECT_EQ(every.status, 0);
    for (const char* heading :
         {"\nGoogle Atlas \u2014", "\nNotes \u2014", "\nZed \u2014", "\n\u00c9clair \u2014"})
        EXPECT_NE(every.output.find(heading), std::string::npos) << every.output;

    // No match is not an error: status 0 and no output.
    auto none = run({"--leftovers", "nothing-like-this"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.output, "");
    // The runs only report: the app and its container are still there afterwards.
    EXPECT_TRUE(test::exists(atlas));
    EXPECT_TRUE(test::exists(container));
    test::removeTree(home);
}

TEST(LeftoversMode, ListsFlatpakApplicationsAndAppImagesWithTheirLeftovers) {
    std::string home = test::makeTemporaryFolder("leftovers-linux");
    std::string maps = home + "/.local/share/flatpak/app/org.gnome.Maps";
    test::makeFile(maps + "/x86_64/stable/abc/files/bin/maps", 60'000);
    // This gives the app folder a "current" link into x86_64/stable.
    test::makeLink("x86_64/stable", maps + "/current");
    test::makeFile(home + "/.local/share/flatpak/exports/share/applications/org.gnome.Maps.desktop",
                   0);
    // The file was made empty first so that its folders exist. The ofstream then truncates it and
    // writes the Name that becomes the heading "Maps".
    std::ofstream(home + "/.local/share/flatpak/exports/share/applications/org.gnome.Maps.desktop")
        << "[Desktop Entry]\nName=Maps\n";
    // The expected output shows ~/.var/app/<id> as the Maps container.
    std::string data = home + "/.var/app/org.gnome.Maps";
    test::makeFile(data + "/data/maps.db", 30'000);
    // The expected heading is "Krita" with "no bundle id": this file holds no entry, so the name
    // comes from the file name without its version and architecture.
    std::string image = home + "/Applications/Krita-5.2.2-x86_64.AppImage";
    test::makeFile(image, 50'000);
    // The expected output reports ~/.config/krita as the Krita preferences.
    std::string config = home + "/.config/krita";
    test::makeFile(config + "/kritarc", 8'000);

    // Blocks are searched with find, since other entries and their order are not pinned.
    auto run = test::runProgram(BRAMWICK_BINARY, {"--leftovers"}, {"BRAMWICK_HOME=" + home});
    EXPECT_EQ(run.status, 0);
    std::string mapsBlock =
        "\nMaps \u2014 org.gnome.Maps \u2014 app " + Text::byteCount(Scanner::allocatedSize(maps)) +
        ", leftovers " + Text::byteCount(Scanner::allocatedSize(data)) + "\n" +
        "   Container                  " +
        right(Text::byteCount(Scanner::allocatedSize(data)), 10) + "  ~/.var/app/org.gnome.Maps\n";
    std::string kritaBlock =
        "\nKrita \u2014 no bundle id \u2014 app " + Text::byteCount(Scanner::allocatedSize(image)) +
        ", leftovers " + Text::byteCount(Scanner::allocatedSize(config)) + "\n" +
        "   Preferences                " +
        right(Text::byteCount(Scanner::allocatedSize(config)), 10) + "  ~/.config/krita\n";
    EXPECT_NE(run.output.find(mapsBlock), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(kritaBlock), std::string::npos) << run.output;
    test::removeTree(home);
}

TEST(LeftoversMode, AnAppImageGoesByTheEntryInsideItReadOnlyWhenThereIsOne) {
    std::string home = test::makeTemporaryFolder("leftovers-appimage");
    std::string image = home + "/Applications/digikam-8.2.0-x86_64.AppImage";
    // ASSERT stops here, because every later check needs a readable image.
    ASSERT_TRUE(test::makeAppImage(
        image, {{"org.kde.digikam.desktop", "[Desktop Entry]\nName=digiKam\nIcon=digikam\n"}}));
    // The cache is named by the id of the entry inside the image, not by the image's file name.
    std::string cache = home + "/.cache/org.kde.digikam";
    test::makeFile(cache + "/thumbs.db", 20'000);

    // The program maps the SquashFS library for a run that reads an image, and not before.
    bool strace = ::access("/usr/bin/strace", X_OK) == 0;
    auto run = [&](const std::vector<std::string>& arguments, const std::string& trace) {
        // -f follows child processes and trace=openat logs every file open to the given trace
        // file. The program's own arguments follow the binary.
        std::vector<std::string> traced{"-f", "-qq", "-e",           "trace=openat",
                                        "-o", trace, BRAMWICK_BINARY};
        traced.insert(traced.end(), arguments.begin(), arguments.end());
        // The leak checker of a sanitized build cannot work under a tracer, and would fail it.
        return strace ? test::runProgram("/usr/bin/strace", traced,
                                         {"BRAMWICK_HOME=" + home, "ASAN_OPTIONS=detect_leaks=0"})
                      : test::runProgram(BRAMWICK_BINARY, arguments, {"BRAMWICK_HOME=" + home});
    };
    auto leftovers = run({"--leftovers", "digikam"}, home + "/leftovers.trace");
    EXPECT_EQ(leftovers.status, 0);
    // The heading takes "digiKam" and the id from the entry inside the image; the leftovers are
    // only the cache.
    EXPECT_NE(leftovers.output.find("\ndigiKam \u2014 org.kde.digikam \u2014 app " +
                                    Text::byteCount(Scanner::allocatedSize(image)) +
                                    ", leftovers " +
                                    Text::byteCount(Scanner::allocatedSize(cache)) + "\n"),
              std::string::npos)
        << leftovers.output;
    // A scan reads no image, so its trace is the counter-case.
    auto scan = run({"--scan", "npm"}, home + "/scan.trace");
    EXPECT_EQ(scan.status, 0);
    if (strace) {
        // The library must be opened in the leftovers run and never in the scan run.
        EXPECT_NE(test::readFile(home + "/leftovers.trace").find("libsquashfs"), std::string::npos);
        EXPECT_EQ(test::readFile(home + "/scan.trace").find("libsquashfs"), std::string::npos);
    }
    test::removeTree(home);
}
