// SPDX-License-Identifier: GPL-3.0-or-later
#include <fmt/format.h>

#include "app/cli/modes.h"
#include "app/cli/output.h"
#include "app/cli/system_modes.h"
#include "base/text.h"

namespace bramwick::Cli {

void printRunning(const RunningSnapshot& snapshot, std::ostream& out) {
    // The swap line always comes first, even when nothing else is running.
    out << "Swap: " << size(snapshot.swapUsed) << " of " << size(snapshot.swapTotal) << "\n";
    for (const auto& item : snapshot.items)
        out << fmt::format("{:5.1f}% CPU  {}  {}{}{}\n", item.cpu, size(item.memory),
                           Text::printable(item.name), dash, Text::printable(item.detail));
    // With no items, this line replaces the item rows.
    if (snapshot.items.empty()) out << "No simulators or leftover log watchers running.\n";
    // A non-empty watchersProblem is printed as a sentence after the items; an empty one prints
    // nothing.
    if (!snapshot.watchersProblem.empty()) out << Text::sentence(snapshot.watchersProblem) << "\n";
}

int runningMode(std::ostream& out) {
    printRunning(RunningScanner::snapshot(), out);
    return 0;
}

} // namespace bramwick::Cli
