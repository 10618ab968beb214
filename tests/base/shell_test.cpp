// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/edition.h"
#include "base/ending.h"
#include "base/shell.h"
#include "support/fixture.h"

using namespace bramwick;

namespace {
// Lists the names in a folder that start with "bramwick-". A folder that cannot be opened gives an
// empty set.
std::set<std::string> logFiles(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (auto* e = ::readdir(dir))
            if (std::string_view(e->d_name).starts_with("bramwick-")) names.insert(e->d_name);
        ::closedir(dir);
    }
    return names;
}
} // namespace

// TMPDIR points at a fresh folder, so any file a run leaves behind shows up in logFiles.
TEST(Shell, CollectsOutputAndErrorsTogether) {
    std::string folder = test::makeTemporaryFolder("tmp");
    ::setenv("TMPDIR", folder.c_str(), 1);
    // Standard output and standard error come back in the order written, as one text.
    auto r = Shell::run({"sh", "-c", "printf a; printf b >&2"}, 10);
    // A run stopped at its limit reports status -1.
    auto stopped = Shell::run({"sleep", "5"}, 0.2);
    ::unsetenv("TMPDIR");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "ab");
    EXPECT_EQ(stopped.status, -1);
    EXPECT_TRUE(logFiles(folder).empty()) << "the output file of a run must be gone";
    test::removeTree(folder);
}

TEST(Shell, ReportsTheExitStatus) {
    EXPECT_EQ(Shell::run({"sh", "-c", "exit 3"}, 10).status, 3);
}

// The 1.9 s case shows that the message gives whole seconds cut down, not rounded: 1.9 reads "1
// seconds". Output written before the stop is kept, and the message follows on its own line.
TEST(Shell, StopsAtTheTimeLimit) {
    struct Case {
        double timeout;
        const char* line;
    } cases[] = {{1, "\nStopped after 1 seconds."}, {1.9, "\nStopped after 1 seconds."}};
    for (const auto& c : cases) {
        auto start = std::chrono::steady_clock::now();
        auto r = Shell::run({"sh", "-c", "echo started; sleep 30"}, c.timeout);
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.output, std::string("started\n") + c.line);
        EXPECT_LT(took, std::chrono::seconds(5));
    }
}

TEST(Shell, StopsAChildThatIgnoresTerminationAndItsChildren) {
    auto start = std::chrono::steady_clock::now();
    auto r = Shell::run({"sh", "-c", "trap '' TERM; sleep 30 & sleep 30"}, 0.5);
    EXPECT_EQ(r.status, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
}

// Quitting takes along what the program started: a command that ignores SIGTERM, and what it
// started in turn, is gone soon after the ending is asked for, however long its limit; and
// nothing starts after that.
TEST(Shell, AnEndingStopsACommandThatIgnoresTerminationAndStartsNoOther) {
    const std::string folder = test::makeTemporaryFolder("shell");
    const std::string pids = folder + "/pids";
    std::optional<Shell::Result> result;
    std::thread running([&] {
        // The shell writes its own pid and its background child's pid to a temporary name, then
        // renames the file, so the polling loop never reads a half-written file.
        result = Shell::run({"sh", "-c",
                             "trap '' TERM; sleep 300 & echo $$ $! > '" + pids + ".tmp'; mv '" +
                                 pids + ".tmp' '" + pids + "'; while :; do sleep 0.1; done"},
                            600);
    });
    // Polls every 10 ms, up to 500 times, giving the shell about 5 s to start.
    for (int waited = 0; !test::exists(pids) && waited < 500; ++waited)
        ::usleep(10'000);
    ASSERT_TRUE(test::exists(pids));
    pid_t shell = 0, sleeper = 0;
    std::sscanf(test::readFile(pids).c_str(), "%d %d", &shell, &sleeper);
    ASSERT_GT(shell, 0);
    ASSERT_GT(sleeper, 0);
    const auto asked = std::chrono::steady_clock::now();
    // The 600 s limit is far off, so only the ending can stop the command within the 4 s checked
    // below.
    Ending::request();
    running.join();
    const auto took = std::chrono::steady_clock::now() - asked;
    auto notStarted = Shell::run({"true"}, 10);
    // Cleared before any ASSERT can leave the test, so later tests can still start commands.
    Ending::clear();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, -1);
    EXPECT_TRUE(result->output.ends_with("\nStopped: Bramwick is quitting.")) << result->output;
    EXPECT_LT(took, std::chrono::seconds(4)) << "terminated, then killed after a short grace";
    EXPECT_TRUE(test::processEnded(shell)) << "the command outlived the ending";
    EXPECT_TRUE(test::processEnded(sleeper)) << "what it started outlived it";
    EXPECT_EQ(notStarted.status, -1);
    EXPECT_EQ(notStarted.output, "Not started: Bramwick is quitting.");
    test::removeTree(folder);
}

// A command that became root (as one started through pkexec does) cannot be stopped by the
// user's program: the call still returns soon after its limit, and says the command still runs.
TEST(Shell, ACommandThatCannotBeStoppedDoesNotHoldTheCallPastItsLimit) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "making a command of another user needs root";
    std::string folder = test::makeTemporaryFolder("shell");
    std::string python = folder + "/python-as-root";
    // The copy needs a folder that other users can enter, and the set-user-id bit (04755) on a
    // root-owned file. Any failure skips the test.
    if (std::system(("cp /usr/bin/python3 '" + python + "'").c_str()) != 0 ||
        ::chmod(folder.c_str(), 0755) != 0 || ::chmod(python.c_str(), 04755) != 0)
        GTEST_SKIP() << "no python3 to make such a command of";
    pid_t child = ::fork();
    if (child == 0) {
        // The child drops to user and group 65534. Exit code 77 tells the parent to skip.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
        auto start = std::chrono::steady_clock::now();
        // The script regains root through set-user-id, prints, and then sleeps 12 s against a 1 s
        // limit.
        auto r = Shell::run({python, "-c",
                             "import os, time\nos.setresuid(0, 0, 0)\nprint('root', flush=True)\n"
                             "time.sleep(12)"},
                            1);
        auto took = std::chrono::steady_clock::now() - start;
        // If "root" is not printed first, the file system ignored set-user-id, so the test cannot
        // be made.
        if (r.output.find("root") != 0) ::_exit(77); // the folder does not honour set-user-id
        // took under 8 s, against the 12 s sleep, shows the call stopped waiting once the command
        // could not be stopped.
        bool ok = r.status == -1 &&
                  r.output ==
                      "root\n\nStill running after 1 seconds as another user, who alone can "
                      "stop it." &&
                  took < std::chrono::seconds(8);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    test::removeTree(folder);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no command of another user could be made here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Runs in a forked child so the SIGCHLD handler and its count stay out of the test process.
TEST(Shell, AMissingProgramIsNotStartedAndEndsAsEnvWould) {
    // In a child process, whose signal count is its own: no command may be started for a tool
    // that is not installed (every scan asked for one of the other system's tools).
    pid_t child = ::fork();
    if (child == 0) {
        // The handler counts each SIGCHLD the child receives, that is, each process it started
        // that ended.
        static volatile sig_atomic_t children = 0;
        ::signal(SIGCHLD, [](int) { children = children + 1; });
        auto missing = Shell::run({"bramwick-no-such-tool", "--version"}, 10);
        auto path = Shell::run({"/nowhere/bramwick-no-such-tool"}, 10);
        bool said = missing.status == 127 && path.status == 127 &&
                    missing.output.find("'bramwick-no-such-tool': No such file or directory") !=
                        std::string::npos;
        // Neither run of a missing tool may have started a process, so the count must still be
        // zero here.
        bool started = children != 0;
        // A run of true that raises the count proves the counting works, so the zero above means
        // something.
        bool found = Shell::run({"true"}, 10).status == 0 && children != 0;
        ::_exit(started ? 2 : !said ? 1 : found ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: not said as env says it; 2: a command was started; 3: an installed tool was not";
}

TEST(Shell, AProgramKilledInTheMiddleOfARunLeavesNoFileBehind) {
    std::string folder = test::makeTemporaryFolder("tmp");
    std::string pids = test::makeTemporaryFolder("pids");
    pid_t child = ::fork();
    // TMPDIR is set only in the child, which runs Shell::run and is then killed.
    if (child == 0) {
        ::setenv("TMPDIR", folder.c_str(), 1);
        // exec makes sleep keep the pid the shell wrote.
        Shell::run({"sh", "-c", "echo $$ > " + pids + "/command; exec sleep 30"}, 60);
        ::_exit(0);
    }
    // Killed outright while the command runs, as SIGTERM ends a command-line mode.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!test::exists(pids + "/command") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The extra 50 ms lets the exec happen before the kill.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::string command = test::readFile(pids + "/command");
    // A negative pid sends SIGKILL to the process group with that id, clearing away the command,
    // which outlives the killed child.
    if (!command.empty()) ::kill(-std::stoi(command), SIGKILL);
    EXPECT_FALSE(command.empty());
    // SIGKILL leaves the killed process no chance to clean up, so the output file must already be
    // gone from the folder.
    EXPECT_TRUE(logFiles(folder).empty()) << "the output file of a killed run must be gone";
    test::removeTree(folder);
    test::removeTree(pids);
}

TEST(Shell, StandardInputIsEmpty) {
    // cat reaches end of input at once. If standard input were left open, cat would block until
    // the 10 s limit.
    auto r = Shell::run({"sh", "-c", "cat; echo done"}, 10);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "done\n");
}

TEST(Shell, FixedSearchPathAndVariables) {
    ::setenv("PATH", "/nowhere", 1);
    auto r =
        Shell::run({"sh", "-c", "echo $PATH $HOMEBREW_NO_AUTO_UPDATE $HOMEBREW_NO_ENV_HINTS"}, 10);
    ::setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);
    EXPECT_EQ(r.output, std::string(Shell::searchPath) + " 1 1\n");
}

TEST(Shell, InvalidUtf8IsRepairedNotDropped) {
    // The byte 0xFF cannot start a UTF-8 sequence and comes back as U+FFFD, keeping the text
    // before it.
    auto r = Shell::run({"printf", "ok\\377"}, 10);
    EXPECT_EQ(r.output, "ok\uFFFD");
}

TEST(Shell, ArgumentsAreNotInterpreted) {
    // The arguments reach printf as they are, with no shell to expand $HOME or run the rm.
    auto r = Shell::run({"printf", "%s", "$HOME; rm -rf *"}, 10);
    EXPECT_EQ(r.output, "$HOME; rm -rf *");
}

TEST(Shell, ARunawayWriterIsStoppedBeforeItFillsTheDisk) {
    std::string folder = test::makeTemporaryFolder("tmp");
    test::EnvironmentChange tmp("TMPDIR", folder);
    auto start = std::chrono::steady_clock::now();
    // yes writes without end. The stop must come from the output limit, well before the 120 s time
    // limit.
    auto r = Shell::run({"yes"}, 120);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(r.status, -1);
    std::string line = "\nStopped after writing more than 64 MB.";
    // The kept output is at most Shell::outputLimit plus the closing message.
    EXPECT_LE(r.output.size(), Shell::outputLimit + line.size());
    EXPECT_TRUE(r.output.ends_with(line)) << r.output.substr(r.output.size() - 100);
    EXPECT_TRUE(r.output.starts_with("y\ny\n"));
    EXPECT_TRUE(logFiles(folder).empty());
    test::removeTree(folder);
}

TEST(Shell, AStatusThatCannotBeReadIsAFailureUntilChildSignalsAreReset) {
    // A launcher that left SIGCHLD ignored: the system reaps every child itself. In a child
    // process, so the change dies with it.
    pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGCHLD, SIG_IGN);
        auto succeeded = Shell::run({"true"}, 10);
        auto failed = Shell::run({"false"}, 10);
        // Both true and false must then report a non-zero status, and the output must say the
        // status could not be read.
        bool unknown = succeeded.status != 0 && failed.status != 0 &&
                       succeeded.output.find("could not be read") != std::string::npos;
        // After the reset, statuses are read again: true gives 0 and false gives 1.
        Shell::resetChildSignal();
        bool read = Shell::run({"true"}, 10).status == 0 && Shell::run({"false"}, 10).status == 1;
        ::_exit(unknown ? (read ? 0 : 2) : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: an unread status passed for success; 2: not reset";
}

TEST(Shell, InputOfAnySizeReachesTheCommand) {
    // Far more than one argument may carry.
    std::string input(1'000'000, 'x');
    // A million bytes go in on standard input. find is used because wc may pad its count with
    // spaces.
    auto r = Shell::runWithInput({"wc", "-c"}, 10, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("1000000"), std::string::npos) << r.output;
}
