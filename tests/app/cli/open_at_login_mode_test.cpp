// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/desktop_entry.h"
#include "support/fixture.h"

using namespace bramwick;

TEST(OpenAtLoginMode, WritesRemovesAndReportsTheAutostartEntry) {
    std::string home = test::makeTemporaryFolder("login");
    std::string entry = home + "/.config/autostart/app.bramwick.Bramwick.desktop";
    auto run = [&](std::vector<std::string> arguments) {
        // Each call is prefixed with --open-at-login.
        arguments.insert(arguments.begin(), "--open-at-login");
        return test::runProgram(BRAMWICK_BINARY, arguments, {"BRAMWICK_HOME=" + home});
    };

    // With no argument the state is reported. A missing ~/.config shows the query created nothing.
    auto status = run({});
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.output, "Open at login: off\n");
    EXPECT_FALSE(test::exists(home + "/.config")) << "a status query writes nothing";

    auto on = run({"on"});
    EXPECT_EQ(on.status, 0);
    EXPECT_EQ(on.output, "Open at login: enabled\n");
    // Exec must hold the program path alone with no arguments, and that file must have the same
    // bytes as the binary under test.
    auto keys = DesktopEntry::mainGroup(test::readFile(entry));
    EXPECT_EQ(DesktopEntry::execArguments(keys["Exec"]),
              std::vector<std::string>{DesktopEntry::program(keys["Exec"])});
    EXPECT_EQ(test::readFile(DesktopEntry::program(keys["Exec"])), test::readFile(BRAMWICK_BINARY))
        << "the entry starts this program";

    // Each of these, whatever its case or form, succeeds and reports enabled.
    for (const char* other : {"Status", "--window", "ON"}) {
        auto report = run({other});
        EXPECT_EQ(report.status, 0) << other;
        EXPECT_EQ(report.output, "Open at login: enabled\n") << other;
    }

    // Turning off deletes the entry. Doing it again is still a success with the same report.
    auto off = run({"off"});
    EXPECT_EQ(off.status, 0);
    EXPECT_EQ(off.output, "Open at login: off\n");
    EXPECT_FALSE(test::exists(entry));
    EXPECT_EQ(run({"off"}).output, "Open at login: off\n") << "turning off twice succeeds";
    test::removeTree(home);
}

TEST(OpenAtLoginMode, AFailedRegistrationSaysWhyWithStatusOne) {
    std::string home = test::makeTemporaryFolder("login");
    // A one-byte file where the folder belongs makes creating the entry fail.
    test::makeFile(home + "/.config/autostart", 1); // a file where the folder belongs
    auto on =
        test::runProgram(BRAMWICK_BINARY, {"--open-at-login", "on"}, {"BRAMWICK_HOME=" + home});
    EXPECT_EQ(on.status, 1);
    EXPECT_TRUE(on.output.starts_with("Could not turn open at login on: ")) << on.output;
    // On failure no "Open at login:" line is printed, only the reason, with status 1.
    EXPECT_EQ(on.output.find("Open at login:"), std::string::npos) << on.output;
    // The failed attempt leaves the state off, and the query itself still succeeds.
    auto status =
        test::runProgram(BRAMWICK_BINARY, {"--open-at-login", "status"}, {"BRAMWICK_HOME=" + home});
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.output, "Open at login: off\n");
    test::removeTree(home);
}
