// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/edition.h"
#include "engine/home_access.h"
#include "support/fixture.h"
#include "support/system_tree.h"

using namespace bramwick;
using HomeAccess::Problem;
using HomeAccess::Sandbox;

namespace {

// Builds a Source that takes the fake system tree as its root and reads variables from the given
// map instead of the process environment, so sandbox detection can be driven without touching real
// variables.
HomeAccess::Source sourceOf(const test::SystemTree& tree,
                            std::map<std::string, std::string> environment = {}) {
    HomeAccess::Source source;
    source.root = tree.root();
    source.environment = [environment = std::move(environment)](const char* name) -> const char* {
        // The returned pointer points into this one static string, which every lambda made here
        // shares. It stays valid only until the next lookup that finds a name; an unset name gives
        // nullptr.
        static std::string value;
        auto found = environment.find(name);
        if (found == environment.end()) return nullptr;
        value = found->second;
        return value.c_str();
    };
    return source;
}

} // namespace

// What cannot be read, and why; as root no folder's permissions can shut the test out, so a
// file where a folder belongs stands for a folder that cannot be opened.
TEST(HomeAccess, FindsTheFolderThatCannotBeReadOrTheSandboxThatHidesTheHome) {
    test::clearHome();
    test::SystemTree tree;
    const std::string home = Edition::home();
    EXPECT_EQ(HomeAccess::problem(sourceOf(tree)), std::nullopt)
        << "missing cache and data folders are nothing to measure, not a problem";

    // A plain file at ~/.cache cannot be opened as a folder, so the problem carries the system
    // message and ENOTDIR for that path.
    test::makeFile(home + "/.cache", 10);
    EXPECT_EQ(HomeAccess::problem(sourceOf(tree)),
              (Problem{home + "/.cache", "Not a directory", ENOTDIR, Sandbox::none, {}, {}}));
    ::unlink((home + "/.cache").c_str());

    // Root reads through mode 0, so the permission case runs only for other users, and the
    // folder's mode is restored afterwards.
    if (!test::runningAsRoot()) {
        test::makeFolder(home + "/.local/share");
        ::chmod((home + "/.local/share").c_str(), 0);
        EXPECT_EQ(
            HomeAccess::problem(sourceOf(tree)),
            (Problem{home + "/.local/share", "Permission denied", EACCES, Sandbox::none, {}, {}}));
        ::chmod((home + "/.local/share").c_str(), 0700);
    }

    // A Flatpak sees its own data only, unless it may reach the home.
    tree.write("/.flatpak-info", "[Application]\nname=app.bramwick.Bramwick\n\n[Context]\n"
                                 "shared=network;ipc;\nfilesystems=xdg-download;~/Music:ro;\n");
    // The manifest grants the download folder and a read-only Music folder but neither home nor
    // host, so the whole home is reported as hidden and the problem names the app.
    EXPECT_EQ(HomeAccess::problem(sourceOf(tree)), (Problem{home,
                                                            "hidden by the Flatpak sandbox",
                                                            0,
                                                            Sandbox::flatpak,
                                                            "app.bramwick.Bramwick",
                                                            {}}));
    // Read-only access to home is enough to clear the problem.
    tree.write("/.flatpak-info", "[Application]\nname=app.bramwick.Bramwick\n\n[Context]\n"
                                 "filesystems=xdg-download;home:ro;\n");
    EXPECT_EQ(HomeAccess::problem(sourceOf(tree)), std::nullopt);
    // The manifest is removed before the snap case, which is then checked with the snap variables
    // alone.
    tree.remove("/.flatpak-info");

    // A snap never reaches the hidden folders, whatever it is connected to.
    EXPECT_EQ(
        HomeAccess::problem(
            sourceOf(tree, {{"SNAP", "/snap/bramwick/12"}, {"SNAP_NAME", "bramwick"}})),
        (Problem{Edition::cacheHome(), "hidden from snaps", 0, Sandbox::snap, "bramwick", {}}));
    test::clearHome();
}

// The fix that works for each cause, and a command only where one fixes it.
TEST(HomeAccess, AdviceNamesTheFolderAndTheFixThatWorksHere) {
    // Each case pairs a problem with the start of the explanation and the start of the copied
    // command. A plain ~/.cache with EACCES or ENOTDIR gets the error in brackets. A folder owned
    // by root, an I/O error or a snap gets no command, and only the Flatpak override asks for a
    // restart.
    const std::string home = Edition::home();
    struct Case {
        Problem problem;
        const char* why;     // how the sentence under the title begins
        const char* command; // what the card copies
        bool restart;
    } cases[] = {
        {{home + "/.cache", "Permission denied", EACCES, Sandbox::none, {}, {}},
         "Bramwick cannot read ~/.cache (permission denied)",
         "chmod u+rwx ~/.cache",
         false},
        {{home + "/my cache", "Permission denied", EACCES, Sandbox::none, {}, {}},
         "Bramwick cannot read ~/my cache",
         "chmod u+rwx '" /* quoted whole for the shell */,
         false},
        {{home + "/.cache", "Permission denied", EACCES, Sandbox::none, {}, "root"},
         "Bramwick cannot read ~/.cache",
         "",
         false},
        {{home + "/.cache", "Not a directory", ENOTDIR, Sandbox::none, {}, {}},
         "Bramwick cannot read ~/.cache (not a directory)",
         "mv ~/.cache ~/.cache.old",
         false},
        {{home + "/.cache", "Input/output error", EIO, Sandbox::none, {}, {}},
         "Bramwick cannot read ~/.cache",
         "",
         false},
        {{home, "hidden by the Flatpak sandbox", 0, Sandbox::flatpak, "app.bramwick.Bramwick", {}},
         "Bramwick runs as a Flatpak (app.bramwick.Bramwick)",
         "flatpak override --user --filesystem=home app.bramwick.Bramwick",
         true},
        {{home + "/.cache", "hidden from snaps", 0, Sandbox::snap, "bramwick", {}},
         "Bramwick runs as a snap (bramwick)",
         "",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto advice = HomeAccess::advice(c.problem);
        EXPECT_TRUE(advice.why.starts_with(c.why)) << advice.why;
        EXPECT_TRUE(advice.command.starts_with(c.command)) << advice.command;
        // A prefix check passes any command against an empty expectation, so this line makes sure
        // that a case with no command really has none.
        EXPECT_EQ(advice.command.empty(), std::string(c.command).empty()) << advice.command;
        EXPECT_EQ(advice.needsRestart, c.restart);
        ASSERT_FALSE(advice.steps.empty());
        // The step that says what to run shows the command itself.
        if (!advice.command.empty()) {
            // The command must appear inside double asterisks within the first step.
            EXPECT_NE(advice.steps[0].find("**" + advice.command + "**"), std::string::npos)
                << advice.steps[0];
        }
    }
    // A path with a space is written out in full and quoted once as a whole, instead of in its ~
    // form.
    EXPECT_EQ(HomeAccess::advice(cases[1].problem).command, "chmod u+rwx '" + home + "/my cache'");
    // When the sixth field names root as the owner, the first step says the folder belongs to root
    // and no command is offered.
    EXPECT_NE(HomeAccess::advice(cases[2].problem).steps[0].find("belongs to root"),
              std::string::npos);
}
