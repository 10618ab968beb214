// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/running.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <regex>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/text.h"
#include "platform/kernel_stats.h"
#include "system/process_list.h"

namespace bramwick::RunningScanner {

namespace {

constexpr std::string_view dot = " \u00B7 ";
// Compared with `Process::age` (the ps elapsed time in seconds) in `watcherItems`, inclusively: a
// log stream exactly 3600 s old is already a candidate.
constexpr double watcherMinimumAge = 3600; // a log stream younger than an hour may be in use

// One parsed ps row. `identity` and `anotherUsers` are filled in later by `snapshot`, and only for
// rows whose command contains "log stream".
struct Process {
    std::int32_t pid = 0;
    std::int32_t ppid = 0;
    double cpu = 0;
    std::int64_t memory = 0;
    double age = 0; // seconds since it started
    std::string command;
    // For a log stream: who the pid was right after the listing, so that stopping it later
    // never hits a process that took the pid over.
    std::optional<ProcessTable::Identity> identity;
    bool anotherUsers = false; // runs as another user (or root): never the user's to stop
};

struct BootedSimulator {
    std::string udid;
    std::string name;
    std::string os;
    std::optional<Date> booted;
};

// ps's elapsed time, [[dd-]hh:]mm:ss, in seconds.
double secondsFromElapsed(std::string_view text) {
    // A piece that does not parse in full counts as 0 instead of rejecting the whole time, so one
    // bad field only shortens the result.
    auto value = [](std::string_view piece) {
        double v = 0;
        auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        return error == std::errc{} && end == piece.data() + piece.size() ? v : 0.0;
    };
    double days = 0;
    // The optional "dd-" prefix is taken off first, so the loop below only ever sees
    // colon-separated pieces.
    if (std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        days = value(text.substr(0, dash));
        text.remove_prefix(dash + 1);
    }
    double seconds = 0;
    // Each piece shifts the total by base 60. For example, "01:02:03" gives (1·60+2)·60+3 = 3723
    // s, and "2-01:02:03" gives 2·86400 + 3723 = 176523 s. Empty pieces are skipped without
    // shifting.
    while (!text.empty()) {
        std::size_t colon = text.find(':');
        std::string_view piece = text.substr(0, colon);
        if (!piece.empty()) seconds = seconds * 60 + value(piece);
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    return days * 86400 + seconds;
}

// Each line is split into five fields plus the rest, which is the command. A row whose pid or ppid
// does not parse is dropped. A CPU figure that does not parse becomes 0, and a negative or missing
// rss becomes 0 before the KiB conversion.
std::vector<Process> processList(const std::string& output) {
    std::vector<Process> processes;
    for (std::string_view line : ProcessList::lines(output)) {
        auto split = ProcessList::split(line, 5);
        if (!split) continue;
        auto pid = ProcessList::int32(split->fields[0]);
        auto ppid = ProcessList::int32(split->fields[1]);
        if (!pid || !ppid) continue;
        processes.push_back(
            {*pid, *ppid, ProcessList::real(split->fields[2]).value_or(0),
             ProcessList::kibibytes(
                 std::max<std::int64_t>(ProcessList::int64(split->fields[3]).value_or(0), 0)),
             secondsFromElapsed(split->fields[4]), std::string(split->rest), std::nullopt});
    }
    return processes;
}

// An internet date-time ("2024-05-01T10:20:30Z", with or without fractional seconds, "Z" or a
// numeric offset).
std::optional<Date> internetDate(std::string_view text) {
    // `%n` records how many characters the six fields took. Requiring exactly 19 rejects short
    // forms such as "2024-5-1T…", so the fixed-width prefix always ends where the suffix parsing
    // begins.
    int year, month, day, hour, minute, second, consumed = 0;
    std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                    &second, &consumed) != 6 ||
        consumed != 19)
        return std::nullopt;
    using namespace std::chrono;
    year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                        std::chrono::day(static_cast<unsigned>(day))};
    // `ok()` rejects dates such as 30 February. A second of 60 is let through, so a leap second
    // parses.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    std::string_view rest = text.substr(19);
    double fraction = 0;
    // Only the digits right after the dot are taken. "0" is prepended so that ".25" becomes "0.25"
    // for `stod`. A dot with no digits rejects the whole text.
    if (rest.starts_with('.')) {
        std::size_t digits = 1;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        if (digits == 1) return std::nullopt;
        fraction = std::stod("0" + std::string(rest.substr(0, digits)));
        rest.remove_prefix(digits);
    }
    int offset = 0;
    // "Z" means UTC, so the offset stays 0.
    if (rest == "Z" || rest == "z") {
    } else if (rest.size() >= 5 && (rest[0] == '+' || rest[0] == '-')) {
        int oh = 0, om = 0;
        std::string zone(rest.substr(1));
        // Both "+05:30" and "+0530" are accepted. For example, +05:30 gives (5·60+30)·60 = 19800
        // s; subtracting that below turns 10:00+05:30 into 04:30 UTC.
        if (std::sscanf(zone.c_str(), "%2d:%2d", &oh, &om) != 2 &&
            std::sscanf(zone.c_str(), "%2d%2d", &oh, &om) != 2)
            return std::nullopt;
        offset = (oh * 60 + om) * 60 * (rest[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    // The offset is subtracted because the local wall time is ahead of UTC by that amount.
    auto moment =
        sys_days(date) + hours(hour) + minutes(minute) + seconds(second) - seconds(offset);
    // The whole seconds are cast to the clock's resolution first, and the fraction is added
    // separately, so sub-second precision is kept.
    return time_point_cast<system_clock::duration>(moment) +
           duration_cast<system_clock::duration>(duration<double>(fraction));
}

// "iOS-17-2" (the last piece of a runtime key) → "iOS 17.2".
std::string osLabel(const std::string& runtime) {
    // Only the text after the last dot is kept. For example, "a.b.iOS-17-2" → "iOS-17-2" → "iOS 17
    // 2" → the regex joins the two numbers → "iOS 17.2".
    std::string last =
        runtime.substr(runtime.rfind('.') == std::string::npos ? 0 : runtime.rfind('.') + 1);
    std::replace(last.begin(), last.end(), '-', ' ');
    // Static, so the pattern is compiled once and reused on every call.
    static const std::regex numbers(R"((\d+) (\d+))");
    return std::regex_replace(last, numbers, "$1.$2");
}

// Every failure gives an empty list, and the snapshot then simply has no simulator items. Failures
// include a runner exception, a nonzero status, or JSON that does not parse or has the wrong
// shape.
std::vector<BootedSimulator> bootedSimulators(const Shell::Runner& runner) {
    Shell::Result result;
    try {
        // The second argument is the runner's time limit in seconds.
        result = runner({"xcrun", "simctl", "list", "devices", "booted", "-j"}, 30);
    } catch (const std::exception&) {
        return {};
    }
    if (result.status != 0) return {};
    // The `nullptr` callback and `false` turn off exceptions: bad JSON comes back as a discarded
    // value and is checked on the next line.
    auto document = nlohmann::ordered_json::parse(result.output, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return {};
    auto devices = document.find("devices");
    if (devices == document.end() || !devices->is_object()) return {};
    // This first pass validates the whole shape before anything is collected. A single malformed
    // runtime list or device discards every simulator, so a half-read list never appears.
    for (const auto& [runtime, list] : devices->items()) {
        if (!list.is_array()) return {};
        for (const auto& device : list)
            if (!device.is_object()) return {};
    }
    std::vector<BootedSimulator> simulators;
    // In this second pass, devices are filtered one at a time. Those not in the "Booted" state, or
    // without a string udid, are skipped. A missing name falls back to the udid.
    for (const auto& [runtime, list] : devices->items()) {
        for (const auto& device : list) {
            auto state = device.find("state");
            auto udid = device.find("udid");
            if (state == device.end() || !state->is_string() || *state != "Booted") continue;
            if (udid == device.end() || !udid->is_string()) continue;
            BootedSimulator simulator;
            simulator.udid = udid->get<std::string>();
            auto name = device.find("name");
            simulator.name = name != device.end() && name->is_string() ? name->get<std::string>()
                                                                       : simulator.udid;
            simulator.os = osLabel(runtime);
            // A `lastBootedAt` that is missing or does not parse leaves `booted` empty, and the
            // running time then comes from process ages instead.
            if (auto booted = device.find("lastBootedAt");
                booted != device.end() && booted->is_string())
                simulator.booted = internetDate(booted->get<std::string>());
            simulators.push_back(std::move(simulator));
        }
    }
    return simulators;
}

// Adds a process's figures to an item once, however often it is reached.
struct Tally {
    std::unordered_set<std::int32_t> seen;
    double cpu = 0;
    std::int64_t memory = 0;
    bool add(const Process& process) {
        // Returns false on a repeat, so callers can skip their own bookkeeping for a process
        // already counted.
        if (!seen.insert(process.pid).second) return false;
        cpu += process.cpu;
        memory = ProcessList::sum(memory, process.memory);
        return true;
    }
};

// `children` and `shared` hold pointers into `processes`, which must outlive this call's use of
// them.
std::vector<RunningItem> simulatorItems(const std::vector<BootedSimulator>& simulators,
                                        const std::vector<Process>& processes, Date now) {
    std::unordered_map<std::int32_t, std::vector<const Process*>> children;
    for (const auto& process : processes)
        children[process.ppid].push_back(&process);
    std::vector<const Process*> shared;
    // Render and Metal host processes do not name a simulator in their command line. They are
    // counted only when exactly one simulator is booted; with two or more, they go to none.
    if (simulators.size() == 1)
        for (const auto& process : processes)
            if (Text::contains(process.command, "SimRenderServer") ||
                Text::contains(process.command, "SimMetalHost"))
                shared.push_back(&process);

    std::vector<RunningItem> items;
    for (const auto& simulator : simulators) {
        Tally tally;
        std::optional<double> firstAge;
        // `firstAge` is the age of the first process gathered. That is the first matching
        // launchd_sim in listing order when one exists; otherwise it is the first shared process.
        auto gather = [&](const Process& process) {
            if (tally.add(process) && !firstAge) firstAge = process.age;
        };
        std::vector<std::int32_t> stack;
        // The roots are launchd_sim processes whose command line contains this simulator's udid. A
        // simulator with an empty udid gets no roots.
        for (const auto& process : processes)
            if (!simulator.udid.empty() && Text::contains(process.command, "launchd_sim") &&
                Text::contains(process.command, simulator.udid)) {
                gather(process);
                stack.push_back(process.pid);
            }
        std::unordered_set<std::int32_t> walked; // a pid listed as its own ancestor cannot loop
        // A depth-first walk over all descendants. `walked` stops cycles in the parent links, and
        // `tally` stops a process from being counted twice.
        while (!stack.empty()) {
            std::int32_t pid = stack.back();
            stack.pop_back();
            if (!walked.insert(pid).second) continue;
            if (auto found = children.find(pid); found != children.end())
                for (const Process* child : found->second) {
                    gather(*child);
                    stack.push_back(child->pid);
                }
        }
        // Shared processes come after the tree, so they set `firstAge` only when no launchd_sim
        // was found.
        for (const Process* process : shared)
            gather(*process);

        std::optional<double> running;
        // The boot time is preferred. Failing that, the first gathered process's age is used; if
        // nothing was gathered, the detail holds only the OS label.
        if (simulator.booted)
            running = std::chrono::duration<double>(now - *simulator.booted).count();
        else
            running = firstAge;

        RunningItem item;
        item.id = "sim-" + simulator.udid;
        item.kind = RunningItem::Simulator{simulator.udid};
        item.name = simulator.name;
        item.detail = simulator.os;
        // For example, "iOS 17.2 · running for 3 hours".
        if (running) item.detail += std::string(dot) + "running for " + runningTime(*running);
        item.cpu = tally.cpu;
        item.memory = tally.memory;
        items.push_back(std::move(item));
    }
    return items;
}

// The identity of a watcher's pid, kept only when it still is a log stream.
std::optional<ProcessTable::Identity> watcherIdentity(std::int32_t pid, const std::string& root) {
    // The command line read here separates arguments with NUL bytes. They are turned into spaces
    // so that "log\0stream" matches "log stream".
    auto identity = ProcessTable::identity(pid, root);
    if (!identity) return std::nullopt;
    std::string words = identity->commandLine;
    std::replace(words.begin(), words.end(), '\0', ' ');
    if (!Text::contains(words, "log stream")) return std::nullopt;
    return identity;
}

std::vector<RunningItem> watcherItems(const std::vector<Process>& processes,
                                      const std::vector<BootedSimulator>& simulators,
                                      const Source& source) {
    std::vector<const Process*> candidates;
    std::unordered_set<std::int32_t> candidatePids;
    // A candidate is a log stream that is at least an hour old, is not this program, belongs to
    // this user, and whose command does not contain "RuntimeRoot".
    for (const auto& process : processes)
        if (Text::contains(process.command, "log stream") && process.age >= watcherMinimumAge &&
            process.pid != source.ownPid && !process.anotherUsers &&
            !Text::contains(process.command, "RuntimeRoot")) {
            candidates.push_back(&process);
            candidatePids.insert(process.pid);
        }

    // The names of the booted simulators by udid; the first name of a udid stays.
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& simulator : simulators)
        if (std::none_of(names.begin(), names.end(),
                         [&](const auto& n) { return n.first == simulator.udid; }))
            names.emplace_back(simulator.udid, simulator.name);

    std::vector<RunningItem> items;
    for (const Process* root : candidates) {
        // A candidate whose parent is also a candidate does not get its own item. Only candidates
        // with a non-candidate parent become roots, and only their direct children are joined to
        // them.
        if (candidatePids.contains(root->ppid)) continue;
        Tally tally;
        RunningItem::Watcher watcher;
        // Keeps `pids` and `identities` the same length and in the same order, one identity per
        // pid. `stop` relies on that index pairing.
        auto join = [&](const Process& member) {
            if (!tally.add(member)) return;
            watcher.pids.push_back(member.pid);
            watcher.identities.push_back(member.identity);
        };
        join(*root);
        for (const Process* candidate : candidates)
            if (candidate->ppid == root->pid) join(*candidate);

        std::optional<std::string> simulatorName;
        // The first booted udid, in simulator order, that appears in the root's command names the
        // watcher.
        for (const auto& [udid, name] : names)
            if (!udid.empty() && Text::contains(root->command, udid)) {
                simulatorName = name;
                break;
            }

        std::string running = runningTime(root->age);
        std::string detail;
        // The opening words of the detail depend on which application path appears in the root's
        // command.
        if (Text::contains(root->command, "/Applications/Claude.app"))
            detail = "Started by Claude" + std::string(dot) + "running for " + running;
        else if (Text::contains(root->command, "Xcode.app"))
            detail = "Started by Xcode" + std::string(dot) + "running for " + running;
        else
            detail = "Running for " + running;
        // A parent pid of 1 means the process was reparented after the tool that started it
        // exited.
        if (root->ppid == 1) detail += std::string(dot) + "left behind by a tool that has quit";
        // The command mentions simctl, but no booted simulator's udid matched it.
        if (!simulatorName && Text::contains(root->command, "simctl"))
            detail += std::string(dot) + "its simulator isn't running";

        RunningItem item;
        // The id comes from the root's pid, so it is unique among watchers in one snapshot.
        item.id = "watch-" + std::to_string(root->pid);
        item.kind = std::move(watcher);
        item.name = simulatorName ? "Log watcher on " + *simulatorName : "Log watcher";
        item.detail = std::move(detail);
        item.cpu = tally.cpu;
        item.memory = tally.memory;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

// Each unit is truncated, not rounded. For example, 5399 s is 1.4997 hours, which gives "1 hour";
// 90000 s gives "1 day". A NaN fails the comparison and reads as "1 minute". The 9e15 cap keeps
// the cast within `long long`.
std::string runningTime(double seconds) {
    if (!(seconds >= 60)) seconds = 60; // anything up to a minute reads as one minute
    auto phrase = [](double count, const char* unit) {
        auto whole = static_cast<long long>(std::min(count, 9.0e15));
        return fmt::format("{} {}{}", whole, unit, whole == 1 ? "" : "s");
    };
    if (seconds >= 86400) return phrase(seconds / 86400, "day");
    if (seconds >= 3600) return phrase(seconds / 3600, "hour");
    return phrase(seconds / 60, "minute");
}

RunningSnapshot snapshot(const Source& source) {
    std::vector<Process> processes;
    std::string watchersProblem;
    try {
        // The column order matches the five fields `processList` expects, followed by the command.
        // The status is not checked: whatever output comes back is parsed.
        processes = processList(
            source.runner({"ps", "-Ao", "pid=,ppid=,pcpu=,rss=,etime=,command="}, 30).output);
    } catch (const std::exception& error) {
        // ps could not be started: no processes, so no watchers, and the snapshot says why
        watchersProblem = std::string("Couldn't run ps: ") + error.what();
    }
    // Only log-stream rows get the identity and owner checks, because only they can become
    // watchers.
    for (auto& process : processes)
        if (Text::contains(process.command, "log stream")) {
            process.identity = watcherIdentity(process.pid, source.root);
            // ps lists everyone's processes; the kernel gives a process's folder its owner.
            struct stat st {};
            std::string folder = source.root + "/proc/" + std::to_string(process.pid);
            // When `stat` fails, for example because the process has already ended, `anotherUsers`
            // stays false and the row is judged by its other fields.
            process.anotherUsers = ::stat(folder.c_str(), &st) == 0 && st.st_uid != source.ownUid;
        }
    auto simulators = bootedSimulators(source.runner);
    auto swap = KernelStats::swapUsage(source.root);

    RunningSnapshot snapshot;
    // Simulators first, then watchers: the order `RunningSnapshot::items` promises.
    snapshot.items = simulatorItems(simulators, processes, source.now());
    auto watchers = watcherItems(processes, simulators, source);
    snapshot.items.insert(snapshot.items.end(), std::make_move_iterator(watchers.begin()),
                          std::make_move_iterator(watchers.end()));
    snapshot.swapUsed = swap.used;
    snapshot.swapTotal = swap.total;
    snapshot.watchersProblem = std::move(watchersProblem);
    snapshot.scanned = true;
    return snapshot;
}

std::vector<std::string> stopCommand(const RunningItem& item) {
    if (const auto* simulator = std::get_if<RunningItem::Simulator>(&item.kind))
        return {"xcrun", "simctl", "shutdown", simulator->udid};
    std::vector<std::string> command{"kill"};
    // `Kind` has two alternatives, so anything that is not a Simulator is a Watcher and this `get`
    // cannot throw.
    for (std::int32_t pid : std::get<RunningItem::Watcher>(item.kind).pids)
        command.push_back(std::to_string(pid));
    return command;
}

Shell::Result stop(const RunningItem& item, const Shell::Runner& runner) {
    // An exception from the runner becomes status 1 with a message, so `stop` never throws for a
    // simulator.
    if (std::holds_alternative<RunningItem::Simulator>(item.kind)) {
        auto command = stopCommand(item);
        try {
            return runner(command, 120);
        } catch (const std::exception& error) {
            return {1, fmt::format("Couldn't run {}: {}", command[0], error.what())};
        }
    }
    const auto& watcher = std::get<RunningItem::Watcher>(item.kind);
    std::vector<std::string> problems;
    bool signalled = false;
    for (std::size_t i = 0; i < watcher.pids.size(); ++i) {
        pid_t pid = watcher.pids[i];
        // A pid with no identity at the same index is treated like one whose identity could not be
        // read.
        const auto& identity = i < watcher.identities.size() ? watcher.identities[i] : std::nullopt;
        if (!identity) {
            // Never confirmed as the log stream that was listed: left alone unless it is gone.
            if (ProcessTable::identity(pid))
                problems.push_back(fmt::format("Process {} was left running: it could not be "
                                               "confirmed as the log watcher that was listed.",
                                               pid));
            continue;
        }
        // Only "sent" and "refused" affect the result. Any other outcome adds neither a success
        // nor a problem.
        auto outcome = ProcessTable::signalIfUnchanged(pid, *identity, SIGTERM);
        if (outcome.kind == ProcessTable::SignalOutcome::Kind::sent) signalled = true;
        if (outcome.kind == ProcessTable::SignalOutcome::Kind::refused)
            problems.push_back(fmt::format("Could not stop process {}: {}.", pid, outcome.reason));
    }
    // Members that end with their root before their own turn are fine; but when nothing at all
    // was signalled, nothing was stopped here.
    if (!signalled && problems.empty())
        problems.push_back(watcher.pids.size() == 1 ? "The process had already ended."
                                                    : "Its processes had already ended.");
    // Status 0 only when nothing was refused, nothing unconfirmed remained, and at least one
    // signal was sent.
    if (problems.empty()) return {0, ""};
    std::string output;
    for (const auto& problem : problems)
        output += (output.empty() ? "" : "\n") + problem;
    return {1, output};
}

} // namespace bramwick::RunningScanner
