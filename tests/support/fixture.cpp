// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fixture.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, copied by startRole so a role inherits it.
extern char** environ;

#include <gtest/gtest.h>

#include "base/edition.h"
#include "platform/drive_probe.h"

namespace fs = std::filesystem;

namespace bramwick::test {

namespace {
// A function-local static, set by main before any test runs, or from BRAMWICK_HOME in a role;
// home() returns it empty until then.
std::string& homeStorage() {
    static std::string path;
    return path;
}
} // namespace

const std::string& home() {
    return homeStorage();
}

// Removes everything inside home but keeps the folder itself; errors are ignored, and a missing
// home yields no entries.
void clearHome() {
    std::error_code error;
    for (auto& entry : fs::directory_iterator(home(), error))
        fs::remove_all(entry.path(), error);
}

std::string makeFolder(const std::string& path) {
    fs::create_directories(path);
    return path;
}

// Writes in blocks of at most 1 MiB: 2.5 MiB goes as 1 MiB, 1 MiB and 0.5 MiB, and zero bytes
// leaves an empty file; parent folders are created first.
std::string makeFile(const std::string& path, std::size_t bytes, char fill) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block(std::min<std::size_t>(bytes, 1 << 20), fill);
    for (std::size_t left = bytes; left > 0;) {
        std::size_t n = std::min(left, block.size());
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    return path;
}

// The target is stored as given, so a relative one resolves from the link's folder; create_symlink
// throws if link already exists.
void makeLink(const std::string& target, const std::string& link) {
    fs::create_directories(fs::path(link).parent_path());
    fs::create_symlink(target, link);
}

// A file that cannot be opened gives an empty string, which processEnded relies on once the /proc
// entry is gone.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// symlink_status, so a link whose target is missing still counts as existing.
bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// mkdtemp replaces the six X's in place and creates the folder; a failure throws rather than
// returning an unusable path.
std::string makeTemporaryFolder(const std::string& hint) {
    std::string pattern =
        (fs::temp_directory_path() / ("bramwick-test-" + hint + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Only under the offscreen platform: it returns a platform string naming a config file that
// describes one screen.
std::optional<std::string> smallScreenPlatform() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) != "offscreen") return std::nullopt;
    // Read once, as the application is made; removed as the test binary ends.
    struct Config {
        // Named by process id so test binaries running side by side write separate files.
        std::string path = (fs::temp_directory_path() /
                            ("bramwick-test-screen-" + std::to_string(::getpid()) + ".json"))
                               .string();
        ~Config() { ::unlink(path.c_str()); }
    };
    static const Config config;
    // A test that runs itself again on another screen names its size ("1366x768").
    int width = 1280, height = 720;
    if (const char* size = std::getenv("BRAMWICK_TEST_SCREEN"))
        if (std::sscanf(size, "%dx%d", &width, &height) != 2) width = 1280, height = 720;
    std::ofstream(config.path) << R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": )"
                               << width << R"(, "height": )" << height
                               << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    return "offscreen:configfile=" + config.path;
}

std::string makeFolderOnAnotherDrive(const std::string& hint) {
    struct stat shm {
    }, here{};
    // An empty result means /dev/shm is on the same device as home or could not be examined, and
    // the caller cannot test a move across drives.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(home().c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev)
        return {};
    std::string pattern = "/dev/shm/bramwick-test-" + hint + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

void removeTree(const std::string& path) {
    std::error_code error;
    fs::remove_all(path, error);
}

bool runningAsRoot() {
    return ::geteuid() == 0;
}

// Ended means the process is gone or a zombie not yet reaped; it is polled every 10 ms up to 100
// times, about one second, then checked once more.
bool processEnded(int pid) {
    auto ended = [pid] {
        // Only ESRCH means no such process; a kill refused for another reason counts as still
        // running.
        if (::kill(pid, 0) != 0) return errno == ESRCH;
        const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        // The state follows the last ')', since the command name inside the parentheses may itself
        // hold ')' or spaces.
        const auto close = stat.rfind(')');
        return close != std::string::npos && stat.substr(close + 1, 3) == " Z ";
    };
    // A kill takes effect when the process next runs: on a loaded machine, a moment later.
    for (int waited = 0; waited < 100; ++waited) {
        if (ended()) return true;
        ::usleep(10'000);
    }
    return ended();
}

EnvironmentChange::EnvironmentChange(const std::string& name, const std::string& value)
    : name_(name) {
    // The old value is kept only if the variable was set, so the destructor removes a variable
    // that did not exist rather than leaving it empty.
    if (const char* old = std::getenv(name.c_str())) old_ = old;
    ::setenv(name.c_str(), value.c_str(), 1);
}

EnvironmentChange::~EnvironmentChange() {
    if (old_)
        ::setenv(name_.c_str(), old_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
    int pipefd[2];
    // A failed pipe returns an empty run without starting anything.
    if (::pipe(pipefd) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipefd[1], 1);
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        // Each "NAME=value" entry is added to the environment inherited from the test; only stdout
        // goes to the pipe, stderr still reaches the test's own.
        for (const auto& entry : environment)
            ::putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    ProgramRun run;
    char buffer[4096];
    ssize_t n;
    // The parent's write end is closed first, so read returns 0 once the child's output closes;
    // all output is read before waiting, so a full pipe cannot stall the child.
    while ((n = ::read(pipefd[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A process ended by a signal reports -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

namespace {

constexpr const char* roleVariable = "BRAMWICK_TEST_ROLE";

// Role objects defined at namespace scope fill this before main; emplace keeps the first body for
// a name and ignores later duplicates.
std::map<std::string, Role::Body>& roles() {
    static std::map<std::string, Role::Body> all;
    return all;
}

// Empty if /proc/self/exe cannot be read.
std::string thisProgram() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).string();
}

} // namespace

Role::Role(const std::string& name, Body body) {
    roles().emplace(name, std::move(body));
}

StartedRole startRole(const std::string& name, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
    // The environment is made before the new process starts: the test may run threads.
    std::map<std::string, std::string> variables;
    // Inherited variables come first, the given entries override them, and the role name is set
    // last so nothing replaces it; entries without '=' are dropped.
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        auto equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& entry : environment) {
        auto equals = entry.find('=');
        if (equals != std::string::npos)
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    variables[roleVariable] = name;
    std::vector<std::string> texts;
    for (const auto& [key, value] : variables)
        texts.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& text : texts)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = thisProgram();
    std::vector<char*> argv{program.data()};
    // argv needs non-const char*, so the arguments are copied; texts, copies and program outlive
    // posix_spawn.
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    StartedRole started;
    int in[2], out[2];
    // O_CLOEXEC keeps these ends out of the child; the dup2 actions give it clean copies as stdin
    // and stdout only.
    if (::pipe2(in, O_CLOEXEC) != 0) return started;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return started;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
        started.pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The child's ends are closed in the parent either way so EOF is seen; on a failed spawn the
    // other two are closed too and started holds no descriptors.
    if (started.pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
    } else {
        started.input = in[1];
        started.output = out[0];
    }
    return started;
}

ProgramRun runRole(const std::string& name, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment) {
    ProgramRun run;
    StartedRole started = startRole(name, arguments, environment);
    if (started.pid < 0) return run;
    ::close(started.input);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(started.output, buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<std::size_t>(n));
    ::close(started.output);
    int status = 0;
    ::waitpid(started.pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace bramwick::test

// Every test binary runs with its own temporary home, set before anything reads it; a role
// (bramwick::test::Role) runs alone, under the home it was given.
int main(int argc, char** argv) {
    // The program's look at a drive that may not answer runs this very binary again.
    if (auto status = bramwick::DriveProbe::serveIfAsked(argc, argv)) return *status;
    // A child started by startRole finds its name here and runs that body instead of the tests.
    if (const char* role = std::getenv(bramwick::test::roleVariable)) {
        auto found = bramwick::test::roles().find(role);
        const char* home = std::getenv("BRAMWICK_HOME");
        // An unknown role or a missing BRAMWICK_HOME ends with 125 before anything runs.
        if (found == bramwick::test::roles().end() || !home) return 125;
        bramwick::test::homeStorage() = home;
        bramwick::Edition::standInForHome();
        // The arguments exclude the program's own name.
        std::vector<std::string> arguments(argv + 1, argv + argc);
        return found->second(arguments);
    }
    std::string folder = bramwick::test::makeTemporaryFolder("home");
    // A canonical path, so paths built by tests and paths found by walks agree.
    folder = fs::canonical(folder).string();
    // Stored and exported before anything reads it, so the tests, the program's code and any role
    // started later share one home.
    bramwick::test::homeStorage() = folder;
    ::setenv("BRAMWICK_HOME", folder.c_str(), 1);
    // As the program does at start: what Qt and the other libraries write lands here too.
    bramwick::Edition::standInForHome();
    // No test reaches the desktop's own session bus, where a notice would pop up on the
    // developer's screen: a test that needs a bus starts one of its own (support/private_bus.h).
    const std::string noBus = "unix:path=" + folder + "/no-session-bus";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", noBus.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    // The whole home, with whatever the tests left in it, is removed after the tests run.
    bramwick::test::removeTree(folder);
    return result;
}
