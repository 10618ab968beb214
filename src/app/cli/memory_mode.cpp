// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/modes.h"
#include "app/cli/output.h"
#include "app/cli/system_modes.h"
#include "base/edition.h"
#include "base/text.h"

namespace bramwick::Cli {

void printMemoryUsers(const std::vector<MemoryUsers::Entry>& entries, std::ostream& out) {
    for (const auto& entry : entries) {
        // An entry without a bundle ID is "not an app", one whose ID equals Edition::appId is this
        // program itself, and any other is "can quit".
        const char* kind = !entry.bundleID                     ? "not an app"
                           : *entry.bundleID == Edition::appId ? "(this app)"
                                                               : "can quit";
        // The size is padded to 10 characters and the name padded or cut to 30, then the process
        // count follows.
        out << pad(size(entry.bytes), 10) << " " << pad(Text::printable(entry.name), 30) << " "
            << entry.pids.size() << " proc  " << kind << "\n";
    }
}

int memoryMode(std::ostream& out) {
    // The entries are printed in the order MemoryUsers::current returns them, and the mode exits
    // 0.
    printMemoryUsers(MemoryUsers::current(15), out);
    return 0;
}

} // namespace bramwick::Cli
