// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/modes.h"

#include <algorithm>
#include <cstdio>

#include "finders/picture_files.h"

namespace bramwick::Cli {

namespace {

using Arguments = std::vector<std::string>;

// The position of the first occurrence of `flag`, if any (exact, case-sensitive).
std::optional<std::size_t> find(const Arguments& arguments, const std::string& flag) {
    // std::find compares whole strings, so "--scan=x" or "--SCAN" never matches "--scan".
    auto it = std::find(arguments.begin(), arguments.end(), flag);
    if (it == arguments.end()) return std::nullopt;
    return static_cast<std::size_t>(it - arguments.begin());
}

// The value `offset` places after the first `flag`, taken as it comes even when it looks like a
// flag.
std::optional<std::string> after(const Arguments& arguments, std::size_t at, std::size_t offset) {
    // This bound check covers a flag that comes last: for {prog, "--scan"}, at is 1 and 1 + 1 is
    // not below the size 2, so there is no value.
    if (at + offset < arguments.size()) return arguments[at + offset];
    return std::nullopt;
}

} // namespace

// Each flag is looked for anywhere in the list, so only the fixed order of the tests decides:
// {prog, "--pictures", "--memory"} gives memory.
std::optional<ModeCall> dispatch(const Arguments& arguments) {
    // Tested in this order; the first that applies runs. A --scan without a term or a
    // --picture-pair without two paths does not apply, and the later tests go on.
    if (find(arguments, "--memory")) return ModeCall{Mode::memory, {}};
    if (find(arguments, "--running")) return ModeCall{Mode::running, {}};
    if (find(arguments, "--report")) return ModeCall{Mode::report, {}};
    if (find(arguments, "--auto-clean")) return ModeCall{Mode::autoClean, {}};
    if (find(arguments, "--maintenance")) return ModeCall{Mode::maintenance, {}};
    if (find(arguments, "--duplicates")) return ModeCall{Mode::duplicates, {}};
    // The next argument is taken even if it is a flag: {prog, "--scan", "--pictures"} scans for
    // the term "--pictures", because scan is tested before pictures.
    if (auto at = find(arguments, "--scan"))
        if (auto term = after(arguments, *at, 1)) return ModeCall{Mode::scan, {*term}};
    if (auto at = find(arguments, "--picture-pair")) {
        // Both values are counted from the same flag; with only one argument after it the test
        // falls through to --pictures and the later flags.
        auto first = after(arguments, *at, 1), second = after(arguments, *at, 2);
        if (first && second) return ModeCall{Mode::picturePair, {*first, *second}};
    }
    if (find(arguments, "--pictures")) return ModeCall{Mode::pictures, {}};
    // --leftovers always applies: with nothing after it, its values stay empty, and runMode passes
    // no term.
    if (auto at = find(arguments, "--leftovers")) {
        auto term = after(arguments, *at, 1);
        return ModeCall{Mode::leftovers,
                        term ? std::vector<std::string>{*term} : std::vector<std::string>{}};
    }
    // A missing value becomes "status"; any other word is passed on unchecked, and openAtLoginMode
    // reports the status for anything but on or off.
    if (auto at = find(arguments, "--open-at-login"))
        return ModeCall{Mode::openAtLogin, {after(arguments, *at, 1).value_or("status")}};
    // This covers no mode flag at all, and a --scan or --picture-pair without its values when no
    // later flag applies; run then returns none too.
    return std::nullopt;
}

namespace {

int runMode(const ModeCall& call, std::ostream& out) {
    // dispatch fills one value for scan and openAtLogin and two for picturePair; at() throws if a
    // ModeCall built elsewhere has fewer.
    const auto& v = call.values;
    switch (call.mode) {
    case Mode::memory:
        return memoryMode(out);
    case Mode::running:
        return runningMode(out);
    case Mode::report:
        return reportMode(out);
    case Mode::autoClean:
        return autoCleanMode(out);
    case Mode::maintenance:
        return maintenanceMode(out);
    case Mode::duplicates:
        return duplicatesMode(out);
    case Mode::scan:
        return scanMode(v.at(0), out);
    case Mode::picturePair:
        return picturePairMode(v.at(0), v.at(1), out);
    case Mode::pictures:
        return picturesMode(out);
    case Mode::leftovers:
        // leftovers is the one mode with an optional value, and an empty vector becomes no term.
        return leftoversMode(v.empty() ? std::nullopt : std::optional<std::string>(v[0]), out);
    case Mode::openAtLogin:
        return openAtLoginMode(v.at(0), out);
    }
    // Every case returns, so this is reached only for a value outside the enumerators.
    return 1;
}

} // namespace

std::optional<int> run(const Arguments& arguments, std::ostream& out) {
    auto call = dispatch(arguments);
    if (!call) return std::nullopt;
    int status = runMode(*call, out);
    // Pictures that went unread for want of their decoders are a failed run, never a home
    // without repeated pictures.
    if (auto why = PictureFiles::unreadable()) {
        // Flushing first puts the mode's rows ahead of the message when both reach the same
        // terminal.
        out.flush();
        std::fprintf(stderr, "bramwick: %s\n", why->c_str());
        return 1;
    }
    return status;
}

std::string usage() {
    return "Usage: bramwick [--window | --help | --version | MODE]\n"
           "\n"
           "Without a mode the application starts. Each mode prints plain-text rows and exits:\n"
           "  --memory                  the applications that use the most memory\n"
           "  --running                 swap, booted simulators and leftover log watchers\n"
           "  --report                  every category with its size\n"
           "  --auto-clean              what the automatic clean would clean and skip\n"
           "  --maintenance             the maintenance tasks and their commands\n"
           "  --duplicates              redundant copies of identical files\n"
           "  --scan TERM               the items of the categories whose id or name holds TERM\n"
           "  --picture-pair A B        whether two pictures are taken as the same picture\n"
           "  --pictures                pictures saved more than once\n"
           "  --leftovers [TERM]        what uninstalling each application would remove\n"
           "  --open-at-login [on|off|status]\n"
           "                            start the application at login, or report whether it does\n"
           "\n"
           "BRAMWICK_HOME=<folder> makes that folder the home folder for the whole run.\n";
}

std::string version() {
    // BRAMWICK_VERSION is joined to the literals at compile time, so it has to be defined as a
    // string literal.
    return "bramwick " BRAMWICK_VERSION "\n"
           "Copyright the Bramwick developers.\n"
           "License GPL-3.0-or-later: GNU GPL version 3 or later "
           "<https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

} // namespace bramwick::Cli
