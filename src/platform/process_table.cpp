// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process_table.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/unique_fd.h"
#include "platform/files.h"

namespace bramwick::ProcessTable {

namespace {

// The start time: field 22 of /proc/<pid>/stat, counted after the command name in parentheses
// (which may itself hold spaces and parentheses, hence the last ')').
std::optional<unsigned long long> startTime(std::string_view stat) {
    // The command name may hold spaces and parentheses, so fields are counted only after the last
    // ')'. For "12 (a b) S 1 …", the rest is " S 1 …", and field 3 is the state "S".
    std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    // Each pass skips a run of spaces and takes one word. Only field 22 is parsed, and it must be
    // digits to its very end, so a sign or a trailing newline rejects it.
    for (int field = 3; field <= 22; ++field) {
        std::size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(begin);
        std::size_t end = rest.find(' ');
        std::string_view word = rest.substr(0, end);
        if (field == 22) {
            unsigned long long value = 0;
            auto [last, error] = std::from_chars(word.data(), word.data() + word.size(), value);
            if (error != std::errc{} || last != word.data() + word.size()) return std::nullopt;
            return value;
        }
        // No space after a field before the 22nd means the line ended too early.
        if (end == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

// Called through syscall(2) with the kernel's number. Where the headers lack that number, it fails
// with ENOSYS, and the caller then signals through kill(2).
int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// A null siginfo and flags 0 make this behave like kill(2), aimed at the pinned process.
int sendThroughPidfd(int pidfd, int signal) {
#ifdef SYS_pidfd_send_signal
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
#else
    (void)pidfd;
    (void)signal;
    errno = ENOSYS;
    return -1;
#endif
}

// Reads errno, so it must run straight after the call whose result it is given. ESRCH means the
// process ended in the meantime.
SignalOutcome outcomeOf(int result) {
    if (result == 0) return {SignalOutcome::Kind::sent, {}};
    if (errno == ESRCH) return {SignalOutcome::Kind::gone, {}};
    return {SignalOutcome::Kind::refused, std::strerror(errno)};
}

} // namespace

std::optional<Identity> identity(pid_t pid, const std::string& root) {
    if (pid <= 0) return std::nullopt;
    std::string folder = root + "/proc/" + std::to_string(pid);
    auto stat = Files::read(folder + "/stat");
    if (!stat) return std::nullopt;
    auto start = startTime(*stat);
    if (!start) return std::nullopt;
    auto commandLine = Files::read(folder + "/cmdline");
    if (!commandLine) return std::nullopt;
    return Identity{*start, std::move(*commandLine)};
}

// readlink(2) writes no terminating NUL and reports the bytes it stored. A result that fills the
// whole buffer may be cut, so it yields "" rather than a partial path.
std::string executableIn(const std::string& processFolder) {
    std::string target(4096, '\0');
    ssize_t n = ::readlink((processFolder + "/exe").c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return {};
    target.resize(static_cast<std::size_t>(n));
    constexpr std::string_view replaced = " (deleted)";
    // "/usr/bin/foo (deleted)" becomes "/usr/bin/foo".
    if (target.ends_with(replaced)) target.resize(target.size() - replaced.size());
    return target;
}

std::optional<std::string> executable(pid_t pid, std::string_view kernelName,
                                      const std::string& root) {
    if (pid <= 0) return std::nullopt;
    std::string folder = root + "/proc/" + std::to_string(pid);
    auto name = Files::read(folder + "/comm");
    if (!name) return std::nullopt;
    if (name->ends_with('\n')) name->pop_back();
    // A different kernel name means the pid now belongs to a process other than the one listed.
    if (*name != kernelName) return std::nullopt;
    if (std::string path = executableIn(folder); !path.empty()) return path;
    // The kernel keeps 15 characters of the name; a shorter one is whole. A command line can
    // be rewritten at will ("sshd: user@pts/0"), so its first word only counts when it carries
    // on from the cut name.
    constexpr std::size_t cutLength = 15;
    // With a kernel name of "gnome-text-edit" (15 characters) and a command line of
    // "/usr/bin/gnome-text-editor", the file "gnome-text-editor" is longer and starts with the
    // name, so the whole path is returned.
    if (name->size() == cutLength) {
        if (auto commandLine = Files::read(folder + "/cmdline")) {
            std::string_view word(*commandLine);
            // The first argument is cut again at a space, since a rewritten command line may put
            // everything in one argument.
            word = word.substr(0, word.find('\0'));
            word = word.substr(0, word.find(' '));
            // With no '/', rfind gives npos, and npos + 1 is 0, so the word is taken whole.
            std::string_view file = word.substr(word.rfind('/') + 1);
            if (file.size() > name->size() && file.starts_with(*name))
                return std::string(word.starts_with('/') ? word : file);
        }
    }
    return name;
}

// The order is what keeps the signal on target: the pidfd is opened first, then the identity is
// compared. If the pid is reused after pinning, the identity differs, or the pidfd's signal fails
// with ESRCH and is reported as gone.
SignalOutcome signalIfUnchanged(pid_t pid, const Identity& expected, int signal) {
    if (pid <= 0) return {SignalOutcome::Kind::gone, {}};
    UniqueFd pidfd(openPidfd(pid));
    // Other failures, such as ENOSYS, fall through to the comparison and kill(2).
    if (!pidfd && errno == ESRCH) return {SignalOutcome::Kind::gone, {}};
    // A process that can no longer be read gives none, which never equals `expected`.
    if (identity(pid) != expected) return {SignalOutcome::Kind::gone, {}};
    if (!pidfd) return outcomeOf(::kill(pid, signal)); // kernels without pidfd: check, then kill
    return outcomeOf(sendThroughPidfd(pidfd.get(), signal));
}

} // namespace bramwick::ProcessTable
