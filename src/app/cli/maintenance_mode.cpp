// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/modes.h"
#include "app/cli/output.h"
#include "app/cli/system_modes.h"
#include "base/text.h"

namespace bramwick::Cli {

void printMaintenance(const std::vector<MaintenanceTask>& tasks,
                      const std::vector<Maintenance::Retired>& retired, std::ostream& out) {
    for (const auto& task : tasks) {
        bool available = task.isAvailable();
        // The status word is picked in order: an unavailable task is MISSING whatever else holds,
        // then a task with no commands shows "status", then one needing a password; each word is
        // eight characters wide so the names line up.
        const char* status = !available                ? "MISSING "
                             : task.commands().empty() ? "status  "
                             : task.needsPassword      ? "password"
                                                       : "ready   ";
        out << status << " " << task.name;
        // measure() gives an optional; only when it holds a value is that value printed after the
        // dash.
        if (auto measured = task.measure()) out << dash << *measured;
        out << "\n";
        for (const auto& command : task.commands()) {
            // Each command gets its own indented line beginning with "$", its arguments joined by
            // single spaces and passed through Text::printable.
            out << "         $";
            for (const auto& argument : command)
                out << " " << Text::printable(argument);
            out << "\n";
        }
        // Flushing after each task shows its rows before the next task's probes run.
        out.flush();
    }
    // The retired actions follow all the tasks under their own heading, each as a name line and an
    // indented reason line.
    out << "\nNot offered:\n";
    for (const auto& action : retired)
        out << "  " << action.name << "\n    " << action.why << "\n";
}

int maintenanceMode(std::ostream& out) {
    printMaintenance(Maintenance::all(), Maintenance::retired(), out);
    return 0;
}

} // namespace bramwick::Cli
