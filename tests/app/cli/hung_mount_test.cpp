// SPDX-License-Identifier: GPL-3.0-or-later
// The program over a machine where a network or FUSE file system has stopped answering: every
// run still ends, says which drive did not answer, and ends at once when asked to.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/hung_mount.h"

extern char** environ;

using namespace bramwick;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
    pid_t pid = -1;
    int output = -1;
};

Run start(const std::vector<std::string>& arguments) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return {};
    std::vector<std::string> argv{BRAMWICK_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (auto& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    pid_t pid = -1;
    ::posix_spawn(&pid, BRAMWICK_BINARY, &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    return {pid, pipe[0]};
}

// Waits for the run's end for at most `limit`: its output and status, or none when it has not
// ended. A run stuck in the kernel is left as it is; the hung file system's going releases it.
std::optional<std::pair<int, std::string>> finish(Run run, Clock::duration limit) {
    std::string output;
    auto until = Clock::now() + limit;
    for (bool open = true; open;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{run.output, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        ssize_t n = ::read(run.output, buffer, sizeof buffer);
        if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
        open = n > 0;
    }
    ::close(run.output);
    int status = 0;
    // The output closes as the process ends; the kernel may take a moment to let it go.
    while (::waitpid(run.pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), output};
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// In a process of its own with a mount namespace of its own: three FUSE file systems that do not
// answer, one away from every category's folders, one inside an item of ~/.cache and one that is
// an item of ~/.cache itself. Says, a line each, how every run ended and how long it took, then
// what it printed.
test::Role hungMounts("hung-mounts", [](const std::vector<std::string>&) -> int {
    if (!test::enterPrivateMounts()) return 77;
    const std::string home = test::home();
    test::makeFile(home + "/.cache/tool/data.bin", 100'000);
    test::makeFile(home + "/.local/share/Trash/files/old.txt", 5'000);
    test::HungMount far(home + "/mnt/nas");
    test::HungMount inside(home + "/.cache/tool/nas");
    test::HungMount item(home + "/.cache/nas");
    if (!far.mounted() || !inside.mounted() || !item.mounted()) return 78;
    std::ostringstream said;
    std::string printed;
    for (const auto& mode : std::vector<std::vector<std::string>>{
             {"--scan", "trash"}, {"--scan", "dot-cache"}, {"--report"}}) {
        auto began = Clock::now();
        auto ended = finish(start(mode), std::chrono::seconds(20));
        said << mode.back() << ": "
             << (ended ? fmt::format("status {} after {:.1f} s", ended->first, secondsSince(began))
                       : "did not end")
             << "\n";
        if (ended) printed += ended->second;
    }
    // Asked to end in the middle of its look at the drives.
    Run run = start({"--scan", "trash"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto asked = Clock::now();
    ::kill(run.pid, SIGTERM);
    auto ended = finish(run, std::chrono::seconds(10));
    said << "SIGTERM: "
         << (ended ? fmt::format("ended after {:.1f} s", secondsSince(asked)) : "did not end")
         << "\n";
    std::fputs((said.str() + "---\n" + printed).c_str(), stdout);
    return 0;
});

} // namespace

TEST(HungMount, EveryRunEndsAndSaysWhichDriveDidNotAnswer) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    std::string home = test::makeTemporaryFolder("hung-home");
    auto run = test::runRole("hung-mounts", {}, {"BRAMWICK_HOME=" + home});
    test::removeTree(home);
    if (run.status == 77) GTEST_SKIP() << "no private mount namespace here";
    if (run.status == 78) GTEST_SKIP() << "no FUSE here (/dev/fuse)";
    ASSERT_EQ(run.status, 0) << run.output;
    auto cut = run.output.find("---\n");
    ASSERT_NE(cut, std::string::npos) << run.output;
    std::string said = run.output.substr(0, cut), printed = run.output.substr(cut + 4);
    std::cout << said;
    // Each run waits about 2 s for the drives, all of them at once.
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
        double seconds = 99;
        if (line.starts_with("SIGTERM: ended after "))
            std::sscanf(line.c_str(), "SIGTERM: ended after %lf", &seconds);
        else if (auto at = line.find("status 0 after "); at != std::string::npos)
            std::sscanf(line.c_str() + at, "status 0 after %lf", &seconds);
        EXPECT_LT(seconds, line.starts_with("SIGTERM") ? 3 : 8) << line;
    }
    // The drive that did not answer has its row in the Trash; the Trash of the home is measured.
    EXPECT_NE(printed.find("~/mnt/nas\n             The drive at ~/mnt/nas did not answer; its "
                           "Trash was not measured\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find(" old.txt\n"), std::string::npos) << printed;
    // In ~/.cache the item that holds a mount counts only its own files and names the mount;
    // the mount that is an item of its own is no item.
    EXPECT_NE(printed.find(" tool\n             ~/.cache/tool/nas is another mounted file system: "
                           "not counted, and a clean leaves it as it is\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find(" nas\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Command-Line Tool Cache"), std::string::npos) << printed;
}
