// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/edition.h"
#include "platform/desktop_entry.h"
#include "platform/files.h"
#include "platform/login_item.h"
#include "support/fixture.h"

using namespace bramwick;
using LoginItems::Status;

namespace {
std::string makeProgram(const std::string& path) {
    test::makeFile(path, 10);
    ::chmod(path.c_str(), 0755);
    return path;
}

std::string execOf(const std::string& entry) {
    return DesktopEntry::mainGroup(test::readFile(entry))["Exec"];
}
} // namespace

// entryPath sits in the autostart folder under Edition::configHome(), and with the home just
// cleared there is no entry, so status starts at notRegistered.
TEST(LoginItems, TheAutostartEntryStartsTheProgramWhateverItsPath) {
    test::clearHome();
    const std::string entry = Edition::configHome() + "/autostart/app.bramwick.Bramwick.desktop";
    EXPECT_EQ(LoginItems::entryPath(), entry);
    EXPECT_EQ(LoginItems::status(), Status::notRegistered);

    // The path holds a space, double quotes and a percent sign, so each of the Exec key's quoting
    // rules is exercised at once.
    std::string program = makeProgram(test::home() + "/my apps/say \"hi\" 100%/bramwick");
    // registerApp answers with a problem or with nothing; nothing is success, so ASSERT_FALSE
    // stops the test on any reported problem.
    ASSERT_FALSE(LoginItems::registerApp(program));
    EXPECT_EQ(LoginItems::status(), Status::enabled);
    // The whole path is double-quoted; each quote appears as \\" (Exec's own backslash, then
    // doubled as a string escape) and % is doubled to %%, so "say "hi" 100%" reads back as say
    // \\"hi\\" 100%%.
    EXPECT_EQ(execOf(entry), "\"" + test::home() + "/my apps/say \\\\\"hi\\\\\" 100%%/bramwick\"");
    // execArguments undoes both levels of escaping and yields exactly one argument, the original
    // path, so the quoting round-trips.
    EXPECT_EQ(DesktopEntry::execArguments(execOf(entry)), std::vector<std::string>{program});
    auto keys = DesktopEntry::mainGroup(test::readFile(entry));
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Name"], "Bramwick");
    // Once the program is removed, the desktop skips the entry instead of failing at each login.
    EXPECT_EQ(keys["TryExec"], program);

    // Turning it on again rewrites it for the program that asks.
    std::string moved = makeProgram(test::home() + "/else\\where\nnow/bramwick");
    // Registering again with a path holding a backslash and a newline replaces the entry rather
    // than adding a second one.
    ASSERT_FALSE(LoginItems::registerApp(moved));
    EXPECT_EQ(DesktopEntry::execArguments(execOf(entry)), std::vector<std::string>{moved});
    EXPECT_EQ(DesktopEntry::mainGroup(test::readFile(entry))["TryExec"],
              test::home() + "/else\\\\where\\nnow/bramwick");

    ::unlink(moved.c_str());
    // Deleting the program leaves the entry file in place; status tells this apart from
    // notRegistered by reporting notFound.
    EXPECT_EQ(LoginItems::status(), Status::notFound) << "the program is gone";

    EXPECT_FALSE(LoginItems::unregisterApp());
    EXPECT_FALSE(test::exists(entry));
    EXPECT_EQ(LoginItems::status(), Status::notRegistered);
    EXPECT_FALSE(LoginItems::unregisterApp()) << "removing an absent entry succeeds";
}

// An entry is built from entryText with its enabled=true line cut out, then given in turn each of
// the two lines a desktop uses to switch autostart off.
TEST(LoginItems, EntriesSwitchedOffByTheDesktopCountAsOff) {
    test::clearHome();
    std::string program = makeProgram(test::home() + "/bin/bramwick");
    std::string text = LoginItems::entryText(program);
    const std::string on = "X-GNOME-Autostart-enabled=true\n";
    ASSERT_NE(text.find(on), std::string::npos);
    text.erase(text.find(on), on.size());
    // registerApp is never called here, so the autostart folder must be made before
    // writeAtomically can place the entry in it.
    Files::makeFolders(Edition::configHome() + "/autostart");
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        Files::writeAtomically(LoginItems::entryPath(), text + line + "\n");
        EXPECT_EQ(LoginItems::status(), Status::notRegistered) << line;
    }
}

TEST(LoginItems, AFailedRegistrationIsReportedAndChangesNothing) {
    test::clearHome();
    // A file where the autostart folder should be.
    test::makeFile(Edition::configHome() + "/autostart", 3);
    // A regular file in the autostart folder's place means the entry's folder cannot be made, so
    // registerApp must report a problem naming that folder.
    auto problem = LoginItems::registerApp(makeProgram(test::home() + "/bin/bramwick"));
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("autostart"), std::string::npos) << *problem;
    EXPECT_EQ(LoginItems::status(), Status::notRegistered) << "nothing can be registered there";
    // makeFile with a count of 3 reads back as "xxx", so an unchanged read shows the blocking file
    // was neither replaced nor written.
    EXPECT_EQ(test::readFile(Edition::configHome() + "/autostart"), "xxx");
}

TEST(LoginItems, AnEntryThatCannotBeReadIsUnknown) {
    test::clearHome();
    // Something exists at the entry's path but cannot be read as an entry, which gives unknown
    // rather than notRegistered.
    test::makeFolder(LoginItems::entryPath()); // a folder in the entry's place
    EXPECT_EQ(LoginItems::status(), Status::unknown);
}

TEST(LoginItems, AFailedRemovalIsReportedAndLeavesTheEntry) {
    if (test::runningAsRoot()) GTEST_SKIP() << "root may remove from a read-only folder";
    test::clearHome();
    ASSERT_FALSE(LoginItems::registerApp(makeProgram(test::home() + "/bin/bramwick")));
    ::chmod((Edition::configHome() + "/autostart").c_str(), 0500);
    EXPECT_TRUE(LoginItems::unregisterApp());
    EXPECT_EQ(LoginItems::status(), Status::enabled);
    ::chmod((Edition::configHome() + "/autostart").c_str(), 0700);
}

// Turning off succeeds both when the autostart folder is missing and when a file stands in its
// place, since in neither case can an entry exist.
TEST(LoginItems, TurningOffWhereNoEntryCanBeIsNoFailure) {
    test::clearHome();
    EXPECT_FALSE(LoginItems::unregisterApp()) << "no folder at all";
    test::makeFile(Edition::configHome() + "/autostart", 10); // a file where the folder belongs
    EXPECT_EQ(LoginItems::status(), Status::notRegistered);
    EXPECT_FALSE(LoginItems::unregisterApp());
}

TEST(LoginItems, StatusWords) {
    EXPECT_EQ(LoginItems::statusWord(Status::notRegistered), "off");
    EXPECT_EQ(LoginItems::statusWord(Status::enabled), "enabled");
    EXPECT_EQ(LoginItems::statusWord(Status::unknown), "unknown");
}
