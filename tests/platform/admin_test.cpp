// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/admin.h"

using namespace bramwick;

// Checks that an administrator command is quoted and run through pkexec as one `/bin/sh -c`
// string, using an injected runner that records its arguments, that quoted paths come back
// unchanged through a real shell, and how failure results turn into messages.
TEST(Admin, RunsOneShellCommandThroughPkexec) {
    std::vector<std::string> seen;
    auto fake = [&](const std::vector<std::string>& arguments, double) {
        seen = arguments;
        return Shell::Result{0, ""};
    };
    // A single quote closes the quote, adds an escaped quote and reopens it, giving '\'' as the
    // expected string shows. Double quotes and backslashes pass through unchanged inside single
    // quotes.
    auto command = "/bin/rm -rf " + Admin::quote("/tmp/it's") + " " + Admin::quote("/tmp/a\"b\\c");
    Admin::run(command, 300, fake);
    EXPECT_EQ(seen, (std::vector<std::string>{"pkexec", "/bin/sh", "-c",
                                              "/bin/rm -rf '/tmp/it'\\''s' '/tmp/a\"b\\c'"}));
}

TEST(Admin, QuotedPathsSurviveTheShell) {
    for (std::string path : {"plain", "it's", "a\"b\\c", "$(touch x) `y` *", "new\nline"}) {
        // printf %s prints the argument unchanged, so any expansion, globbing or lost newline
        // would alter the output.
        auto r = Shell::run({"sh", "-c", "printf %s " + Admin::quote(path)}, 10);
        EXPECT_EQ(r.output, path);
    }
}

TEST(Admin, FailureReasons) {
    EXPECT_EQ(Admin::failureReason({127, "/usr/bin/env: 'pkexec': No such file or directory\n"}),
              "Administrator rights are not available: pkexec is not installed.");
    // Status 126 with no output becomes the password message; with output, the output itself,
    // trimmed.
    EXPECT_EQ(Admin::failureReason({126, ""}), "The administrator password was not given.");
    EXPECT_EQ(
        Admin::failureReason({126, "Error executing command as another user: Not authorized\n"}),
        "Error executing command as another user: Not authorized");
    // Any other status gives the trimmed output.
    EXPECT_EQ(Admin::failureReason({1, "  rm: cannot remove 'x': Device busy\n"}),
              "rm: cannot remove 'x': Device busy");
}
