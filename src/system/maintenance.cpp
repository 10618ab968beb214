// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/maintenance.h"

#include <algorithm>
#include <unistd.h>

#include "base/text.h"
#include "engine/scanner.h"
#include "platform/admin.h"
#include "system/maintenance_readings.h"

namespace bramwick::Maintenance {

namespace {

using Commands = std::vector<std::vector<std::string>>;
using Readings::exists;

// Separator between the parts of a measured line, used by joined and by the mail index's reminder
// to quit the client.
constexpr std::string_view dot = " \u00B7 ";
// Limit handed to probes.runner for each command a task runs without the password, one command at
// a time.
constexpr double commandLimit = 600;
// Limit handed to Admin::run for the single script that carries all of a password task's commands.
constexpr double adminLimit = 900;

// Puts dot between parts and none before the first: {"a", "b"} gives "a · b", one part comes back
// as it is, and no parts give "".
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : std::string(dot)) + part;
    return text;
}

// Adds an "s" unless the count is exactly one: (1, "snapshot") gives "1 snapshot", while 0 and 3
// both take the plural.
std::string plural(int count, const std::string& word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// What protects the system: apt's signed archives and updates, and AppArmor.
MaintenanceTask protection(const Probes& probes) {
    // An information row: commands returns an empty list, so run answers that nothing was run, and
    // measure always has a line because protectionStatus is never empty.
    return {.id = "malware",
            .name = "Malware protection",
            .detail = "The package manager checks every package against the signing keys of the "
                      "archive it comes from before installing it, security fixes arrive as "
                      "ordinary updates, and AppArmor confines the programs that come with a "
                      "profile. Keeping the system updated is what keeps it protected.",
            .cost = "", // an information row: nothing to run
            .symbol = "checkmark.shield",
            .isAvailable =
                [probes] {
                    // Either sign is enough to show the row: apt-get in the search path, or the
                    // AppArmor module's folder under the probes.
                    return findTool("apt-get", probes) || exists(probes, "/sys/module/apparmor");
                },
            .measure = [probes] { return std::optional<std::string>(protectionStatus(probes)); },
            .commands = [] { return Commands{}; }};
}

// Available exactly when purgeReality can produce a line; measure calls it again, so /proc/meminfo
// is read once for each question.
MaintenanceTask memoryPurge(const Probes& probes) {
    return {.id = "memory-purge",
            .name = "Memory purge",
            .detail = "Other cleaners offer a button that writes to /proc/sys/vm/drop_caches so "
                      "the free-memory figure jumps. The page cache was never taking memory away "
                      "from anything: the kernel hands it over by itself the moment a program "
                      "needs the space, and reads the files back from disk afterwards.",
            .cost = "", // an information row: nothing to run
            .symbol = "memorychip",
            .isAvailable = [probes] { return purgeReality(probes).has_value(); },
            .measure = [probes] { return purgeReality(probes); },
            .commands = [] { return Commands{}; }};
}

// Both flags are read once, when the table is built, and captured by value, so the row keeps
// describing what was found then.
MaintenanceTask logs(const Probes& probes) {
    // logrotate counts only together with its main configuration file, the one the command later
    // names.
    const bool logrotate = findTool("logrotate", probes) && exists(probes, "/etc/logrotate.conf");
    // journald is running where its socket is.
    const bool journal =
        findTool("journalctl", probes) && exists(probes, "/run/systemd/journal/socket");
    // Where neither is there, the row (listed as missing) says what both would do.
    const bool both = !logrotate && !journal;
    // With neither tool, both sentences are used: the first is set, and the second is appended
    // after a space because detail is no longer empty.
    std::string detail;
    if (logrotate || both)
        detail = "Runs logrotate now, which rotates every log in /var/log that is due and "
                 "compresses the old ones.";
    if (journal || both)
        detail += std::string(detail.empty() ? "" : " ") +
                  "Has the system journal start new files now and trim its archived ones to the "
                  "limits it is configured with.";
    // needsPassword makes run join the one or two commands into a single administrator script.
    return {.id = "logs",
            .name = "Rotate and compress logs",
            .detail = detail,
            .cost = "A few seconds. What goes is what the configured limits would remove later "
                    "anyway.",
            .symbol = "doc.text.magnifyingglass",
            .needsPassword = true,
            .isAvailable = [logrotate, journal] { return logrotate || journal; },
            .measure =
                [probes, journal] {
                    // Parts are added in order, so the rotated logs' phrase is capitalised only
                    // when it opens the line, e.g. "The journal holds X · old logs in /var/log
                    // hold Y".
                    std::vector<std::string> parts;
                    if (journal)
                        parts.push_back("The journal holds " +
                                        Text::byteCount(Readings::journalBytes(probes)));
                    // Rotated logs are mentioned only when they take more than zero bytes; the
                    // journal is mentioned whenever journald was found, whatever its size.
                    if (std::int64_t old = Readings::rotatedLogBytes(probes); old > 0)
                        parts.push_back((parts.empty() ? "Old logs in /var/log hold "
                                                       : "old logs in /var/log hold ") +
                                        Text::byteCount(old));
                    // No journal and no rotated logs leave no line to show.
                    if (parts.empty()) return std::optional<std::string>();
                    return std::optional<std::string>(joined(parts));
                },
            .commands =
                [logrotate, journal, both] {
                    // With both false, both commands are still listed; the row is then
                    // unavailable, and run would stop at the installed check with the missing
                    // tool's name.
                    Commands commands;
                    if (logrotate || both) commands.push_back({"logrotate", "/etc/logrotate.conf"});
                    if (journal || both) commands.push_back({"journalctl", "--rotate"});
                    return commands;
                }};
}

MaintenanceTask snapshots(const Probes& probes) {
    // Needs the tool and a configuration that snapper keeps for the root file system, which the
    // commands address as "root".
    const bool snapper = findTool("snapper", probes) && Readings::snapperManagesRoot(probes);
    return {.id = "snapshots",
            .name = "Thin local snapshots",
            .detail = "snapper keeps snapshots of the root file system before and after package "
                      "changes and on its timeline, and deletes the old ones once a day. This "
                      "applies its own clean-up rules now.",
            .cost = "You lose the ability to roll back to the snapshots beyond the limits set in "
                    "snapper's configuration. The ones those limits keep stay.",
            .symbol = "clock.arrow.2.circlepath",
            .needsPassword = true,
            .isAvailable = [snapper] { return snapper; },
            .measure =
                [probes] {
                    // No count means nothing to show; a count of zero gets its own full sentence,
                    // and any other count is phrased through plural.
                    auto count = Readings::rootSnapshots(probes);
                    if (!count) return std::optional<std::string>();
                    if (*count == 0)
                        return std::optional<std::string>("No snapshots of the root file system.");
                    return std::optional<std::string>(plural(*count, "snapshot") +
                                                      " of the root file system");
                },
            .commands =
                [] {
                    // The "number" clean-up runs before the "timeline" one; because password
                    // scripts join commands with &&, the second runs only if the first succeeds.
                    return Commands{{"snapper", "--config", "root", "cleanup", "number"},
                                    {"snapper", "--config", "root", "cleanup", "timeline"}};
                }};
}

// The detail names systemd-resolved whenever nscd is not chosen, including when neither is found
// and the row is unavailable.
MaintenanceTask dns(const Probes& probes) {
    // A local cache exists only where a caching resolver runs: systemd-resolved, else nscd.
    const bool resolved =
        findTool("resolvectl", probes) && exists(probes, "/run/systemd/resolve/io.systemd.Resolve");
    // nscd is looked at only when systemd-resolved is absent, so at most one of the two flags is
    // true.
    const bool nscd = !resolved && findTool("nscd", probes) && exists(probes, "/run/nscd/socket");
    return {.id = "dns",
            .name = "Flush the DNS cache",
            .detail = std::string("Makes this computer look addresses up again, emptying ") +
                      (nscd ? "nscd's cache of host names" : "the cache of systemd-resolved") +
                      ". The fix when a site still resolves to an address it has moved off.",
            .cost = "The first visit to each site is a fraction slower.",
            .symbol = "network",
            .needsPassword = true,
            .isAvailable = [resolved, nscd] { return resolved || nscd; },
            .measure = [] { return std::optional<std::string>(); },
            .commands =
                [nscd] {
                    // The flag chooses exactly one command; measure has nothing to report for a
                    // cache.
                    return nscd ? Commands{{"nscd", "--invalidate=hosts"}}
                                : Commands{{"resolvectl", "flush-caches"}};
                }};
}

// The tools are looked for once, but the commands lambda re-tests the folders on every call, so
// folders created or removed later are seen.
MaintenanceTask openWithList(const Probes& probes) {
    const bool desktop = findTool("update-desktop-database", probes).has_value();
    const bool mime = findTool("update-mime-database", probes).has_value();
    // One lambda serves both measure and commands, so the line shown and the commands run agree on
    // which folders count.
    auto commands = [desktop, mime] {
        Commands out;
        // The desktop database is rebuilt only for an applications folder that exists.
        if (desktop && Readings::isFolder(Readings::applicationsFolder()))
            out.push_back({"update-desktop-database", Readings::applicationsFolder()});
        // It builds the database from the packages folder and refuses to run without one.
        if (mime && Readings::isFolder(Readings::mimeFolder() + "/packages"))
            out.push_back({"update-mime-database", Readings::mimeFolder()});
        // An empty list makes run report that nothing was run; the task needs no password, so each
        // command runs as the user through probes.runner.
        return out;
    };
    return {.id = "launch-services",
            .name = "Rebuild the Open With list",
            .detail = "Rebuilds the lists of which application opens which kind of file from the "
                      "desktop entries and file types in your own folders (" +
                      Text::homeShortened(Readings::applicationsFolder()) + " and " +
                      Text::homeShortened(Readings::mimeFolder()) +
                      "), so that applications you removed by hand leave the Open With menu.",
            .cost = "A few seconds. The system's own lists are kept up to date by the package "
                    "manager.",
            .symbol = "square.and.arrow.up.on.square",
            .isAvailable = [desktop] { return desktop; },
            .measure =
                [commands] {
                    // Reuses commands() to tell "nothing of your own" apart from folders that
                    // exist but hold nothing countable.
                    if (commands().empty())
                        return std::optional<std::string>(
                            "Nothing of your own to rebuild: you have no desktop entries or file "
                            "types of your own");
                    std::vector<std::string> parts;
                    // Spelled out rather than passed to plural, which would only append an "s" to
                    // "entry".
                    if (int n = Readings::desktopEntries(); n > 0)
                        parts.push_back(std::to_string(n) +
                                        (n == 1 ? " desktop entry" : " desktop entries"));
                    if (int n = Readings::mimePackages(); n > 0)
                        parts.push_back(plural(n, "file type package"));
                    // Folders that exist but contain no entries or packages leave no line.
                    if (parts.empty()) return std::optional<std::string>();
                    return std::optional<std::string>(Text::listed(parts) + " of your own");
                },
            .commands = commands};
}

MaintenanceTask mailIndex(const Probes& probes) {
    // Only sqlite3 is found when the table is built; the indexes themselves are looked for again
    // on each call.
    const bool sqlite = findTool("sqlite3", probes).has_value();
    return {.id = "mail-index",
            .name = "Compact the mail index",
            .detail = "Rewrites the message index of Thunderbird (its search database) and of "
                      "Evolution (its folder summaries) without the gaps left by deleted mail. "
                      "The client opens and searches faster afterwards.",
            .cost = "The mail client has to be closed. Your mail is not touched \u2014 only the "
                    "index of it.",
            .symbol = "envelope.badge",
            .isAvailable = [sqlite] { return sqlite && !mailIndexes().empty(); },
            .measure =
                [probes] {
                    // Adds the allocated size of every index found now; a total under one byte
                    // gives no line.
                    std::int64_t sum = 0;
                    for (const auto& index : mailIndexes())
                        sum += Scanner::allocatedSize(index);
                    if (sum < 1) return std::optional<std::string>();
                    // An open client adds a reminder after the size, e.g. "X · quit Thunderbird
                    // first"; run refuses this task while a client is open.
                    auto open = openMailClient(probes);
                    return std::optional<std::string>(
                        Text::byteCount(sum) +
                        (open ? std::string(dot) + "quit " + *open + " first" : ""));
                },
            // One vacuum per index found when the task runs, so an account added since is in.
            .commands =
                [] {
                    // Each index gets its own sqlite3 call with the VACUUM statement passed as an
                    // argument, in mailIndexes' order.
                    Commands commands;
                    for (const auto& index : mailIndexes())
                        commands.push_back({"sqlite3", index, "VACUUM;"});
                    return commands;
                }};
}

MaintenanceTask searchIndex(const Probes& probes) {
    // isAvailable and measure re-read the indexes on every call, while commands keeps the list
    // that was read when the table was built.
    return {.id = "spotlight",
            .name = "Rebuild the search index",
            .detail = "Throws your desktop's file-search index away (GNOME's Tracker, KDE's Baloo) "
                      "and builds it again. Fixes searches that find nothing, or find files that "
                      "are gone.",
            .cost = "Hours of background work, and the computer runs busy throughout. Only worth "
                    "it when search is actually broken.",
            .symbol = "magnifyingglass",
            .isAvailable = [probes] { return !Readings::searchIndexes(probes).empty(); },
            .measure =
                [probes] {
                    // One phrase per desktop's index, e.g. "GNOME's index takes X", joined with
                    // dot.
                    std::vector<std::string> parts;
                    for (const auto& index : Readings::searchIndexes(probes))
                        parts.push_back(index.desktop + "'s index takes " +
                                        Text::byteCount(Scanner::allocatedSize(index.folder)));
                    if (parts.empty()) return std::optional<std::string>();
                    return std::optional<std::string>(joined(parts));
                },
            // The indexes as the sheet showed them: a tool removed since is said to be gone
            // when the task runs, rather than leaving nothing to run.
            .commands =
                [indexes = Readings::searchIndexes(probes)] {
                    // Concatenates each index's own commands in index order; a tool removed since
                    // then is caught by run's installed check before anything starts.
                    Commands commands;
                    for (const auto& index : indexes)
                        commands.insert(commands.end(), index.commands.begin(),
                                        index.commands.end());
                    return commands;
                }};
}

// A check is offered only where the file system can check itself while mounted, read-only:
// btrfs's scrub and XFS's online scrub. An ext4 disk can be checked only unmounted, and
// e2fsck run on a mounted one reports damage that is not there.
MaintenanceTask verifyDisk(const Probes& probes) {
    // The type chooses between the two scrub tools, a message naming the missing tool, a message
    // for other file systems, or nothing at all when the mount table gives no type.
    const auto type = rootFileSystem(probes);
    Commands commands;
    std::string detail =
        "A read-only check of the startup disk, where its file system allows one while it is "
        "mounted (btrfs, XFS). Nothing is changed.";
    std::string cost;
    std::optional<std::string> why;
    if (type == "btrfs" && findTool("btrfs", probes)) {
        // -B keeps the scrub in the foreground, so the command ends only when the check does, and
        // -r makes it read-only.
        commands = {{"btrfs", "scrub", "start", "-B", "-r", "/"}};
        detail = "Reads every block of the startup disk and checks it against its checksums (a "
                 "read-only btrfs scrub), and reports what it finds. Nothing is changed.";
    } else if (type == "xfs" && findTool("xfs_scrub", probes)) {
        // -n makes xfs_scrub report problems without repairing them.
        commands = {{"xfs_scrub", "-n", "/"}};
        detail = "Checks the startup disk's file system while it is mounted (xfs_scrub, "
                 "read-only) and reports what it finds. Nothing is changed.";
    } else if (type == "btrfs" || type == "xfs") {
        // A btrfs or XFS root without its tool: measure shows why, and the command list stays
        // empty.
        why = "Not offered here: the check of a " + *type + " disk needs " +
              (*type == "btrfs" ? "the btrfs tool (btrfs-progs)" : "xfs_scrub (xfsprogs)") +
              ", which is not installed.";
    } else if (type) {
        // Any other known type, ext4 for instance, gets the explanation of why a mounted disk is
        // not checked.
        why = "Not offered here: " + *type +
              " can be checked only while it is not mounted, and a check of the mounted disk "
              "reports damage that is not there. The system checks it at startup when it has "
              "recorded an error.";
    }
    // The cost and the password are set only when there is a command to run.
    if (!commands.empty())
        cost = "Minutes to hours on a full disk, and the computer stays usable. Read-only, so it "
               "is always safe to run.";
    // Available whenever the type is known, so the rows that only explain still appear; when a
    // check is offered, why is none and measure shows no line.
    return {.id = "verify-disk",
            .name = "Check the startup disk",
            .detail = detail,
            .cost = cost,
            .symbol = "stethoscope",
            .needsPassword = !commands.empty(),
            .isAvailable = [known = type.has_value()] { return known; },
            .measure = [why] { return why; },
            .commands = [commands] { return commands; }};
}

// Whether the tool a command starts is there: a name is looked for in the search path.
bool installed(const std::string& tool, const Probes& probes) {
    // A command that names a path is tested directly for the execute permission; a bare name goes
    // through the search path.
    if (tool.find('/') != std::string::npos) return ::access(tool.c_str(), X_OK) == 0;
    return findTool(tool, probes).has_value();
}

// The administrator run of one script line.
Result runAsAdmin(const std::string& script, const Probes& probes) {
    // Exceptions from the prompt are caught here, which keeps run from throwing.
    Shell::Result result;
    try {
        result = Admin::run(script, adminLimit, probes.runner);
    } catch (const std::exception&) {
        return {false, "Couldn't ask for the administrator password."};
    }
    // Status 0 succeeds with the trimmed output; the cancel status and any other failure each get
    // their own message.
    if (result.status == 0) return {true, Text::trimmed(result.output)};
    if (result.status == Admin::cancelledStatus) return {false, "Cancelled."};
    return {false, Admin::failureReason(result)};
}

} // namespace

// Each builder probes the system now, so the tools found in this call fix which commands and texts
// every row carries.
std::vector<MaintenanceTask> all(const Probes& probes) {
    return {protection(probes), memoryPurge(probes), logs(probes),
            snapshots(probes),  dns(probes),         openWithList(probes),
            mailIndex(probes),  searchIndex(probes), verifyDisk(probes)};
}

// All three cron folders must exist under probes.root; the first one that is missing gives false.
bool periodicExists(const Probes& probes) {
    for (const char* folder : {"/etc/cron.daily", "/etc/cron.weekly", "/etc/cron.monthly"})
        if (!Readings::isFolder(probes.root + folder)) return false;
    return true;
}

// Only the first entry's reason depends on the system: it follows periodicExists.
std::vector<Retired> retired(const Probes& probes) {
    return {
        {"Run the periodic maintenance scripts",
         periodicExists(probes)
             ? "The daily, weekly and monthly jobs in /etc/cron.daily and its siblings already "
               "run on their own, and anacron or the system's timers catch up on the ones a "
               "switched-off computer missed. Rotate and compress logs above is the part that "
               "frees space."
             : "This system keeps no daily, weekly and monthly scripts to run: its maintenance "
               "runs from systemd timers, on their own (systemctl list-timers shows them). Log "
               "rotation is the task above."},
        {"Scan for malware",
         "The row above says what protects this system and how current it is. A scanner is only "
         "as good as the threat feed behind it, and a feed has to be paid for every month for as "
         "long as the app exists \u2014 which a one-off purchase cannot fund. An app that stops "
         "updating its definitions is worse than none, because it still reports that it found "
         "nothing."},
        {"Repair disk permissions",
         "The system's files keep the permissions their packages gave them, and the package "
         "manager sets them again whenever a package is updated or reinstalled. There is no "
         "other list to repair them against, so there is nothing for this button to do."},
        {"Free up RAM",
         "The row above measures what the button would do on this computer right now. The kernel "
         "fills spare memory with cache on purpose and reads it back within seconds of it being "
         "dropped; a computer with little free RAM is a computer using its RAM."},
    };
}

// The mail index is refused while a client holds it, before the commands are even asked for.
Result run(const MaintenanceTask& task, const Probes& probes) {
    if (task.id == "mail-index")
        if (auto open = openMailClient(probes))
            return {false, *open + " is open. Quit " + *open +
                               " and run this again \u2014 the index cannot be rewritten while " +
                               *open + " holds it."};
    // A task whose commands function is unset is treated like an information row.
    Commands commands = task.commands ? task.commands() : Commands{};
    // Nothing ran, so nothing may be said to have been done (or to have freed space).
    if (commands.empty())
        return {false, "Nothing was run: there was nothing left for it to act on."};
    // The table was read when the sheet opened; a tool removed since is not started.
    for (const auto& command : commands)
        if (!command.empty() && !installed(command.front(), probes))
            return {false, command.front() + " is no longer installed, so nothing was run."};

    // Every argument is quoted with Admin::quote and the commands are joined with " && ", so one
    // prompt covers them all and a failure stops the rest, e.g. the logs' logrotate and journalctl
    // lines.
    if (task.needsPassword) {
        std::string script;
        for (const auto& command : commands) {
            if (!script.empty()) script += " && ";
            for (std::size_t i = 0; i < command.size(); ++i) {
                if (i > 0) script += ' ';
                script += Admin::quote(command[i]);
            }
        }
        return runAsAdmin(script, probes);
    }

    // Output accumulates across commands, so a failure reports everything printed so far, trimmed.
    std::string collected;
    for (const auto& command : commands) {
        Shell::Result result;
        try {
            // An empty vector would run env alone, which prints the environment: never run it.
            if (command.empty()) throw std::invalid_argument("empty command");
            result = probes.runner(command, commandLimit);
        } catch (const std::exception&) {
            // When the runner throws, the output collected so far is kept, followed by the name of
            // the command that could not start.
            return {false, collected + "\nCouldn't run " +
                               (command.empty() ? "the command" : command[0]) + "."};
        }
        collected += result.output;
        if (result.status != 0) return {false, Text::trimmed(collected)};
    }
    // Success only after every command ended with status 0.
    return {true, Text::trimmed(collected)};
}

} // namespace bramwick::Maintenance
