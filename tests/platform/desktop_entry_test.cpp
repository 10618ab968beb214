// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/edition.h"
#include "platform/desktop_entry.h"
#include "platform/files.h"
#include "support/fixture.h"

using namespace bramwick;

TEST(DesktopEntry, ExecArgumentsAreQuotedEscapedAndReadBack) {
    struct Case {
        std::string path, inFile;
    };
    const std::vector<Case> cases{
        {"/usr/bin/bramwick", R"("/usr/bin/bramwick")"},
        {"/opt/my apps/bramwick", R"("/opt/my apps/bramwick")"},
        {"/opt/100%/bramwick", R"("/opt/100%%/bramwick")"},
        {R"(/opt/say "hi"/bramwick)", R"("/opt/say \\"hi\\"/bramwick")"},
        {"/opt/$HOME/`x`/bramwick", R"("/opt/\\$HOME/\\`x\\`/bramwick")"},
        {R"(/opt/back\slash/bramwick)", R"("/opt/back\\\\slash/bramwick")"},
        {"/opt/new\nline\tand tab", R"("/opt/new\nline\tand tab")"},
        {"/opt/'single' #;&|<>*?()~/x", R"("/opt/'single' #;&|<>*?()~/x")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopEntry::execArgument(c.path), c.inFile) << c.path;
        // Reading the written form back must give exactly the one original path, as a single
        // argument.
        EXPECT_EQ(DesktopEntry::execArguments(DesktopEntry::execArgument(c.path)),
                  std::vector<std::string>{c.path})
            << c.path;
    }
}

// Field codes such as %U and %f are dropped, while %% is kept as a single %. Runs of spaces
// separate arguments, and a quoted part holding a space stays one argument.
TEST(DesktopEntry, ExecValuesSplitIntoArgumentsWithoutFieldCodes) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(DesktopEntry::execArguments("bramwick %U"), Args{"bramwick"});
    EXPECT_EQ(DesktopEntry::execArguments(R"(env  A=1 "/a b/c" --x=%% %f)"),
              (Args{"env", "A=1", "/a b/c", "--x=%"}));
    // As the installer writes it for a prefix holding a space, %, $ and a quote.
    EXPECT_EQ(DesktopEntry::execArguments(R"("/tmp/a b%%\\$x\\"q/bin/bramwick")"),
              Args{"/tmp/a b%$x\"q/bin/bramwick"});
    // An empty Exec value gives no arguments, not one empty argument.
    EXPECT_TRUE(DesktopEntry::execArguments("").empty());
}

// Only keys between [Desktop Entry] and the next group are kept, so keys before any group and in
// [Desktop Action clean] are ignored. Comments and lines without '=' are skipped. Spaces around
// key and value are trimmed, so "Name = Bramwick " reads as Name and Bramwick. The first of
// duplicate keys wins, so "Second" is dropped. Name[de] is kept as a key of its own, and the
// quotes of Exec stay in its value.
TEST(DesktopEntry, ReadsTheMainGroupOnly) {
    auto keys = DesktopEntry::mainGroup("# comment\n"
                                        "Name=Before any group\n"
                                        "[Desktop Entry]\n"
                                        "Name = Bramwick \n"
                                        "Name[de]=Bramwick DE\n"
                                        "Name=Second\n"
                                        "not a key\n"
                                        "Exec=\"/x y\"\n"
                                        "[Desktop Action clean]\n"
                                        "Exec=other\n");
    EXPECT_EQ(keys, (std::map<std::string, std::string>{
                        {"Name", "Bramwick"}, {"Name[de]", "Bramwick DE"}, {"Exec", "\"/x y\""}}));
}

TEST(DesktopEntry, AnEntryIsFoundInTheDataHomeBeforeTheSystemFolders) {
    test::clearHome();
    std::string system = test::makeTemporaryFolder("data-dirs");
    // The relative entry in XDG_DATA_DIRS is ignored, so only the temporary system folder is
    // searched besides the data home.
    test::EnvironmentChange dataDirs("XDG_DATA_DIRS", system + ":relative/ignored");
    EXPECT_FALSE(DesktopEntry::entryFor(Edition::appId));
    // An id holding path parts is refused outright, even though it would reach inside a data
    // folder.
    EXPECT_FALSE(DesktopEntry::entryFor("../applications/x")) << "an id is never a path";

    const std::string name = std::string("/applications/") + Edition::appId + ".desktop";
    Files::makeFolders(system + "/applications");
    Files::writeAtomically(system + name, "[Desktop Entry]\nExec=/usr/bin/true\n");
    EXPECT_EQ(DesktopEntry::entryFor(Edition::appId), system + name);

    Files::makeFolders(Edition::dataHome() + "/applications");
    Files::writeAtomically(Edition::dataHome() + name, "[Desktop Entry]\nExec=/usr/bin/true\n");
    // Once both copies exist, the one in the data home is returned rather than the system one.
    EXPECT_EQ(DesktopEntry::entryFor(Edition::appId), Edition::dataHome() + name);
    test::removeTree(system);
}

// The order of the ids passed in decides, not the order of installing. With only chromium present
// it is chosen. Once google-chrome is also installed it wins, being earlier in the list. The
// result carries the id and the entry's Name.
TEST(DesktopEntry, TheFirstInstalledOfSeveralIdsIsTheOneTheMenusOffer) {
    test::clearHome();
    std::string system = test::makeTemporaryFolder("data-dirs");
    test::EnvironmentChange dataDirs("XDG_DATA_DIRS", system);
    const std::vector<std::string> chrome{"google-chrome", "chromium", "com.google.Chrome"};
    EXPECT_EQ(DesktopEntry::firstInstalled(chrome), std::nullopt) << "none installed";

    auto install = [](const std::string& folder, const std::string& id, const std::string& keys) {
        Files::makeFolders(folder + "/applications");
        Files::writeAtomically(folder + "/applications/" + id + ".desktop",
                               "[Desktop Entry]\nType=Application\n" + keys);
    };
    install(system, "chromium", "Name=Chromium\nExec=/usr/bin/chromium %U\n");
    EXPECT_EQ(DesktopEntry::firstInstalled(chrome),
              (DesktopEntry::Installed{"chromium", "Chromium"}));
    install(system, "google-chrome", "Name=Google Chrome\nExec=/usr/bin/google-chrome-stable\n");
    EXPECT_EQ(DesktopEntry::firstInstalled(chrome),
              (DesktopEntry::Installed{"google-chrome", "Google Chrome"}));

    // Hidden by the user's data home, or its program gone: not offered.
    install(Edition::dataHome(), "google-chrome", "Name=Google Chrome\nHidden=true\n");
    EXPECT_EQ(DesktopEntry::firstInstalled(chrome)->id, "chromium");
    // A TryExec that names a missing program makes the entry not count as installed either.
    install(Edition::dataHome(), "google-chrome",
            "Name=Google Chrome\nTryExec=/nowhere/google-chrome\nExec=/nowhere/google-chrome\n");
    EXPECT_EQ(DesktopEntry::firstInstalled(chrome)->id, "chromium");
    test::removeTree(system);
}
