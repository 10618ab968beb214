// SPDX-License-Identifier: GPL-3.0-or-later
// What every test binary shares: a temporary home folder that stands in for the user's
// (BRAMWICK_HOME is set before any test runs, so no test touches the real home, settings or
// Trash), and small helpers to build fixture trees in it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bramwick::test {

// The temporary home of this test binary.
const std::string& home();
// Empties the temporary home, keeping the folder.
void clearHome();

// Creates the parent folders and a file of `bytes` bytes (each a non-zero byte, so the file
// really takes that room on disk). Returns the path.
std::string makeFile(const std::string& path, std::size_t bytes, char fill = 'x');
std::string makeFolder(const std::string& path);
void makeLink(const std::string& target, const std::string& link);
std::string readFile(const std::string& path);
bool exists(const std::string& path); // without following a final link

// A fresh empty folder under the system's temporary folder, removed by `removeTree`.
std::string makeTemporaryFolder(const std::string& hint = "fixture");
void removeTree(const std::string& path);
// The same on another file system than the home's (/dev/shm), for what crosses drives; empty when
// there is none, and the test is then skipped.
std::string makeFolderOnAnotherDrive(const std::string& hint);

bool runningAsRoot();
// Whether a process has ended, or does within a second: gone, or a zombie that whoever adopted
// it has not reaped yet.
bool processEnded(int pid);

// The platform a window test's application is made on, given to it as "-platform": while the
// tests run off screen (QT_QPA_PLATFORM=offscreen, as ctest runs them), the offscreen plugin with
// one screen of 1280 x 720, the small laptop screen windows and sheets must fit (the plugin's
// own is 800 x 600), or of the size BRAMWICK_TEST_SCREEN names ("1366x768"); otherwise none,
// and the platform the environment names is used.
std::optional<std::string> smallScreenPlatform();

// Sets an environment variable for as long as it lives, then puts back what was there, so a
// test that changes the search path leaves the next test in the same process unharmed.
class EnvironmentChange {
  public:
    EnvironmentChange(const std::string& name, const std::string& value);
    ~EnvironmentChange();
    EnvironmentChange(const EnvironmentChange&) = delete;
    EnvironmentChange& operator=(const EnvironmentChange&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// Runs the built program with arguments and extra environment ("NAME=value" entries);
// returns its exit status and standard output.
struct ProgramRun {
    int status = -1;
    std::string output;
};
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {});

// A part of a test that must run in a process of its own, started afresh from this test binary:
// one whose home must be fixed before anything reads it, or one to be killed midway (a fork of
// the test process would share its thread pool's state). Declared at namespace scope with a
// name; started with startRole or runRole, it runs in a process that does nothing else, under
// the BRAMWICK_HOME it is given (the test's own by default), and what it returns is that
// process's exit status.
class Role {
  public:
    using Body = std::function<int(const std::vector<std::string>& arguments)>;
    Role(const std::string& name, Body body);
};

// A role started in a process of its own, its standard input written through `input` and its
// standard output read through `output`; the caller closes both.
struct StartedRole {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};
StartedRole startRole(const std::string& name, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {});
// Runs a role to its end: its exit status and standard output.
ProgramRun runRole(const std::string& name, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {});

} // namespace bramwick::test
