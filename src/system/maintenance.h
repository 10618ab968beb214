// SPDX-License-Identifier: GPL-3.0-or-later
// The maintenance tasks offered beside cleaning, each carried out with this system's own tools
// and offered only where its tool is installed and has something to act on, the actions
// deliberately not offered, and the runner that carries a task out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/shell.h"
#include "platform/running_apps.h"

namespace bramwick {

struct MaintenanceTask {
    std::string id;
    std::string name;
    std::string detail;
    std::string cost; // empty for the rows with nothing to run
    std::string symbol;
    bool needsPassword = false; // its commands run together behind one administrator prompt
    // Whether the task applies here (its tool exists, its service runs); a few file tests, cheap.
    std::function<bool()> isAvailable;
    // One line on what running it would achieve now; may read folders and run tools.
    std::function<std::optional<std::string>()> measure;
    // The argument vectors to run, in order, taken when called; empty for information rows.
    std::function<std::vector<std::vector<std::string>>()> commands;
};

namespace Maintenance {

// What the tasks look at. The defaults are the running system; tests give a fixture tree and
// folders of fake tools.
struct Probes {
    // Put before every system path that is read (/proc, /run, /etc, /sys, /var, /.snapshots):
    // "" reads the running system. The commands themselves always name the real paths.
    std::string root;
    // Where the tools are looked for, as a PATH lists folders.
    std::string searchPath = Shell::searchPath;
    Shell::Runner runner = Shell::run;
    std::function<std::vector<RunningApplication>()> applications = [] {
        return RunningApplications::system().list();
    };
};

struct Retired {
    std::string name;
    std::string why;
};

struct Result {
    bool succeeded = false; // every command ran and ended with status 0
    std::string output;     // what the commands printed, or why nothing ran
    bool operator==(const Result&) const = default;
};

// The nine tasks in display order: "malware", "memory-purge", "logs", "snapshots", "dns",
// "launch-services", "mail-index", "spotlight", "verify-disk". Each reads the system when it
// is asked, so one table stays true as tools come and go.
std::vector<MaintenanceTask> all(const Probes& probes = {});
// The four actions not offered, with the reason shown for each.
std::vector<Retired> retired(const Probes& probes = {});
// Whether cron's daily, weekly and monthly job folders are there.
bool periodicExists(const Probes& probes = {});

// The executable of that name in the probes' search path, if any.
std::optional<std::string> findTool(const std::string& name, const Probes& probes = {});

// What protects this system: how security updates arrive, when the package lists were last
// fetched, AppArmor, and a virus scanner's definitions where one is installed. Never empty.
std::string protectionStatus(const Probes& probes = {});
// What writing to drop_caches would really drop, and what it cannot touch, from
// /proc/meminfo; none when that cannot be read.
std::optional<std::string> purgeReality(const Probes& probes = {});
// The message indexes of Thunderbird and Evolution in the home (their Flatpak and snap copies
// included), in a fixed order; only regular files reached without a link.
std::vector<std::string> mailIndexes();
// The name of the mail client that is open ("Thunderbird", "Evolution"), if one is.
std::optional<std::string> openMailClient(const Probes& probes = {});
// The type of the file system mounted at "/" ("ext4", "btrfs"), if the mount table says.
std::optional<std::string> rootFileSystem(const Probes& probes = {});

// Runs a task's commands in order, stopping at the first failure; a task that needs the
// password runs them as one script through the administrator prompt. Never throws.
Result run(const MaintenanceTask& task, const Probes& probes = {});

} // namespace Maintenance

} // namespace bramwick
